// DefaultDomain and AnonymousUser: two properties of the web site directory, read from the
// web server's metabase under the hosting process's own identity.
#include "identity/WebSiteIdentity.h"

#include "identity/Registry.h"

namespace vantry {
namespace {

// The root of web site 1 on the machine that runs us; "LocalHost" is how the metabase
// provider names the local web server, whatever the computer is called.
constexpr char16_t kSiteRoot[] = u"IIS://LocalHost/W3SVC/1/Root";
constexpr char kComputerNameKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ActiveComputerName";

// Drops the calling thread's impersonation for its lifetime and puts the saved one back
// when it ends, on every path. Without a security service there is nothing to drop.
class RunAsProcess {
public:
    explicit RunAsProcess(ThreadSecurity* security) : security_(security) {
        if (!security_) return;
        token_ = security_->SaveImpersonation();  // throws before anything was changed
        try {
            security_->RevertToSelf();  // the outcome is not examined
        } catch (...) {
            security_->RestoreImpersonation(token_);
            throw;
        }
    }
    ~RunAsProcess() {
        if (!security_) return;
        try {
            security_->RestoreImpersonation(token_);
        } catch (...) {
            // Nothing is left to try; the member still returns its result.
        }
    }
    RunAsProcess(const RunAsProcess&) = delete;
    RunAsProcess& operator=(const RunAsProcess&) = delete;

private:
    ThreadSecurity* security_;
    ThreadSecurity::Token token_ = 0;
};

// An empty string or an Empty variant; Null is a value of its own and is kept.
bool hasEmptyText(const Variant& value) {
    if (value.type() == VarType::Null) return false;
    return value.toText().empty();  // a value without text fails the member
}

BStr activeComputerName(RegistryApi* registry) {
    if (!registry) return BStr();
    return Registry::GetRegString(*registry, Registry::kLocalMachine, ascii(kComputerNameKey),
                                  u"ComputerName", BStr());
}

Variant readSiteProperty(const Platform& platform, const BStr& WebRoot, const BStr& property,
                         bool computerNameWhenEmpty) {
    try {
        RunAsProcess asProcess(platform.security.get());  // unwinding puts the identity back
        if (!platform.metabase) throw AutomationError(hresult::Unexpected, ascii("No metabase"));
        auto object = platform.metabase->Bind(kSiteRoot + WebRoot);
        if (!object) throw AutomationError(hresult::Unexpected, ascii("No metabase object"));
        Variant result = object->Get(property);
        if (computerNameWhenEmpty && hasEmptyText(result))
            result = Variant(activeComputerName(platform.registry.get()));
        object.reset();  // released before the caller's identity comes back
        return result;
    } catch (...) {
        // Also when the caller's impersonation could not be saved: then it was never dropped.
        return Variant(u"%Oops");
    }
}

}  // namespace

Variant siteDefaultDomain(const Platform& platform, const BStr& WebRoot) {
    return readSiteProperty(platform, WebRoot, u"DefaultLogonDomain", true);
}

Variant siteAnonymousUser(const Platform& platform, const BStr& WebRoot) {
    return readSiteProperty(platform, WebRoot, u"AnonymousUserName", false);
}

}  // namespace vantry
