// The published surface of Vantry.dll, written out by hand: the type library and the objects
// are checked against these tables, never against themselves.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <vector>

namespace vantry::comtest {

// ShortIn and ShortInOut are kept apart because a type library describes a by-value short and a
// pointer to a short as different types. A client must pass a by-reference argument for the
// latter, as with the PageNdx of HandleCnt.
enum class Arg { ShortIn, ShortInOut, StringIn, VariantIn };
// The value a script sees as the call's result. None is for members that give nothing back, such
// as DebugPrint.
enum class Result { None, Short, String, Variant };

// Parameter names belong to the published surface as well, since a dispatch client can look them
// up to pass arguments by name.
struct Param {
    const wchar_t* name;
    Arg kind;
};

// One row per member. The row's position stands for its virtual-table slot, which C++ clients call
// through, and the id is what dispatch clients use, so moving a row and changing an id break
// different callers.
struct Member {
    const wchar_t* name;
    INVOKEKIND kind;
    // Unique within one interface only: 0x60030008 is GetChoice in one table and DebugPrint in the
    // other. The id cannot be worked out from the row's position either, as DefaultDomain comes
    // first with 0x68030002 and HandleCnt fourth with 0x68030000.
    MEMBERID id;
    // In declared order, the order in which invoke takes its arguments; an empty list means the
    // member takes none.
    std::vector<Param> params;
    Result result;
};

constexpr INVOKEKIND Method = INVOKE_FUNC;
constexpr INVOKEKIND PropGet = INVOKE_PROPERTYGET;
// Short names keep a row readable even for initHostKey with its nine shorts. The R in SR marks the
// by-reference form.
constexpr Arg S = Arg::ShortIn, SR = Arg::ShortInOut, B = Arg::StringIn, V = Arg::VariantIn;

// _DBInterface, in virtual-table order.
inline const std::vector<Member>& dbInterfaceMembers() {
    // Built on the first call and kept until the process ends, so references to rows stay valid.
    // The ids have gaps, for example between 0x60030009 and 0x6003000B; a gap is part of the
    // surface and must not be closed by renumbering.
    static const std::vector<Member> members = {
        {L"DefaultDomain", PropGet, 0x68030002, {{L"WebRoot", B}}, Result::Variant},
        {L"AnonymousUser", PropGet, 0x68030001, {{L"WebRoot", B}}, Result::Variant},
        {L"BeUser", Method, 0x60030003, {{L"Domain", B}, {L"userName", B}}, Result::String},
        {L"HandleCnt", PropGet, 0x68030000, {{L"PageNdx", SR}}, Result::Short},
        {L"DBConnect", Method, 0x60030005, {{L"CString", B}}, Result::Short},
        {L"DBClose", Method, 0x60030006, {{L"PageNdx", S}}, Result::Short},
        {L"PageDone", Method, 0x60030007, {{L"PageNdx", S}}, Result::Short},
        {L"GetChoice", Method, 0x60030008,
         {{L"Handle", S}, {L"CurrentChoice", B}, {L"Direction", S}, {L"PageNdx", S}}, Result::String},
        {L"EntryPrompt", Method, 0x60030009, {{L"Handle", S}, {L"PageNdx", S}}, Result::String},
        {L"GetLastErrMsg", Method, 0x6003000B, {}, Result::String},
        {L"NewPage", Method, 0x6003000C, {}, Result::Short},
        {L"RetTagName", Method, 0x6003000D, {{L"Handle", SR}, {L"PageNdx", SR}}, Result::String},
        {L"RetUse", Method, 0x6003000E, {{L"Handle", SR}, {L"PageNdx", SR}}, Result::String},
        {L"RetExtra", Method, 0x6003000F, {{L"Handle", SR}, {L"PageNdx", SR}}, Result::String},
        {L"AddTagName", Method, 0x60030010,
         {{L"TagName", B}, {L"Detail", S}, {L"Use", S}, {L"PageNdx", S}}, Result::Short},
        {L"ClearDBBuf", Method, 0x60030018, {{L"PageNdx", SR}}, Result::Short},
        {L"GetTag", Method, 0x60030019, {{L"Handle", S}, {L"PageNdx", S}}, Result::String},
        {L"PutTag", Method, 0x6003001A, {{L"Data", B}, {L"Handle", S}, {L"PageNdx", S}}, Result::String},
        {L"doPutTag", Method, 0x6003001B,
         {{L"Data", B}, {L"Handle", S}, {L"SubHandle", S}, {L"PageNdx", S}}, Result::String},
        {L"NextUpdateNoWait", Method, 0x6003001D, {{L"PageNdx", S}}, Result::Short},
        {L"GetNextUpdate", Method, 0x60030020, {{L"PageNdx", S}}, Result::Short},
        {L"SetDetail", Method, 0x60030021, {{L"Handle", S}, {L"PageNdx", S}}, Result::String},
        {L"doHostKey", Method, 0x60030022, {}, Result::String},
        {L"initHostKey", Method, 0x60030023,
         {{L"Key", S}, {L"Handle", S}, {L"SubHandle", S}, {L"PlotHandle", S}, {L"ObjNum", S},
          {L"PlotType", S}, {L"XLoc", S}, {L"YLoc", S}, {L"PageNdx", S}},
         Result::Short},
        {L"doSetDetail", Method, 0x60030024, {{L"Handle", S}, {L"SubHandle", S}, {L"PageNdx", S}},
         Result::String},
        {L"MoveTags", Method, 0x60030025,
         {{L"FromTagName", V}, {L"ToTagName", V}, {L"Detail", S}, {L"PageNdx", S}}, Result::String},
        {L"Test", Method, 0x60030026, {}, Result::String},
        {L"ConnectString", Method, 0x60030027, {}, Result::String},
        {L"CSLen", Method, 0x60030028, {}, Result::Short},
        {L"LastComMsg", Method, 0x60030029, {}, Result::String},
        {L"DebugPrint", Method, 0x6003002D, {{L"strError", B}}, Result::None},
        {L"DebugMessage", Method, 0x6003002E, {{L"strError", B}}, Result::None},
        {L"DebugAssert", Method, 0x6003002F, {{L"vntExpr", V}}, Result::None},
    };
    return members;
}

// _ZelvanInfo, in virtual-table order.
inline const std::vector<Member>& zelvanInfoMembers() {
    // The three Debug members appear here again under their own ids, after a gap from 0x60030005
    // to 0x60030008.
    static const std::vector<Member> members = {
        {L"NumDataSources", Method, 0x60030000, {{L"Zelvan_Server", B}}, Result::Variant},
        {L"OrdoServerName", Method, 0x60030001, {{L"Ndx", S}}, Result::String},
        {L"OrdoServer", Method, 0x60030002, {{L"Ndx", S}}, Result::String},
        {L"TraskPort", Method, 0x60030003, {{L"Ndx", S}}, Result::String},
        {L"SQLPort", Method, 0x60030004, {{L"Ndx", S}}, Result::String},
        {L"NodeNum", Method, 0x60030005, {{L"Ndx", S}}, Result::String},
        {L"DebugPrint", Method, 0x60030008, {{L"strError", B}}, Result::None},
        {L"DebugMessage", Method, 0x60030009, {{L"strError", B}}, Result::None},
        {L"DebugAssert", Method, 0x6003000A, {{L"vntExpr", V}}, Result::None},
    };
    return members;
}

// The identifiers, as fixed once.
inline const GUID kLibId = {0x7fb14c3c, 0x9301, 0x463b, {0x9f, 0xb3, 0x83, 0x5e, 0x6b, 0x9c, 0x5f, 0xa0}};
// An interface id promises a fixed set of members in a fixed order. Clients built against it rely
// on that, so it must stay together with the table above that describes the interface.
inline const GUID kDBInterfaceIid = {0xfa46dd76, 0xe459, 0x4cce, {0xa2, 0x75, 0xa2, 0x5c, 0xda, 0xe2, 0x92, 0x4b}};
inline const GUID kZelvanInfoIid = {0x1b7eaf34, 0x493c, 0x479c, {0xb6, 0xb0, 0x34, 0x32, 0x10, 0xe1, 0x27, 0xc0}};
// Class ids name the objects a client creates, while the interface ids above name what it asks
// those objects for; the two kinds are not interchangeable.
inline const GUID kDBInterfaceClsid = {0xd5364ef6, 0xca78, 0x4c60, {0x80, 0x1d, 0x63, 0xbf, 0x7a, 0xd1, 0xfe, 0x58}};
inline const GUID kZelvanInfoClsid = {0xdad61b2f, 0x44fc, 0x4c38, {0x9d, 0xa5, 0x7a, 0xbb, 0x3c, 0x8d, 0x57, 0x67}};

}  // namespace vantry::comtest
