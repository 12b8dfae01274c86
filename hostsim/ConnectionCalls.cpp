// Entry points that hand out, open and end connections, and the library-wide ones.
#include <chrono>
#include <string_view>
#include <thread>

#include "Call.h"
#include "Exports.h"
#include "Text.h"

using namespace hostsim;

namespace {

bool isNameCharacter(char c) {
    // The ranges are spelled out so the answer does not hang on the locale, and a char with a
    // negative value is simply refused.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// Names the host knows how to run work under: 1 to 20 letters, digits, '_', '-' or '.'.
bool validUserName(std::string_view name, size_t longest, bool mayBeEmpty) {
    if (name.size() > longest || (name.empty() && !mayBeEmpty)) return false;
    for (char c : name)
        if (!isNameCharacter(c)) return false;
    return true;
}

}  // namespace

extern "C" {

int16_t HOSTLINK_CALL GetNodeNdx(void) {
    return runCall("GetNodeNdx", [&](Call& call) -> int16_t {
        // The node number is itself the return value, with 0 for none, so an armed failure's
        // status comes back in the same place.
        int16_t node = call.host().handOutNode();
        if (node == 0)
            call.fail(0, "all " + std::to_string(call.host().nodeLimit()) + " nodes are in use");
        return node;
    });
}

int16_t HOSTLINK_CALL hciintr(char* connect, int32_t connectLen, int32_t* mode, char* msg,
                              int16_t* msgLen, int32_t node) {
    return runCall("hciintr", [&](Call& call) -> int16_t {
        // Must come before refuse, which writes through both pointers.
        if (!call.present({msg, msgLen})) return HOSTSIM_BAD_ARGUMENT;
        // A refusal is told twice: the bare reason in the caller's buffer, and the reason with the
        // entry point's name as this thread's last message.
        auto refuse = [&](int16_t status, const std::string& why) {
            putText(msg, 140, why, msgLen);
            return call.fail(status, why);
        };
        if (connectLen < 0 || (connectLen > 0 && !connect))
            return refuse(HOSTSIM_BAD_ARGUMENT, "Connect string length " +
                                                    std::to_string(connectLen) + " is not valid");
        // Not connected(), which would turn away a node that has yet to be connected. From here
        // the node stays locked, so two calls cannot connect it at once.
        Node* entry = call.nodeInUse(node);
        if (!entry) return refuse(HOSTSIM_NOT_CONNECTED, "Node " + std::to_string(node) +
                                                             " was not handed out by GetNodeNdx");
        if (entry->connected)
            return refuse(HOSTSIM_ALREADY_CONNECTED, "Node " + std::to_string(node) + " is connected already");
        if (entry->linkCut) return refuse(HOSTSIM_LINK_DOWN, "No link to the host");
        // The length bounds the text, so it needs no terminating NUL; a null pointer gets here
        // only with length 0 and reads as an empty string.
        ParsedConnect parsed = parseConnectString(std::string_view(connect ? connect : "", static_cast<size_t>(connectLen)));
        if (!parsed.ok) return refuse(HOSTSIM_BAD_CONNECT, parsed.error);
        entry->connected = true;
        entry->plant = call.host().plantFor(parsed.options);
        *msgLen = 0;
        call.note("Node " + std::to_string(node) + " connected to plant " + parsed.options.plant +
                  ": " + std::to_string(parsed.options.loops) + " loops, " +
                  std::to_string(entry->plant->tagCount()) + " tags");
        return 0;
    });
}

int16_t HOSTLINK_CALL hcbeuser(char* domain, int32_t* domainLen, char* user, int32_t* userLen,
                               char* msg, int16_t* msgLen, int32_t node) {
    return runCall("hcbeuser", [&](Call& call) -> int16_t {
        if (!call.present({domainLen, userLen, msg, msgLen})) return HOSTSIM_BAD_ARGUMENT;
        auto refuse = [&](int16_t status, const std::string& why) {
            putText(msg, 140, why, msgLen);
            return call.fail(status, why);
        };
        if (*domainLen < 0 || *userLen < 0 || (*domainLen > 0 && !domain) || (*userLen > 0 && !user))
            return refuse(HOSTSIM_BAD_ARGUMENT, "Domain or user name length is not valid");
        int16_t status = 0;
        Node* entry = call.connected(node, status);
        if (!entry) {
            // connected has already left its message, so that text is copied, entry point's name
            // included: "hcbeuser: node 5 is not connected".
            putText(msg, 140, call.host().message(), msgLen);
            return status;
        }
        std::string_view domainName = trim(std::string_view(domain ? domain : "", static_cast<size_t>(*domainLen)));
        std::string_view userName = trim(std::string_view(user ? user : "", static_cast<size_t>(*userLen)));
        if (!validUserName(userName, 20, false) || !validUserName(domainName, 15, true))
            return refuse(HOSTSIM_USER_REFUSED,
                          "User '" + clip(userName, 20) + "' in domain '" + clip(domainName, 15) +
                              "' is not a name the host accepts");
        // A backslash is not a name character, so the joined form splits one way only: domain LAB
        // and user OPER give LAB\OPER, and an empty domain gives OPER alone.
        entry->user = domainName.empty() ? std::string(userName)
                                         : std::string(domainName) + "\\" + std::string(userName);
        *msgLen = 0;
        call.note("Node " + std::to_string(node) + " works as " + entry->user);
        return 0;
    });
}

int16_t HOSTLINK_CALL hchdele(int16_t* count, int32_t node) {
    return runCall("hchdele", [&](Call& call) -> int16_t {
        if (!call.present({count})) return HOSTSIM_BAD_ARGUMENT;
        int16_t status = 0;
        Node* entry = call.connected(node, status);
        if (!entry) return status;
        // Refused before anything is deleted; a larger count would wrap the unsigned subtraction
        // below.
        if (*count < 0 || static_cast<size_t>(*count) > entry->handles.size())
            return call.fail(HOSTSIM_BAD_ARGUMENT, "cannot delete " + std::to_string(*count) +
                                                       " of node " + std::to_string(node) + "'s " +
                                                       std::to_string(entry->handles.size()) + " handles");
        // 0 deletes them all, so numbering starts again at 1; n deletes the n newest.
        size_t keep = *count == 0 ? 0 : entry->handles.size() - static_cast<size_t>(*count);
        // keep never exceeds the size, so this only shrinks and the surviving handles keep their
        // numbers: of 10 handles, a count of 3 keeps 1 to 7 and drops 8 to 10.
        entry->handles.resize(keep);
        // nextScan is an index into handles and may now lie past the end; with 7 kept, 8 goes back
        // to 0 while 6 stays.
        if (entry->nextScan >= keep) entry->nextScan = 0;
        return 0;
    });
}

int16_t HOSTLINK_CALL hctintr(int32_t node) {
    return runCall("hctintr", [&](Call& call) -> int16_t {
        // Takes the node's lock, which endNode needs. The node need not be connected, so one that
        // was handed out and never opened can be ended as well.
        if (!call.nodeInUse(node))
            return call.fail(HOSTSIM_NOT_CONNECTED, "node " + std::to_string(node) + " is not in use");
        call.host().endNode(node);
        call.note("Node " + std::to_string(node) + " ended");
        return 0;
    });
}

int16_t HOSTLINK_CALL GetLastComMsg(char* msg, int16_t* msgLen) {
    return runCall("GetLastComMsg", [&](Call& call) -> int16_t {
        if (!call.present({msg, msgLen})) return HOSTSIM_BAD_ARGUMENT;
        // Reads this thread's message without clearing it. An armed failure or a null pointer in
        // this call replaces the message instead.
        putText(msg, 1000, call.host().message(), msgLen);
        return 0;
    });
}

int16_t HOSTLINK_CALL HSleep(int32_t* milliseconds) {
    // Stays 0 unless the body runs, so a failure armed with status 0 passes the test below and
    // sleeps no time.
    int32_t pause = 0;
    int16_t status = runCall("HSleep", [&](Call& call) -> int16_t {
        if (!call.present({milliseconds})) return HOSTSIM_BAD_ARGUMENT;
        pause = *milliseconds;
        if (pause < 0)
            return call.fail(HOSTSIM_BAD_ARGUMENT, "cannot sleep " + std::to_string(pause) + " ms");
        return 0;
    });
    // The sleep itself runs outside the call's locks, so the controls go on meanwhile.
    if (status == 0 && !Host::instance().instantSleep)
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    return status;
}

}  // extern "C"
