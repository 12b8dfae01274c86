// The calling thread's table blocks, closed by the thread's own storage when it ends.
#include "platform/TableBlocks.h"

namespace vantry {
namespace {

struct ThreadBlocksHolder {
    std::shared_ptr<ThreadTableBlocks> blocks = std::make_shared<ThreadTableBlocks>();
    ~ThreadBlocksHolder() { blocks->close(); }
};

}  // namespace

std::shared_ptr<ThreadTableBlocks> threadTableBlocks() {
    thread_local ThreadBlocksHolder holder;
    return holder.blocks;
}

}  // namespace vantry
