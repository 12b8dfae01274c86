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
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
    std::string text = std::to_string(magnitude / 10000);
    std::string fraction = std::to_string(10000 + magnitude % 10000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return ascii((negative ? "-" : "") + text);
}

// Dates as the English regional settings show them: "12/22/2026 2:45:08 PM", the date
// alone at midnight, the time alone on day 0.
BStr dateText(double oleDate) {
    double wholeDays = std::trunc(oleDate);
    double fraction = std::fabs(oleDate - wholeDays);
    auto seconds = static_cast<int64_t>(std::llround(fraction * 86400.0));
    if (seconds >= 86400) {
        seconds -= 86400;
        wholeDays += oleDate < 0 ? -1 : 1;
    }
    // Days since 1899-12-30 to a civil date (proleptic Gregorian).
    int64_t z = static_cast<int64_t>(wholeDays) - 25569 + 719468;  // to days since 0000-03-01
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t year = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t day = doy - (153 * mp + 2) / 5 + 1;
    int64_t month = mp < 10 ? mp + 3 : mp - 9;
    if (month <= 2) ++year;

    char text[64] = "";
    int used = 0;
    if (wholeDays != 0)
        used = std::snprintf(text, sizeof text, "%lld/%lld/%lld", (long long)month, (long long)day,
                             (long long)year);
    if (seconds != 0 || wholeDays == 0) {
        int hour = static_cast<int>(seconds / 3600);
        int hour12 = hour % 12 == 0 ? 12 : hour % 12;
        std::snprintf(text + used, sizeof text - used, "%s%d:%02d:%02d %s", used ? " " : "", hour12,
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60),
                      hour < 12 ? "AM" : "PM");
    }
    return ascii(text);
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

int16_t Variant::asI2() const {
    if (type_ != VarType::I2) throw typeMismatch();
    return static_cast<int16_t>(int_);
}

int32_t Variant::asI4() const {
    if (type_ != VarType::I4) throw typeMismatch();
    return static_cast<int32_t>(int_);
}

double Variant::asR8() const {
    if (type_ != VarType::R8 && type_ != VarType::R4 && type_ != VarType::Date) throw typeMismatch();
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
    switch (type_) {
        case VarType::Empty: return BStr();
        case VarType::I2:
        case VarType::I4: return decimal(int_);
        case VarType::R8: return doubleToText(real_);
        case VarType::R4: {
            if (!std::isfinite(real_) || real_ == 0) return doubleToTextPortable(real_);
            char text[32];
            std::snprintf(text, sizeof text, "%.7G", real_);
            return ascii(text);
        }
        case VarType::Currency: return currencyText(int_);
        case VarType::Date: return dateText(real_);
        case VarType::String: return text_;
        case VarType::Bool: return ascii(int_ ? "True" : "False");
        case VarType::Null:
        case VarType::Error: break;
    }
    throw typeMismatch();
}

bool Variant::operator==(const Variant& other) const {
    if (type_ != other.type_) return false;
    switch (type_) {
        case VarType::R8:
        case VarType::R4:
        case VarType::Date: return std::memcmp(&real_, &other.real_, sizeof real_) == 0;
        case VarType::String: return text_ == other.text_;
        default: return int_ == other.int_;
    }
}

}  // namespace vantry
