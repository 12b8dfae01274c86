#include "com/MemberTable.h"

#include <algorithm>
#include <cstdint>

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
        if (*c > 0x7F || folded->length + 1 == kNameRoom) return false;
        const wchar_t lower = (*c >= L'A' && *c <= L'Z') ? static_cast<wchar_t>(*c - L'A' + L'a') : *c;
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

}  // namespace

MemberTable::MemberTable(const Member* members, size_t count) : members_(members), count_(count) {
    for (const Member& m : *this) byId_.emplace_back(m.id, &m);
    std::sort(byId_.begin(), byId_.end());

    size_t slots = 16;
    while (slots < 2 * count) slots *= 2;
    byName_.resize(slots);
    for (const Member& m : *this) {
        FoldedName folded;
        foldAscii(m.name, &folded);
        size_t i = folded.hash & (slots - 1);
        while (!byName_[i].folded.empty()) i = (i + 1) & (slots - 1);
        byName_[i] = NameSlot{std::wstring(folded.text, folded.length), m.id};
    }
}

const Member* MemberTable::find(DISPID id) const {
    auto it = std::lower_bound(byId_.begin(), byId_.end(), id,
                               [](const std::pair<DISPID, const Member*>& entry, DISPID wanted) {
                                   return entry.first < wanted;
                               });
    return it != byId_.end() && it->first == id ? it->second : nullptr;
}

bool MemberTable::findName(const wchar_t* name, DISPID* id) const {
    FoldedName folded;
    if (!name || !foldAscii(name, &folded) || folded.length == 0) return false;
    const size_t mask = byName_.size() - 1;
    for (size_t i = folded.hash & mask; !byName_[i].folded.empty(); i = (i + 1) & mask) {
        if (sameName(byName_[i].folded, folded)) {
            *id = byName_[i].id;
            return true;
        }
    }
    return false;
}

}  // namespace vantry::com
