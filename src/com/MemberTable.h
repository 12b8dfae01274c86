// The members of a dual interface in one table: name, dispatch id, kind, the kinds of the
// parameters and of the result, and a call of the member through the interface's virtual
// table. GetIDsOfNames and the direct Invoke are generated from it; the parameter and result
// kinds are read off the member's own signature, so they cannot disagree with the virtual
// table, and a test holds every entry against the type library.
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
        if constexpr (hasResult) return Result<Last>::kind;
        else return ResultKind::None;
    }

    template <auto Method, size_t... I>
    static HRESULT call(IDispatch* object, VARIANTARG* args, VARIANT* result, std::index_sequence<I...>) {
        Interface* self = static_cast<Interface*>(object);
        if constexpr (hasResult) {
            HRESULT hr = (self->*Method)(Param<ParamType<I>>::get(args[I])..., Result<Last>::place(*result));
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
    return S::template call<Method>(object, args, result, std::make_index_sequence<S::paramCount>());
}

}  // namespace members

// The table entry of the interface member `Method`, known to scripts as `name`.
template <auto Method>
constexpr Member member(const wchar_t* name, DISPID id, INVOKEKIND kind) {
    using S = members::Signature<decltype(Method)>;
    return Member{name,
                  id,
                  kind,
                  S::paramCount,
                  S::paramKinds(std::make_index_sequence<S::paramCount>()),
                  S::resultKind(),
                  &members::callMember<Method>};
}

// One interface's members, found by dispatch id and by name.
class MemberTable {
public:
    template <size_t N>
    explicit MemberTable(const Member (&members)[N]) : MemberTable(members, N) {}
    MemberTable(const Member* members, size_t count);

    const Member* find(DISPID id) const;  // null when no member has the id

    // The dispatch id of `name` when it is plain ASCII and a member's name, compared without
    // regard to case. False for every other name: those are the type library's to answer.
    bool findName(const wchar_t* name, DISPID* id) const;

    const Member* begin() const { return members_; }
    const Member* end() const { return members_ + count_; }

private:
    // A slot of the name table: open addressing by a hash of the lower-case name, probed
    // linearly; an empty name marks a free slot.
    struct NameSlot {
        std::wstring folded;
        DISPID id = DISPID_UNKNOWN;
    };

    const Member* members_;
    size_t count_;
    std::vector<std::pair<DISPID, const Member*>> byId_;  // sorted by id
    std::vector<NameSlot> byName_;                         // a power of two, at least twice the members
};

}  // namespace vantry::com
