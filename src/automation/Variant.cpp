/*
 * Builds variants, reads them back by type, compares them and turns them into text. The type tag
 * decides which field holds the value: int_ for integers, Booleans, currency and error codes,
 * real_ for R4, R8 and dates, text_ for strings. The factories set the tag together with its
 * field, and the accessors check the tag before they read, converting nothing between types. A
 * platform value brings its own type number, so toText and the comparison look at platform_ before
 * they switch on the tag.
 */
#include "automation/Variant.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "automation/TextConversion.h"

namespace vantry {
namespace {

AutomationError typeMismatch() {
    return AutomationError(hresult::TypeMismatch, ascii("Type mismatch"));
}

BStr currencyText(int64_t scaled) {
    bool negative = scaled < 0;
    // Negated as unsigned: the lowest int64_t has no positive counterpart, and negating it as
    // signed would overflow.
    uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
    std::string text = std::to_string(magnitude / 10000);
    // The added 10000 keeps leading zeros: 10050 leaves 50, which becomes "10050", then "0050",
    // then "005", so the text is "1.005".
    std::string fraction = std::to_string(10000 + magnitude % 10000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return ascii((negative ? "-" : "") + text);
}

}  // namespace

Variant Variant::null() {
    Variant v;
    v.type_ = VarType::Null;
    return v;
}

Variant Variant::r4(float value) {
    Variant v;
    v.type_ = VarType::R4;
    v.real_ = value;
    return v;
}

Variant Variant::currency(int64_t scaledBy10000) {
    Variant v;
    v.type_ = VarType::Currency;
    v.int_ = scaledBy10000;
    return v;
}

Variant Variant::date(double oleDate) {
    Variant v;
    v.type_ = VarType::Date;
    v.real_ = oleDate;
    return v;
}

Variant Variant::error(int32_t scode) {
    Variant v;
    v.type_ = VarType::Error;
    v.int_ = scode;
    return v;
}

Variant Variant::platform(std::shared_ptr<const PlatformValue> value) {
    // A null pointer becomes Empty, so a variant with a platform type number from here has a value
    // behind it.
    if (!value) return Variant();
    Variant v;
    // The type is read before the move below empties the pointer.
    v.type_ = static_cast<VarType>(value->type());
    v.platform_ = std::move(value);
    return v;
}

int16_t Variant::asI2() const {
    if (type_ != VarType::I2) throw typeMismatch();
    return static_cast<int16_t>(int_);
}

int32_t Variant::asI4() const {
    if (type_ != VarType::I4) throw typeMismatch();
    return static_cast<int32_t>(int_);
}

double Variant::asR8() const {
    if (type_ != VarType::R8 && type_ != VarType::R4 && type_ != VarType::Date)
        throw typeMismatch();
    return real_;
}

float Variant::asR4() const {
    if (type_ != VarType::R4) throw typeMismatch();
    return static_cast<float>(real_);
}

int64_t Variant::asCurrency() const {
    if (type_ != VarType::Currency) throw typeMismatch();
    return int_;
}

int32_t Variant::asError() const {
    if (type_ != VarType::Error) throw typeMismatch();
    return static_cast<int32_t>(int_);
}

bool Variant::asBool() const {
    if (type_ != VarType::Bool) throw typeMismatch();
    return int_ != 0;
}

const BStr& Variant::asString() const {
    if (type_ != VarType::String) throw typeMismatch();
    return text_;
}

BStr Variant::toText() const {
    if (platform_) return platform_->text();
    switch (type_) {
        case VarType::Empty: return BStr();
        case VarType::I2:
        case VarType::I4: return decimal(int_);
        case VarType::R8: return doubleToText(real_);
        case VarType::R4: {
            // %G would print "-0" for a negative zero and the C library's own words for infinity
            // and NaN.
            if (!std::isfinite(real_) || real_ == 0) return doubleToTextPortable(real_);
            // Seven digits hide the widening to double: 0.1f is held as 0.10000000149 and prints
            // as "0.1".
            char text[32];
            std::snprintf(text, sizeof text, "%.7G", real_);
            return ascii(text);
        }
        case VarType::Currency: return currencyText(int_);
        case VarType::Date: return dateToText(real_);
        case VarType::String: return text_;
        case VarType::Bool: return ascii(int_ ? "True" : "False");
        case VarType::Null:
        case VarType::Error: break;
    }
    throw typeMismatch();
}

bool Variant::operator==(const Variant& other) const {
    if (type_ != other.type_) return false;
    // A platform value never equals a modelled one, even under the same type number.
    if (platform_ || other.platform_)
        return platform_ && other.platform_ && platform_->equals(*other.platform_);
    switch (type_) {
        case VarType::R8:
        case VarType::R4:
        // The same bits: a value and its copy compare equal, NaN included, and 0 and -0 not.
        case VarType::Date:
            // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
            return std::memcmp(&real_, &other.real_, sizeof real_) == 0;
        case VarType::String: return text_ == other.text_;
        // Empty and Null leave int_ at 0, so two of either compare equal.
        default: return int_ == other.int_;
    }
}

}  // namespace vantry
