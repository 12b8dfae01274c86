// The members of a dual interface in one table: name, dispatch id, kind, the kinds of the
// parameters and of the result, and a call of the member through the interface's virtual
// table. GetIDsOfNames and the direct Invoke are generated from it. The code lists the
// interface's methods with VANTRY_MEMBER, which takes each one's name and kind from its own
// identifier (`get_X` is the property get of X) and its virtual-table slot and signature from
// its method pointer. The table joins each to the type library's function of the same name
// and kind and refuses any other slot or signature, so a member can neither be left out nor
// be called under another member's name; the order of the list does not matter.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vantry::com {

enum class ParamKind : uint8_t { Short, ShortInOut, String, Variant };
enum class ResultKind : uint8_t { None, Short, String, Variant };

constexpr size_t kMaxParams = 9;  // initHostKey's
constexpr size_t kNoSlot = static_cast<size_t>(-1);

// Calls one member. `args` holds one prepared argument per parameter, in parameter order:
// V_I2 for a short, V_I2REF for an in/out short, V_BSTR for a string, the VARIANT itself for
// a variant. `result` must be empty; on success it holds the member's result (typed VT_I2,
// VT_BSTR or as the member set it), and stays empty for a member without one.
using MemberCall = HRESULT (*)(IDispatch* object, VARIANTARG* args, VARIANT* result);

// What the code knows of a member: its name, kind and slot, its signature and how to call it.
struct MemberCode {
    const wchar_t* name;  // as the library names it: without a property's get_ or put_
    INVOKEKIND kind;
    size_t slot;        // in the virtual table, IUnknown's and IDispatch's counted; kNoSlot if none
    size_t paramCount;  // without the [out, retval] result
    std::array<ParamKind, kMaxParams> params;
    ResultKind result;
    MemberCall call;
};

// A member as dispatch sees it: the library's name, id and kind over the code's signature.
struct Member {
    const wchar_t* name;
    DISPID id;
    INVOKEKIND kind;
    size_t paramCount;  // without the [out, retval] result
    std::array<ParamKind, kMaxParams> params;
    ResultKind result;
    MemberCall call;
};

namespace members {

template <typename T>
struct Param;
template <>
struct Param<short> {
    static constexpr ParamKind kind = ParamKind::Short;
    static short get(VARIANTARG& arg) { return V_I2(&arg); }
};
template <>
struct Param<short*> {
    static constexpr ParamKind kind = ParamKind::ShortInOut;
    static short* get(VARIANTARG& arg) { return V_I2REF(&arg); }
};
template <>
struct Param<BSTR> {
    static constexpr ParamKind kind = ParamKind::String;
    static BSTR get(VARIANTARG& arg) { return V_BSTR(&arg); }
};
template <>
struct Param<VARIANT> {
    static constexpr ParamKind kind = ParamKind::Variant;
    static VARIANT get(VARIANTARG& arg) { return arg; }
};

// The [out, retval] parameter: where the member writes, and the type it then has.
template <typename T>
struct Result {
    static constexpr bool isResult = false;
};
template <>
struct Result<short*> {
    static constexpr bool isResult = true;
    static constexpr ResultKind kind = ResultKind::Short;
    static short* place(VARIANT& r) { return &V_I2(&r); }
    static void seal(VARIANT& r) { V_VT(&r) = VT_I2; }
};
template <>
struct Result<BSTR*> {
    static constexpr bool isResult = true;
    static constexpr ResultKind kind = ResultKind::String;
    static BSTR* place(VARIANT& r) { return &V_BSTR(&r); }
    static void seal(VARIANT& r) { V_VT(&r) = VT_BSTR; }
};
template <>
struct Result<VARIANT*> {
    static constexpr bool isResult = true;
    static constexpr ResultKind kind = ResultKind::Variant;
    static VARIANT* place(VARIANT& r) { return &r; }
    static void seal(VARIANT&) {}  // the member wrote the whole VARIANT
};

template <typename Method>
struct Signature;
template <typename Interface, typename... P>
struct Signature<HRESULT (STDMETHODCALLTYPE Interface::*)(P...)> {
    static_assert(sizeof...(P) > 0, "every member has a parameter or a result");
    using Params = std::tuple<P...>;
    template <size_t I>
    using ParamType = std::tuple_element_t<I, Params>;
    using Last = ParamType<sizeof...(P) - 1>;
    static constexpr bool hasResult = Result<Last>::isResult;
    static constexpr size_t paramCount = sizeof...(P) - (hasResult ? 1 : 0);
    static_assert(paramCount <= kMaxParams, "more parameters than a member table entry holds");

    template <size_t... I>
    static constexpr std::array<ParamKind, kMaxParams> paramKinds(std::index_sequence<I...>) {
        return {Param<ParamType<I>>::kind...};
    }
    static constexpr ResultKind resultKind() {
        if constexpr (hasResult)
            return Result<Last>::kind;
        else
            return ResultKind::None;
    }

    template <auto Method, size_t... I>
    static HRESULT call(IDispatch* object, VARIANTARG* args, VARIANT* result,
                        std::index_sequence<I...>) {
        Interface* self = static_cast<Interface*>(object);
        if constexpr (hasResult) {
            HRESULT hr =
                (self->*Method)(Param<ParamType<I>>::get(args[I])..., Result<Last>::place(*result));
            if (SUCCEEDED(hr)) Result<Last>::seal(*result);
            return hr;
        } else {
            return (self->*Method)(Param<ParamType<I>>::get(args[I])...);
        }
    }
};

template <auto Method>
HRESULT callMember(IDispatch* object, VARIANTARG* args, VARIANT* result) {
    using S = Signature<decltype(Method)>;
    return S::template call<Method>(object, args, result,
                                    std::make_index_sequence<S::paramCount>());
}

}  // namespace members

namespace members {

// The slot a pointer to a virtual method calls. g++ and clang, the compilers of both Windows
// trees, keep such a pointer as one plus the slot's byte offset, and no adjustment for a
// method of the interface itself; anything else is no slot, which the table refuses.
template <auto Method>
size_t vtableSlot() {
    struct Representation {
        uintptr_t ptr;
        ptrdiff_t adj;
    };
    static_assert(sizeof(Method) == sizeof(Representation), "a method pointer of two words");
    constexpr auto method = Method;
    Representation r{};
    std::memcpy(&r, &method, sizeof r);
    if ((r.ptr & 1u) == 0 || r.adj != 0 || (r.ptr - 1) % sizeof(void*) != 0) return kNoSlot;
    return (r.ptr - 1) / sizeof(void*);
}

constexpr bool startsWith(const wchar_t* text, const wchar_t* prefix) {
    while (*prefix != L'\0') {
        if (*text++ != *prefix++) return false;
    }
    return true;
}

constexpr INVOKEKIND kindOf(const wchar_t* identifier) {
    return startsWith(identifier, L"get_")   ? INVOKE_PROPERTYGET
           : startsWith(identifier, L"put_") ? INVOKE_PROPERTYPUT
                                             : INVOKE_FUNC;
}

constexpr const wchar_t* nameOf(const wchar_t* identifier) {
    return kindOf(identifier) == INVOKE_FUNC ? identifier : identifier + 4;
}

}  // namespace members

// The code of the interface method `Method`, whose identifier is `identifier`.
template <auto Method>
MemberCode memberCode(const wchar_t* identifier) {
    using S = members::Signature<decltype(Method)>;
    return MemberCode{members::nameOf(identifier),
                      members::kindOf(identifier),
                      members::vtableSlot<Method>(),
                      S::paramCount,
                      S::paramKinds(std::make_index_sequence<S::paramCount>()),
                      S::resultKind(),
                      &members::callMember<Method>};
}

// The code of the method `method` of the interface `Interface`, named by its own identifier.
#define VANTRY_MEMBER(Interface, method) ::vantry::com::memberCode<&Interface::method>(L"" #method)

// One interface's members, found by dispatch id and by name.
class MemberTable {
public:
    // Joins `codes`, in any order, to the function descriptions of `vtable` (the interface
    // half of a dual interface) by name and kind. Throws AutomationError when the library
    // describes a member the code lacks or the code one the library lacks, or when a member
    // has another slot or signature than the library gives it.
    template <size_t N>
    MemberTable(ITypeInfo* vtable, const std::array<MemberCode, N>& codes)
        : MemberTable(vtable, codes.data(), N) {}
    MemberTable(ITypeInfo* vtable, const MemberCode* codes, size_t count);
    MemberTable(const MemberTable&) = delete;
    MemberTable& operator=(const MemberTable&) = delete;

    const Member* find(DISPID id) const;  // null when no member has the id

    // The dispatch id of `name` when it is plain ASCII and a member's name, compared without
    // regard to case. False for every other name: those are the type library's to answer.
    bool findName(const wchar_t* name, DISPID* id) const;

    const Member* begin() const { return members_.data(); }
    const Member* end() const { return members_.data() + members_.size(); }

private:
    // A slot of the name table: open addressing by a hash of the lower-case name, probed
    // linearly; an empty name marks a free slot.
    struct NameSlot {
        std::wstring folded;
        DISPID id = DISPID_UNKNOWN;
    };

    void indexMembers();

    std::vector<std::wstring> names_;  // the library's names, which members_ point into
    std::vector<Member> members_;      // in virtual-table order
    std::vector<std::pair<DISPID, const Member*>> byId_;  // sorted by id
    std::vector<NameSlot> byName_;  // a power of two, at least twice the members
};

}  // namespace vantry::com
