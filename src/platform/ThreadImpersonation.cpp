/*
 * Keeps one impersonated identity per thread in a map keyed by thread id, with one mutex over the
 * map and the saved tokens. Saving copies the calling thread's identity under a new token;
 * restoring that token puts the identity back and uses the token up. Restoring the same token
 * twice therefore leaves the thread without an identity.
 */
#include "platform/InMemoryServices.h"

namespace vantry {

void ThreadImpersonation::Impersonate(const BStr& identity) {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_[std::this_thread::get_id()] = identity;
}

std::optional<BStr> ThreadImpersonation::CurrentImpersonation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto slot = slots_.find(std::this_thread::get_id());
    if (slot == slots_.end()) return std::nullopt;
    return slot->second;
}

ThreadSecurity::Token ThreadImpersonation::SaveImpersonation() {
    std::lock_guard<std::mutex> lock(mutex_);
    auto slot = slots_.find(std::this_thread::get_id());
    if (slot == slots_.end()) return 0;
    const Token token = nextToken_++;
    tokens_[token] = slot->second;
    return token;
}

void ThreadImpersonation::RevertToSelf() {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_.erase(std::this_thread::get_id());
}

void ThreadImpersonation::RestoreImpersonation(Token token) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto saved = tokens_.find(token);
    if (saved == tokens_.end()) {  // 0 (or a token not ours): the thread is left without one
        slots_.erase(std::this_thread::get_id());
        return;
    }
    // The identity goes to the thread that restores it, whichever thread saved it.
    slots_[std::this_thread::get_id()] = std::move(saved->second);
    tokens_.erase(saved);
}

// Saves not yet restored; a save that returned 0 is not counted.
size_t ThreadImpersonation::OpenTokens() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tokens_.size();
}

}  // namespace vantry
