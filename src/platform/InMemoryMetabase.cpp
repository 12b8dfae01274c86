/*
 * Keeps metabase nodes in a map behind one mutex, in a state block that the metabase and its bound
 * objects share. A bound object holds only the folded path of its node, not the node, so each read
 * looks the path up again and sees later changes or a removal. The shared state also outlives the
 * metabase while bound objects remain.
 */
#include "platform/InMemoryServices.h"

namespace vantry {

struct InMemoryMetabase::State {
    std::mutex mutex;
    std::map<BStr, std::map<BStr, Variant>> nodes;  // folded path -> folded property -> value
    long liveObjects = 0;
};

namespace {

// Folds A to Z only and leaves other characters alone, so u"W3SVC" becomes u"w3svc". Paths and
// property names must pass through here before they touch the maps.
BStr foldAscii(BStr text) {
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

class InMemoryMetabaseObject : public MetabaseObject {
public:
    InMemoryMetabaseObject(std::shared_ptr<InMemoryMetabase::State> state, BStr node)
        : state_(std::move(state)), node_(std::move(node)) {
        std::lock_guard<std::mutex> lock(state_->mutex);
        ++state_->liveObjects;
    }
    ~InMemoryMetabaseObject() override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        --state_->liveObjects;
    }

    Variant Get(const BStr& property) override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // Uses find, not the index operator, so that a failed read does not create the node or
        // property it asked for.
        auto node = state_->nodes.find(node_);
        if (node == state_->nodes.end())
            throw AutomationError(metabase_status::PathNotFound, u"The metabase node is gone");
        auto value = node->second.find(foldAscii(property));
        if (value == node->second.end())
            throw AutomationError(metabase_status::PropertyNotFound,
                                  u"No such property: " + property);
        return value->second;
    }

private:
    std::shared_ptr<InMemoryMetabase::State> state_;
    BStr node_;
};

}  // namespace

InMemoryMetabase::InMemoryMetabase() : state_(std::make_shared<State>()) {}

void InMemoryMetabase::AddNode(const BStr& adsiPath) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Indexing alone creates an empty node; one that already exists keeps its properties.
    state_->nodes[foldAscii(adsiPath)];
}

void InMemoryMetabase::SetProperty(const BStr& adsiPath, const BStr& property, Variant value) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->nodes[foldAscii(adsiPath)][foldAscii(property)] = std::move(value);
}

void InMemoryMetabase::RemoveNode(const BStr& adsiPath) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->nodes.erase(foldAscii(adsiPath));
}

std::shared_ptr<MetabaseObject> InMemoryMetabase::Bind(const BStr& adsiPath) {
    BStr node = foldAscii(adsiPath);
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (!state_->nodes.count(node))
            throw AutomationError(metabase_status::PathNotFound,
                                  u"No metabase object at " + adsiPath);
    }
    // Built after the lock is released, because the object's constructor takes the same
    // non-recursive mutex. A node removed in between makes Get fail, not Bind.
    return std::make_shared<InMemoryMetabaseObject>(state_, std::move(node));
}

long InMemoryMetabase::LiveObjects() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->liveObjects;
}

}  // namespace vantry
