#include "platform/win32/BridgedHostLink.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "automation/AutomationError.h"
#include "platform/win32/BridgeChannel.h"
#include "platform/win32/CallerToken.h"
#include "platform/win32/ModulePath.h"
#include "platform/win32/SharedSection.h"
#include "platform/win32/SpinSignal.h"
#include "platform/win32/StarterOnlyAccess.h"
#include "platform/win32/WinHandles.h"

namespace vantry {

using bridge::Channel;
using bridge::SlotHeader;
using bridge::SlotState;
using win32::UniqueHandle;

namespace {

using win32::folderOf;
using win32::modulePath;

// Windows wide characters are 16-bit units, so they are copied one for one and surrogate pairs
// stay whole.
BStr fromWide(const std::wstring& text) { return BStr(text.begin(), text.end()); }

// Owns a list of attributes for CreateProcess: the handles the child may inherit.
class InheritedHandles {
public:
    explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        SIZE_T size = 0;
        // This first call has no buffer and is expected to fail; it only reports the size the list
        // needs.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
            // A null list() is how the caller learns of failure, and it keeps the destructor from
            // deleting a list that was not made.
            list_ = nullptr;
            return;
        }
        if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                       handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
            DeleteProcThreadAttributeList(list_);
            list_ = nullptr;
        }
    }
    ~InheritedHandles() {
        if (list_) DeleteProcThreadAttributeList(list_);
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

private:
    // The attribute list keeps a pointer to this array rather than a copy, so the array has to
    // live until the process has been created.
    std::vector<HANDLE> handles_;
    std::vector<unsigned char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// An inherited handle has the same value in the child, so its decimal number on the command line
// is enough: handle 0x1A4 is passed as 420.
std::wstring number(HANDLE handle) { return std::to_wstring(reinterpret_cast<uintptr_t>(handle)); }

[[noreturn]] void channelFailed() {
    throw AutomationError(hresult::Unexpected,
                          ascii("Internal error (a channel of the host bridge)"));
}

}  // namespace

// One started bridge: its process and the channel to it.
class BridgeProcess {
public:
    // Starts the bridge at `helper`; raises the automation error when it cannot.
    explicit BridgeProcess(const std::wstring& helper);
    ~BridgeProcess();
    BridgeProcess(const BridgeProcess&) = delete;
    BridgeProcess& operator=(const BridgeProcess&) = delete;

    Channel& channel() const { return *static_cast<Channel*>(section_.view()); }
    HANDLE process() const { return process_.get(); }
    uint32_t id() const { return id_; }
    uint32_t generation = 0;  // which incarnation of the bridge this is, from 1
    // The call frame of an opened slot.
    forwarding::Frame& frame(int index) const;

    // A free slot below `most`, opened for the calling thread with its two events; -1 when
    // none is free. Makes the block of frames that holds it first, when none does yet.
    int openSlot(uint32_t most, UniqueHandle& request, UniqueHandle& reply);
    void closeSlot(int index, HANDLE request);
    // Stops the process and waits until it has ended.
    void stop();

    // The handles of the channel's sections in this process: the control section, then the
    // blocks made so far.
    std::vector<void*> sections();

private:
    bool makeBlock(uint32_t block);

    win32::StarterOnlyAccess sectionAccess_{SECTION_ALL_ACCESS};
    win32::SharedSection section_;
    UniqueHandle control_;
    UniqueHandle process_;
    uint32_t id_ = 0;
    // Which slots this process has handed out, kept here and not in the section, which the
    // bridge's host library can write.
    std::mutex slotsMutex_;
    std::vector<bool> taken_ = std::vector<bool>(bridge::kMostSlots);
    std::array<std::unique_ptr<win32::SharedSection>, bridge::kMostBlocks> blocks_;
};

BridgeProcess::BridgeProcess(const std::wstring& helper) {
    if (GetFileAttributesW(helper.c_str()) == INVALID_FILE_ATTRIBUTES)
        throw AutomationError(hresult::FileNotFound, u"File not found: " + fromWide(helper));
    win32::StarterOnlyAccess processAccess(PROCESS_ALL_ACCESS);
    win32::StarterOnlyAccess threadAccess(THREAD_ALL_ACCESS);
    if (!sectionAccess_.descriptor() || !processAccess.descriptor() || !threadAccess.descriptor())
        throw AutomationError(hresult::Unexpected,
                              ascii("Internal error (the host bridge's security descriptor)"));
    if (!section_.create(sizeof(Channel), true, sectionAccess_.descriptor()))
        throw AutomationError(hresult::OutOfMemory,
                              ascii("Out of memory (the host bridge's channel)"));
    Channel& c = channel();
    c.header.magic = bridge::kChannelMagic;
    c.header.slotCount = bridge::kMostSlots;
    c.header.blockSize = static_cast<uint32_t>(bridge::kBlockSize);
    const std::wstring worker = folderOf(modulePath(nullptr));
    const size_t n = std::min(worker.size(), bridge::kFolderChars);
    std::copy_n(worker.data(), n, c.header.workerFolder);
    c.header.workerFolderLength = static_cast<uint32_t>(n);

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    control_.reset(CreateEventW(&inherit, FALSE, FALSE, nullptr));
    UniqueHandle self;
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), self.put(),
                    SYNCHRONIZE, TRUE, 0);
    if (!control_ || !self)
        throw AutomationError(hresult::Unexpected,
                              ascii("Internal error (the host bridge's handles)"));

    // Only these three handles go to the bridge, and they stop being inheritable once it has
    // them, so no later child of this process gets them. Without the list the bridge would get
    // every inheritable handle of this process: it is not started then.
    InheritedHandles handles({section_.handle(), control_.get(), self.get()});
    if (!handles.list())
        throw AutomationError(hresult::Unexpected,
                              ascii("Internal error (the host bridge's list of handles)"));
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = handles.list();
    std::wstring line = L"\"" + helper + L"\" " + number(section_.handle()) + L" " +
                        number(control_.get()) + L" " + number(self.get());
    PROCESS_INFORMATION started{};
    const DWORD flags = CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT;
    // The bridge's process and thread are the starter's alone: no other identity can open them
    // to take the channel's handles (StarterOnlyAccess.h).
    SECURITY_ATTRIBUTES processAttributes{sizeof processAttributes, processAccess.descriptor(),
                                          FALSE};
    SECURITY_ATTRIBUTES threadAttributes{sizeof threadAttributes, threadAccess.descriptor(), FALSE};
    const BOOL ok =
        CreateProcessW(helper.c_str(), line.data(), &processAttributes, &threadAttributes, TRUE,
                       flags, nullptr, nullptr, &startup.StartupInfo, &started);
    SetHandleInformation(section_.handle(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(control_.get(), HANDLE_FLAG_INHERIT, 0);
    if (!ok)
        throw AutomationError(hresult::FileNotFound,
                              u"File not found: " + fromWide(helper) +
                                  u" (it could not be started, error " +
                                  decimal(static_cast<int32_t>(GetLastError())) + u")");
    CloseHandle(started.hThread);
    process_.reset(started.hProcess);
    id_ = started.dwProcessId;
}

// The flag is set before the event, so that a bridge woken by the event sees it. The bridge has
// two seconds to leave by itself; with the wait in stop(), destruction can take about seven
// seconds.
BridgeProcess::~BridgeProcess() {
    if (!process_) return;
    channel().header.closing.store(1);
    SetEvent(control_.get());
    if (WaitForSingleObject(process_.get(), 2000) != WAIT_OBJECT_0) stop();
}

void BridgeProcess::stop() {
    // Termination is only requested here and finishes later, hence the wait, which gives up after
    // five seconds.
    TerminateProcess(process_.get(), 1);
    WaitForSingleObject(process_.get(), 5000);
}

forwarding::Frame& BridgeProcess::frame(int index) const {
    const auto i = static_cast<uint32_t>(index);
    auto* block = static_cast<unsigned char*>(blocks_[i / bridge::kSlotsPerBlock]->view());
    return *reinterpret_cast<forwarding::Frame*>(block +
                                                 bridge::frameOffset(i % bridge::kSlotsPerBlock));
}

std::vector<void*> BridgeProcess::sections() {
    std::lock_guard<std::mutex> lock(slotsMutex_);
    std::vector<void*> handles{section_.handle()};
    for (const auto& block : blocks_)
        if (block) handles.push_back(block->handle());
    return handles;
}

// A block's section is handed to the bridge by a handle made in its process; the block counts
// once the handle is in the header, so the bridge maps it before it starts any of its slots.
bool BridgeProcess::makeBlock(uint32_t block) {
    auto made = std::make_unique<win32::SharedSection>();
    HANDLE theirs = nullptr;
    if (!made->create(bridge::kBlockSize, false, sectionAccess_.descriptor()) ||
        !DuplicateHandle(GetCurrentProcess(), made->handle(), process_.get(), &theirs, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return false;
    Channel& c = channel();
    c.header.blockSections[block] = reinterpret_cast<uintptr_t>(theirs);
    c.header.blocks.store(block + 1);
    blocks_[block] = std::move(made);
    return true;
}

int BridgeProcess::openSlot(uint32_t most, UniqueHandle& request, UniqueHandle& reply) {
    std::lock_guard<std::mutex> lock(slotsMutex_);
    Channel& c = channel();
    for (uint32_t i = 0; i < std::min(most, bridge::kMostSlots); ++i) {
        SlotHeader& header = c.slots[i];
        // Free here and in the bridge: a slot closed a moment ago is free again once the
        // bridge's thread for it has left.
        if (taken_[i] || header.state.load() != static_cast<uint32_t>(SlotState::Free)) continue;
        const uint32_t block = i / bridge::kSlotsPerBlock;
        if (!blocks_[block] && !makeBlock(block)) channelFailed();
        request.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        reply.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        HANDLE theirRequest = nullptr, theirReply = nullptr;
        if (!request || !reply ||
            !DuplicateHandle(GetCurrentProcess(), request.get(), process_.get(), &theirRequest, 0,
                             FALSE, DUPLICATE_SAME_ACCESS) ||
            !DuplicateHandle(GetCurrentProcess(), reply.get(), process_.get(), &theirReply, 0,
                             FALSE, DUPLICATE_SAME_ACCESS))
            channelFailed();
        taken_[i] = true;
        header.state.store(static_cast<uint32_t>(SlotState::Claimed));
        header.request.store(0);
        header.reply.store(0);
        header.bridgeSleeps.store(0);
        header.callerSleeps.store(0);
        header.requestEvent = reinterpret_cast<uintptr_t>(theirRequest);
        header.replyEvent = reinterpret_cast<uintptr_t>(theirReply);
        header.state.store(static_cast<uint32_t>(SlotState::Opening));
        SetEvent(control_.get());
        return static_cast<int>(i);
    }
    return -1;
}

void BridgeProcess::closeSlot(int index, HANDLE request) {
    SlotHeader& header = channel().slots[index];
    header.state.store(static_cast<uint32_t>(SlotState::Closing));
    win32::raiseCounter(header.request, header.request.load() + 1, header.bridgeSleeps, request);
    std::lock_guard<std::mutex> lock(slotsMutex_);
    taken_[static_cast<size_t>(index)] = false;
}

// The bridge of a process (or a test's own): the running bridge process, started when a
// call needs it and dropped when it is lost.
class HostBridge {
public:
    explicit HostBridge(BridgeOptions options) : options_(std::move(options)) {}

    std::shared_ptr<BridgeProcess> running() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!current_) {
            current_ = std::make_shared<BridgeProcess>(options_.helper);
            current_->generation = generation_.load();
        }
        return current_;
    }
    std::shared_ptr<BridgeProcess> current() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return current_;
    }
    // The process is stopped and never used again; the next call starts a fresh one.
    void lost(const std::shared_ptr<BridgeProcess>& process) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (current_ == process) {
                current_.reset();
                ++generation_;
            }
        }
        process->stop();
    }
    uint32_t timeoutMs() const { return options_.timeoutMs; }
    // The incarnation that a call made now reaches: the running bridge's, else the next one's.
    uint32_t generation() const { return generation_.load(); }
    uint32_t mostThreads() const { return options_.mostThreads; }

private:
    BridgeOptions options_;
    mutable std::mutex mutex_;
    std::shared_ptr<BridgeProcess> current_;
    std::atomic<uint32_t> generation_{1};
};

namespace {

// The slots the calling thread holds, one per bridge process it has called; closed when the
// thread ends, so that the bridge's thread for it ends too.
struct ThreadSlot {
    std::weak_ptr<BridgeProcess> process;
    int index = -1;
    uint32_t sent = 0;
    UniqueHandle request;
    UniqueHandle reply;
    win32::CallerIdentity identity;  // which token the bridge's thread holds for this slot
};

struct ThreadSlots {
    std::vector<ThreadSlot> slots;
    ThreadSlot* current = nullptr;  // the slot of the call under way
    win32::TokenLook look;          // the thread's token, as its member call last saw it
    uint64_t memberCalls = 0;       // member calls entered and left, for `look`

    ~ThreadSlots() {
        for (ThreadSlot& slot : slots)
            if (auto process = slot.process.lock())
                process->closeSlot(slot.index, slot.request.get());
    }

    // The thread's slot at `process`, opened now if it has none; null while the bridge
    // serves `most` threads already.
    ThreadSlot* slotFor(const std::shared_ptr<BridgeProcess>& process, uint32_t most) {
        slots.erase(std::remove_if(slots.begin(), slots.end(),
                                   [](const ThreadSlot& s) { return s.process.expired(); }),
                    slots.end());
        for (ThreadSlot& slot : slots)
            if (slot.process.lock() == process) return &slot;
        ThreadSlot slot;
        slot.process = process;
        slot.index = process->openSlot(most, slot.request, slot.reply);
        if (slot.index < 0) return nullptr;
        slots.push_back(std::move(slot));
        return &slots.back();
    }
};

// In a fiber-local slot whose callback closes them when the thread ends, as the thread's table
// blocks are (ThreadBlocksOfThread.cpp): not a thread_local object with a destructor, whose
// freeing in this DLL corrupted the heap when several threads ended at once.
void WINAPI threadSlotsEnd(void* value) { delete static_cast<ThreadSlots*>(value); }

ThreadSlots& threadSlots() {
    // One index serves the whole process and is allocated once; each thread keeps its own value
    // under it, null until its first call.
    static const DWORD slot = ::FlsAlloc(&threadSlotsEnd);
    if (slot == FLS_OUT_OF_INDEXES)
        throw AutomationError(hresult::OutOfMemory,
                              ascii("Out of memory (the host bridge's slot of this thread)"));
    auto* slots = static_cast<ThreadSlots*>(::FlsGetValue(slot));
    if (!slots) {
        auto made = std::make_unique<ThreadSlots>();
        if (!::FlsSetValue(slot, made.get()))
            throw AutomationError(hresult::OutOfMemory,
                                  ascii("Out of memory (the host bridge's slot of this thread)"));
        // From here the fiber-local slot owns the object and threadSlotsEnd() deletes it; until
        // the value is stored, the unique_ptr frees it on failure.
        slots = made.release();
    }
    return *slots;
}

// The thread's slot; while every slot is held by another thread, it waits for one to be
// given back (a thread that ends gives its slot back), up to the bridge's timeout.
ThreadSlot& waitForSlot(const std::shared_ptr<BridgeProcess>& process, uint32_t most,
                        uint32_t timeoutMs) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (ThreadSlot* slot = threadSlots().slotFor(process, most)) return *slot;
        if (WaitForSingleObject(process->process(), 0) == WAIT_OBJECT_0 ||
            GetTickCount64() - start >= timeoutMs)
            throw AutomationError(hresult::OutOfMemory,
                                  ascii("Out of memory: the host bridge serves at most " +
                                        std::to_string(most) + " threads at once"));
        Sleep(10);
    }
}

}  // namespace

const wchar_t* hostBridgeFileName() { return L"VantryBridge.exe"; }

std::wstring hostBridgePath() {
    HMODULE self = nullptr;
    // The address of a function in this module identifies the module, so the helper is looked for
    // beside it, even when the running program is in another folder. The reference count is left
    // alone, so there is nothing to release.
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&hostBridgeFileName), &self);
    return folderOf(modulePath(self)) + hostBridgeFileName();
}

std::shared_ptr<HostBridge> BridgedHostLink::processBridge() {
    // Never destroyed: the bridge leaves by itself when this process ends.
    static auto* shared =
        new std::shared_ptr<HostBridge>(std::make_shared<HostBridge>(BridgeOptions{}));
    return *shared;
}

std::shared_ptr<HostBridge> BridgedHostLink::privateBridge(BridgeOptions options) {
    return std::make_shared<HostBridge>(std::move(options));
}

// Asking does not start a bridge: 0 means that none is running for this object yet or that the
// last one was dropped.
uint32_t BridgedHostLink::bridgeProcessId(const HostBridge& bridge) {
    auto process = bridge.current();
    return process ? process->id() : 0;
}

std::vector<void*> BridgedHostLink::channelSections(const HostBridge& bridge) {
    auto process = bridge.current();
    return process ? process->sections() : std::vector<void*>{};
}

// Links made this way share the process-wide bridge; the other constructor takes one of the
// caller's choosing.
BridgedHostLink::BridgedHostLink() : bridge_(processBridge()) {}
BridgedHostLink::BridgedHostLink(std::shared_ptr<HostBridge> bridge) : bridge_(std::move(bridge)) {}
BridgedHostLink::~BridgedHostLink() = default;

uint32_t BridgedHostLink::generation() { return bridge_->generation(); }

uint32_t BridgedHostLink::expectGeneration(uint32_t generation) {
    const uint32_t before = expected_;
    expected_ = generation;
    return before;
}

void BridgedHostLink::memberCallChanged(bool inside) {
    try {
        ThreadSlots& slots = threadSlots();
        // Every change begins a new span: a look made before it is not taken for one after it.
        slots.look.memberCall = inside ? ++slots.memberCalls : 0;
    } catch (const AutomationError&) {
        // The thread has no slots, so no look to keep either; its next host call fails.
    }
}

BridgedHostLink::CallSlot BridgedHostLink::frameForCall() {
    std::shared_ptr<BridgeProcess> process = bridge_->running();
    // A call meant for a node of a bridge that was replaced since the caller looked must not
    // reach the new one, where the node may be another connection's.
    if (expected_ != 0 && process->generation != expected_)
        throw AutomationError(
            hresult::BridgeLost,
            u"The host bridge " + fromWide(hostBridgeFileName()) + u" was started afresh");
    ThreadSlot* opened = nullptr;
    try {
        opened = &waitForSlot(process, bridge_->mostThreads(), bridge_->timeoutMs());
    } catch (const AutomationError&) {
        // A bridge that ended while nobody called cannot be handed the slot's events.
        if (WaitForSingleObject(process->process(), 0) != WAIT_OBJECT_0) throw;
        bridge_->lost(process);
        throw AutomationError(hresult::BridgeLost,
                              u"The host bridge " + fromWide(hostBridgeFileName()) + u" has ended");
    }
    ThreadSlot& slot = *opened;
    threadSlots().current = &slot;
    forwarding::Frame* frame = &process->frame(slot.index);
    return CallSlot{frame, std::move(process)};  // the channel stays mapped until the call ends
}

forwarding::Answer BridgedHostLink::exchange(forwarding::Frame& frame,
                                             const forwarding::Layout& layout, const char* name) {
    ThreadSlot& slot = *threadSlots().current;
    std::shared_ptr<BridgeProcess> process = slot.process.lock();
    if (!process) throw AutomationError(hresult::BridgeLost, ascii("The host bridge is gone"));
    SlotHeader& header = process->channel().slots[slot.index];
    header.callToken = slot.identity.forCall(process->process(), threadSlots().look);
    const uint32_t n = ++slot.sent;
    win32::raiseCounter(header.request, n, header.bridgeSleeps, slot.request.get());
    const win32::Awaited result =
        win32::awaitCounter(header.reply, n, header.callerSleeps, slot.reply.get(),
                            process->process(), bridge_->timeoutMs());
    const BStr file = fromWide(hostBridgeFileName());
    if (result == win32::Awaited::Reached) {
        forwarding::Answer answer = forwarding::readAnswer(frame, layout);
        if (answer.fault != 0 || !answer.recordsKept) slot.identity.forget();
        if (!answer.recordsKept || answer.fault == 0 || forwarding::isCallFault(answer.fault))
            return answer;
        // No call raises that: the frame was written over in the bridge, which is done with.
        bridge_->lost(process);
        throw AutomationError(hresult::BridgeLost, u"The host bridge " + file +
                                                       u" answered the call of " + ascii(name) +
                                                       u" with an error no call raises");
    }
    bridge_->lost(process);
    if (result == win32::Awaited::Ended)
        throw AutomationError(hresult::BridgeLost, u"The host bridge " + file +
                                                       u" ended during the call of " + ascii(name));
    throw AutomationError(hresult::BridgeLost,
                          u"The host bridge " + file + u" did not answer the call of " +
                              ascii(name) + u" within " +
                              decimal(static_cast<int32_t>(bridge_->timeoutMs() / 1000)) +
                              u" seconds and was stopped");
}

}  // namespace vantry
