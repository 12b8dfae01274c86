// A security descriptor that grants an object to the user this process runs as and to nobody
// else: no group, no other user, not the administrators, not the system account (only a
// process holding the debug privilege gets past it). The host bridge's process and thread and
// the sections of its channel get it, so a process of another identity can neither open the
// bridge to take its handles nor map the channel. A process of the same user is the same
// principal to Windows and is not kept out.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/win32/WinHandles.h"

namespace vantry::win32 {

class StarterOnlyAccess {
public:
    // `rights`: what the user is granted, in the object type's own access bits.
    explicit StarterOnlyAccess(DWORD rights) {
        UniqueHandle token;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return;
        DWORD size = 0;
        GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
        if (size == 0) return;
        user_.resize(size);
        if (!GetTokenInformation(token.get(), TokenUser, user_.data(), size, &size)) return;
        PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
        acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
        auto* acl = reinterpret_cast<ACL*>(acl_.data());
        valid_ = InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) &&
                 AddAccessAllowedAce(acl, ACL_REVISION, rights, sid) &&
                 InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
                 SetSecurityDescriptorOwner(&descriptor_, sid, FALSE) &&
                 SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE);
    }
    StarterOnlyAccess(const StarterOnlyAccess&) = delete;
    StarterOnlyAccess& operator=(const StarterOnlyAccess&) = delete;

    // Null when it could not be made: the caller refuses to go on without it.
    PSECURITY_DESCRIPTOR descriptor() { return valid_ ? &descriptor_ : nullptr; }

private:
    std::vector<unsigned char> user_;  // TOKEN_USER, which holds the user's SID
    std::vector<unsigned char> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    bool valid_ = false;
};

}  // namespace vantry::win32
