#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "automation/TextConversion.h"
#include "automation/Variant.h"
#include "hostlink/HostBuffers.h"

namespace vantry {
namespace {

TEST(DoubleText, FollowsTheAutomationConversion) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0"}, {-0.0, "0"}, {1.5, "1.5"}, {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"}, {1e14, "100000000000000"}, {1e15, "1E+15"},
        {1234567890123456.0, "1.23456789012346E+15"}, {1e-4, "0.0001"}, {1e-5, "1E-05"},
        {1.5e-5, "1.5E-05"}, {1.25e-10, "1.25E-10"}, {1e308, "1E+308"},
        {5e-324, "4.94065645841247E-324"}, {99999999999999.9, "99999999999999.9"},
        {-2.5, "-2.5"}, {123456789012345.0, "123456789012345"}, {999999999999999.5, "1E+15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(doubleToTextPortable(c.value), ascii(c.text));
    }
}

TEST(Variant, TextConversion) {
    EXPECT_EQ(Variant().toText(), u"");
    EXPECT_EQ(Variant(int16_t(-42)).toText(), u"-42");
    EXPECT_EQ(Variant(int32_t(70000)).toText(), u"70000");
    EXPECT_EQ(Variant(BStr(u"abc\0d", 5)).toText(), BStr(u"abc\0d", 5));
    EXPECT_EQ(Variant(true).toText(), u"True");
    EXPECT_EQ(Variant::currency(12345000).toText(), u"1234.5");
    EXPECT_EQ(Variant::date(46013.0).toText(), u"12/22/2025");
    EXPECT_EQ(Variant::date(0.5).toText(), u"12:00:00 PM");
    try {
        Variant::null().toText();
        FAIL() << "null has no text";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.code(), hresult::TypeMismatch);
    }
}

TEST(Variant, KeepsItsSubtype) {
    EXPECT_EQ(Variant(int16_t(0)).type(), VarType::I2);
    EXPECT_EQ(Variant(int32_t(0)).type(), VarType::I4);
    EXPECT_EQ(Variant::null().type(), VarType::Null);
    EXPECT_EQ(Variant(u"x").type(), VarType::String);
    EXPECT_NE(Variant(int16_t(3)), Variant(int32_t(3)));
    EXPECT_THROW(Variant(int16_t(3)).asI4(), AutomationError);
}

TEST(CodePage, Windows1252RoundTripsEveryByte) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    BStr wide = fromWindows1252(bytes.data(), bytes.size());
    EXPECT_EQ(wide[0x80], u'\u20AC');
    EXPECT_EQ(wide[0xE9], u'\u00E9');
    EXPECT_EQ(toWindows1252(wide), bytes);
    EXPECT_EQ(toWindows1252(u"\u4E2D!"), "?!");
}

TEST(HostBuffers, CutFollowsTheLibraryLength) {
    HostBuffer<10> buffer;
    buffer.preset(u"abc", ' ');
    EXPECT_EQ(buffer.cut(0), u"");
    EXPECT_EQ(buffer.cut(2), u"ab");
    EXPECT_EQ(buffer.cut(10), u"abc       ");
    EXPECT_EQ(buffer.cut(11), u"abc       ");  // above the size: the whole buffer
    EXPECT_EQ(buffer.cut(32767), u"abc       ");
    try {
        buffer.cut(-1);
        FAIL();
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.code(), hresult::InvalidArg);
    }
}

TEST(HostBuffers, HostTextKeepsLengthAndWhatTheLibraryLeft) {
    HostText text(u"tag.pv");
    EXPECT_EQ(text.length(), 6);
    EXPECT_EQ(text.data()[6], '\0');
    text.data()[0] = 'T';
    EXPECT_EQ(text.text(), u"Tag.pv");
    EXPECT_EQ(shortLength(70000), 32767);
}

}  // namespace
}  // namespace vantry
