/*
 * Joins the methods compiled into this module to the type library's description of their
 * interface, then answers lookups by dispatch id and by name. The constructor puts each library
 * function at the slot its table offset gives and throws at the first disagreement. indexMembers()
 * then builds a sorted id list and a hash table of folded names, which find() and findName() only
 * read. The id list points into members_, and members point at text in names_, so neither vector
 * may be resized once filled.
 */
#include "com/MemberTable.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "automation/AutomationError.h"
#include "com/TypeLibrary.h"

namespace vantry::com {
namespace {

// Longer than any member's name: a longer name is no member's.
constexpr size_t kNameRoom = 64;

// A name folded to lower case, with its hash (FNV-1a over the folded characters).
struct FoldedName {
    wchar_t text[kNameRoom];
    size_t length = 0;
    uint32_t hash = 2166136261u;
};

// False when `name` holds anything but plain ASCII or is too long to be a member's name.
bool foldAscii(const wchar_t* name, FoldedName* folded) {
    for (const wchar_t* c = name; *c != L'\0'; ++c) {
        // One place is kept for the closing NUL, so the longest name accepted has 63 characters.
        if (*c > 0x7F || folded->length + 1 == kNameRoom) return false;
        // Only A to Z are folded, by arithmetic, so the result does not depend on the thread's
        // locale.
        const wchar_t lower =
            (*c >= L'A' && *c <= L'Z') ? static_cast<wchar_t>(*c - L'A' + L'a') : *c;
        folded->text[folded->length++] = lower;
        folded->hash = (folded->hash ^ static_cast<uint32_t>(lower)) * 16777619u;
    }
    folded->text[folded->length] = L'\0';
    return true;
}

bool sameName(const std::wstring& slot, const FoldedName& name) {
    if (slot.size() != name.length) return false;
    for (size_t i = 0; i < name.length; ++i) {
        if (slot[i] != name.text[i]) return false;
    }
    return true;
}

// IUnknown's three methods and IDispatch's four come before an interface's own.
constexpr size_t kDispatchSlots = 7;

[[noreturn]] void mismatch() {
    throw AutomationError(TYPE_E_TYPEMISMATCH,
                          ascii("The Vantry type library does not match this module"));
}

// The flags must equal PARAMFLAG_FIN exactly: a parameter also marked optional or given a default
// value does not match.
bool isIn(const ELEMDESC& param) { return param.paramdesc.wParamFlags == PARAMFLAG_FIN; }

bool pointsTo(const TYPEDESC& type, VARTYPE target) {
    return type.vt == VT_PTR && type.lptdesc && type.lptdesc->vt == target;
}

bool paramIs(const ELEMDESC& param, ParamKind kind) {
    const TYPEDESC& type = param.tdesc;
    switch (kind) {
        case ParamKind::Short: return type.vt == VT_I2 && isIn(param);
        case ParamKind::ShortInOut:
            return pointsTo(type, VT_I2) &&
                   param.paramdesc.wParamFlags == (PARAMFLAG_FIN | PARAMFLAG_FOUT);
        case ParamKind::String: return type.vt == VT_BSTR && isIn(param);
        case ParamKind::Variant: return type.vt == VT_VARIANT && isIn(param);
    }
    return false;
}

// Anything but Short and String is taken as a Variant here; sameSignature() does not ask about
// None.
bool resultIs(const ELEMDESC& param, ResultKind kind) {
    const VARTYPE target = kind == ResultKind::Short    ? VT_I2
                           : kind == ResultKind::String ? VT_BSTR
                                                        : VT_VARIANT;
    return pointsTo(param.tdesc, target) &&
           param.paramdesc.wParamFlags == (PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
}

// True when the library describes the function with the signature the code has.
bool sameSignature(const FUNCDESC& func, const MemberCode& code) {
    const bool hasResult = code.result != ResultKind::None;
    // The library counts the result as a last parameter: GetTag, with Handle, PageNdx and result,
    // has cParams 3 against a paramCount of 2.
    if (static_cast<size_t>(func.cParams) != code.paramCount + (hasResult ? 1 : 0)) return false;
    for (size_t p = 0; p < code.paramCount; ++p) {
        if (!paramIs(func.lprgelemdescParam[p], code.params[p])) return false;
    }
    return !hasResult || resultIs(func.lprgelemdescParam[code.paramCount], code.result);
}

// The position among `count` methods of the function at byte offset `oVft` of the table.
size_t slotOf(SHORT oVft, size_t count) {
    const size_t offset = static_cast<size_t>(oVft);
    // With 8-byte pointers, offset 56 is position 7, the interface's own slot 0; offset 48 still
    // belongs to IDispatch and is refused.
    if (oVft < 0 || offset % sizeof(void*) != 0 || offset / sizeof(void*) < kDispatchSlots)
        mismatch();
    const size_t slot = offset / sizeof(void*) - kDispatchSlots;
    if (slot >= count) mismatch();
    return slot;
}

// The one code of the library's member `name` of kind `kind`: none, or two, is a mismatch.
const MemberCode& codeNamed(const std::wstring& name, INVOKEKIND kind, const MemberCode* codes,
                            size_t count) {
    const MemberCode* found = nullptr;
    for (const MemberCode* c = codes; c != codes + count; ++c) {
        // The kind is compared too, since a property's get and put accessors share one name in the
        // library.
        if (c->kind != kind || name != c->name) continue;
        if (found) mismatch();
        found = c;
    }
    if (!found) mismatch();
    return *found;
}

}  // namespace

MemberTable::MemberTable(ITypeInfo* vtable, const MemberCode* codes, size_t count) {
    if (functionCount(vtable) != count) mismatch();
    // Both vectors get their full size before the loop, because each Member keeps a c_str() into
    // names_ that a later reallocation could leave dangling.
    names_.resize(count);
    members_.resize(count,
                    Member{nullptr, DISPID_UNKNOWN, INVOKE_FUNC, 0, {}, ResultKind::None, nullptr});
    for (UINT i = 0; i < count; ++i) {
        FuncDesc func(vtable, i);
        const size_t slot = slotOf(func->oVft, count);
        std::wstring name = memberName(vtable, func->memid);
        const MemberCode& code = codeNamed(name, func->invkind, codes, count);
        // A call already set means two functions claim one slot. As there are exactly `count`
        // functions and `count` slots, passing this check for each also proves that no slot stays
        // empty.
        if (members_[slot].call || code.slot != slot + kDispatchSlots ||
            !sameSignature(*func.operator->(), code))
            mismatch();
        // The name is moved to its final place first, so that the pointer taken on the next line
        // is to the stored text.
        names_[slot] = std::move(name);
        members_[slot] = Member{names_[slot].c_str(), func->memid, func->invkind, code.paramCount,
                                code.params,          code.result, code.call};
    }
    indexMembers();
}

void MemberTable::indexMembers() {
    const size_t count = members_.size();
    for (const Member& m : *this) byId_.emplace_back(m.id, &m);
    std::sort(byId_.begin(), byId_.end());

    // The size is a power of two, so a mask can replace the modulo, and at least twice the member
    // count: 33 members give 128 slots, 9 give 32.
    size_t slots = 16;
    while (slots < 2 * count) slots *= 2;
    byName_.resize(slots);
    for (const Member& m : *this) {
        FoldedName folded;
        foldAscii(m.name, &folded);
        size_t i = folded.hash & (slots - 1);
        while (!byName_[i].folded.empty()) i = (i + 1) & (slots - 1);
        // A non-empty folded text is what marks a slot as taken. Names whose hashes collide go to
        // the next free slot, wrapping at the end.
        byName_[i] = NameSlot{std::wstring(folded.text, folded.length), m.id};
    }
}

const Member* MemberTable::find(DISPID id) const {
    auto it = std::lower_bound(byId_.begin(), byId_.end(), id,
                               [](const std::pair<DISPID, const Member*>& entry, DISPID wanted) {
                                   return entry.first < wanted;
                               });
    // lower_bound stops at the first id not below the wanted one, which may be a different id,
    // hence the equality test. An unknown id gives null.
    return it != byId_.end() && it->first == id ? it->second : nullptr;
}

bool MemberTable::findName(const wchar_t* name, DISPID* id) const {
    FoldedName folded;
    // An empty name is refused here because empty text stands for a free slot. `*id` is written
    // only when a name is found.
    if (!name || !foldAscii(name, &folded) || folded.length == 0) return false;
    const size_t mask = byName_.size() - 1;
    // Follows the same probe path as indexMembers(). At least half the slots are free, so the
    // search for an unknown name ends.
    for (size_t i = folded.hash & mask; !byName_[i].folded.empty(); i = (i + 1) & mask) {
        if (sameName(byName_[i].folded, folded)) {
            *id = byName_[i].id;
            return true;
        }
    }
    return false;
}

}  // namespace vantry::com
