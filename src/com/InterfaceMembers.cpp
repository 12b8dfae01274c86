#include "com/InterfaceMembers.h"

#include "Vantry_h.h"

namespace vantry::com {
namespace {

constexpr INVOKEKIND Method = INVOKE_FUNC;
constexpr INVOKEKIND PropGet = INVOKE_PROPERTYGET;

}  // namespace

const MemberTable& dbInterfaceMembers() {
    using I = _DBInterface;
    static const Member members[] = {
        member<&I::get_DefaultDomain>(L"DefaultDomain", 0x68030002, PropGet),
        member<&I::get_AnonymousUser>(L"AnonymousUser", 0x68030001, PropGet),
        member<&I::BeUser>(L"BeUser", 0x60030003, Method),
        member<&I::get_HandleCnt>(L"HandleCnt", 0x68030000, PropGet),
        member<&I::DBConnect>(L"DBConnect", 0x60030005, Method),
        member<&I::DBClose>(L"DBClose", 0x60030006, Method),
        member<&I::PageDone>(L"PageDone", 0x60030007, Method),
        member<&I::GetChoice>(L"GetChoice", 0x60030008, Method),
        member<&I::EntryPrompt>(L"EntryPrompt", 0x60030009, Method),
        member<&I::GetLastErrMsg>(L"GetLastErrMsg", 0x6003000B, Method),
        member<&I::NewPage>(L"NewPage", 0x6003000C, Method),
        member<&I::RetTagName>(L"RetTagName", 0x6003000D, Method),
        member<&I::RetUse>(L"RetUse", 0x6003000E, Method),
        member<&I::RetExtra>(L"RetExtra", 0x6003000F, Method),
        member<&I::AddTagName>(L"AddTagName", 0x60030010, Method),
        member<&I::ClearDBBuf>(L"ClearDBBuf", 0x60030018, Method),
        member<&I::GetTag>(L"GetTag", 0x60030019, Method),
        member<&I::PutTag>(L"PutTag", 0x6003001A, Method),
        member<&I::doPutTag>(L"doPutTag", 0x6003001B, Method),
        member<&I::NextUpdateNoWait>(L"NextUpdateNoWait", 0x6003001D, Method),
        member<&I::GetNextUpdate>(L"GetNextUpdate", 0x60030020, Method),
        member<&I::SetDetail>(L"SetDetail", 0x60030021, Method),
        member<&I::doHostKey>(L"doHostKey", 0x60030022, Method),
        member<&I::initHostKey>(L"initHostKey", 0x60030023, Method),
        member<&I::doSetDetail>(L"doSetDetail", 0x60030024, Method),
        member<&I::MoveTags>(L"MoveTags", 0x60030025, Method),
        member<&I::Test>(L"Test", 0x60030026, Method),
        member<&I::ConnectString>(L"ConnectString", 0x60030027, Method),
        member<&I::CSLen>(L"CSLen", 0x60030028, Method),
        member<&I::LastComMsg>(L"LastComMsg", 0x60030029, Method),
        member<&I::DebugPrint>(L"DebugPrint", 0x6003002D, Method),
        member<&I::DebugMessage>(L"DebugMessage", 0x6003002E, Method),
        member<&I::DebugAssert>(L"DebugAssert", 0x6003002F, Method),
    };
    static const MemberTable table(members);
    return table;
}

const MemberTable& zelvanInfoMembers() {
    using I = _ZelvanInfo;
    static const Member members[] = {
        member<&I::NumDataSources>(L"NumDataSources", 0x60030000, Method),
        member<&I::OrdoServerName>(L"OrdoServerName", 0x60030001, Method),
        member<&I::OrdoServer>(L"OrdoServer", 0x60030002, Method),
        member<&I::TraskPort>(L"TraskPort", 0x60030003, Method),
        member<&I::SQLPort>(L"SQLPort", 0x60030004, Method),
        member<&I::NodeNum>(L"NodeNum", 0x60030005, Method),
        member<&I::DebugPrint>(L"DebugPrint", 0x60030008, Method),
        member<&I::DebugMessage>(L"DebugMessage", 0x60030009, Method),
        member<&I::DebugAssert>(L"DebugAssert", 0x6003000A, Method),
    };
    static const MemberTable table(members);
    return table;
}

}  // namespace vantry::com
