// The automation variant: a value class with the automation type numbering.
#pragma once

#include <cstdint>
#include <memory>

#include "automation/AutomationError.h"
#include "automation/BStr.h"
#include "automation/PlatformValue.h"

namespace vantry {

enum class VarType : uint16_t {
    Empty = 0,
    Null = 1,
    I2 = 2,
    I4 = 3,
    R4 = 4,
    R8 = 5,
    Currency = 6,
    Date = 7,
    String = 8,
    Error = 10,
    Bool = 11
};

class Variant {
public:
    Variant() = default;  // Empty
    Variant(int16_t value) : type_(VarType::I2), int_(value) {}
    Variant(int32_t value) : type_(VarType::I4), int_(value) {}
    Variant(double value) : type_(VarType::R8), real_(value) {}
    Variant(bool value) : type_(VarType::Bool), int_(value ? -1 : 0) {}
    Variant(BStr value) : type_(VarType::String), text_(std::move(value)) {}
    Variant(const char16_t* value) : type_(VarType::String), text_(value ? value : u"") {}

    static Variant null();
    static Variant r4(float value);
    static Variant currency(int64_t scaledBy10000);
    static Variant date(double oleDate);
    static Variant error(int32_t scode);
    // A value of a type not modelled here, held as the platform gave it; type() is then the
    // platform's type number, and toText() asks the platform value.
    static Variant platform(std::shared_ptr<const PlatformValue> value);

    VarType type() const { return type_; }
    // The platform value, or null for every modelled type.
    const PlatformValue* platformValue() const { return platform_.get(); }

    // Typed accessors: the stored value of that type; AutomationError (type mismatch) otherwise.
    int16_t asI2() const;
    int32_t asI4() const;
    double asR8() const;  // R8, R4 and Date
    float asR4() const;
    int64_t asCurrency() const;
    int32_t asError() const;
    bool asBool() const;
    const BStr& asString() const;

    // The text that scripts get from the platform's conversion: numbers in decimal, Empty
    // gives "", Null (and Error, and a date outside the calendar) has no text and raises the
    // type-mismatch error.
    BStr toText() const;

    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

private:
    VarType type_ = VarType::Empty;
    int64_t int_ = 0;
    double real_ = 0;
    BStr text_;
    std::shared_ptr<const PlatformValue> platform_;
};

}  // namespace vantry
