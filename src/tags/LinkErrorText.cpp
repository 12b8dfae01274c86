/*
 * Builds the text from left to right, the status deciding the wording.
 */
#include "tags/LinkErrorText.h"

namespace vantry {

BStr linkErrorText(int32_t handle, int32_t node, int32_t status, const BStr& operation,
                   int32_t createdCnt) {
    BStr text = u"%" + decimal(handle) + u"/" + decimal(node) + u"/";
    // 256 still gives " Link Error 256"; 257 gives " HLink Error 1".
    if (status <= 256)
        text += u" Link Error " + decimal(status);
    else
        text += u" HLink Error " + decimal(status - 256);
    return text + operation + decimal(createdCnt);
}

}  // namespace vantry
