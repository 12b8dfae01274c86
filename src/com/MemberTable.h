// The members of a dual interface in one table: name, dispatch id, kind, the kinds of the
// parameters and of the result, and a call of the member through the interface's virtual
// table. GetIDsOfNames and the direct Invoke are generated from it. The code lists only the
// interface's methods in virtual-table order; names, dispatch ids, kinds and slots are read
// from the type library's function descriptions when the table is built, and the parameter
// and result kinds are read off each method's own signature and checked against the library,
// so the table cannot disagree with either.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vantry::com {

enum class ParamKind : uint8_t { Short, ShortInOut, String, Variant };
enum class ResultKind : uint8_t { None, Short, String, Variant };

constexpr size_t kMaxParams = 9;  // initHostKey's

// Calls one member. `args` holds one prepared argument per parameter, in parameter order:
// V_I2 for a short, V_I2REF for an in/out short, V_BSTR for a string, the VARIANT itself for
// a variant. `result` must be empty; on success it holds the member's result (typed VT_I2,
// VT_BSTR or as the member set it), and stays empty for a member without one.
using MemberCall = HRESULT (*)(IDispatch* object, VARIANTARG* args, VARIANT* result);

// What the code knows of a member: its signature and how to call it.
struct MemberCode {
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

// The code of the interface method `Method`.
template <auto Method>
constexpr MemberCode memberCode() {
    using S = members::Signature<decltype(Method)>;
    return MemberCode{S::paramCount, S::paramKinds(std::make_index_sequence<S::paramCount>()),
                      S::resultKind(), &members::callMember<Method>};
}

// The code of an interface's methods, given in virtual-table order.
template <auto... Methods>
constexpr std::array<MemberCode, sizeof...(Methods)> memberCodes() {
    return {memberCode<Methods>()...};
}

// One interface's members, found by dispatch id and by name.
class MemberTable {
public:
    // Joins `codes`, in virtual-table order, to the function descriptions of `vtable` (the
    // interface half of a dual interface). Throws AutomationError when the library describes
    // a slot the code lacks, leaves one out, or gives a member another signature.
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
