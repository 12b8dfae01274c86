/*
 * Checks the text conversions of doubles, dates, Variants and Windows-1252 bytes, and the fixed
 * buffers that carry text to the host library. The number and date tests run tables of values
 * against expected texts, with SCOPED_TRACE naming the row that fails. Dates go through both the
 * portable function and the Variant, so the two paths are held to the same texts. Conversions that
 * must fail are expected to raise AutomationError with a particular code. The tests share no state
 * and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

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
    // Rows sit on both sides of each switch of layout: 1e14 and 1e-4 are still fixed, 1e15 and
    // 1e-5 take the exponent form. The layout is settled after rounding to 15 significant digits,
    // so 999999999999999.5, which is below 1e15, still reads 1E+15. The same rounding turns 0.1 +
    // 0.2 into 0.3, and negative zero loses its sign.
    const Case cases[] = {
        {0.0, "0"}, {-0.0, "0"}, {1.5, "1.5"}, {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"}, {1e14, "100000000000000"}, {1e15, "1E+15"},
        {1234567890123456.0, "1.23456789012346E+15"}, {1e-4, "0.0001"}, {1e-5, "1E-05"},
        {1.5e-5, "1.5E-05"}, {1.25e-10, "1.25E-10"}, {1e308, "1E+308"},
        {5e-324, "4.94065645841247E-324"}, {99999999999999.9, "99999999999999.9"},
        {-2.5, "-2.5"}, {123456789012345.0, "123456789012345"}, {999999999999999.5, "1E+15"},
        // A half between two texts of 15 digits goes away from zero, even to an even digit.
        {100000000000000.5, "100000000000001"}, {-100000000000000.5, "-100000000000001"},
        {12345678901234.25, "12345678901234.3"},
        {1000000000000005.0, "1.00000000000001E+15"}, {1000000000000004.0, "1E+15"},
        {0.000123456789012345, "0.000123456789012345"}, {9.99999999999999e-5, "9.99999999999999E-05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(doubleToTextPortable(c.value), ascii(c.text));
    }
}

// Another decimal separator lays out a number in fixed notation again, with the negative sign
// of the settings; the exponent form keeps its point and minus.
TEST(DoubleText, TakesTheSymbolsOfTheSettingsInFixedNotationOnly) {
    struct Case {
        double value;
        const char16_t* decimal;
        const char16_t* negative;
        const char16_t* text;
    };
    // The point as separator leaves the text alone, so -1.5 keeps its plain minus although the
    // sign given is a tilde. With a comma the sign applies even where no separator shows, as in
    // ~100. A separator may be longer than one character or empty, which makes 0.5 read 05.
    const Case cases[] = {
        {1.5, u",", u"-", u"1,5"},           {-0.5, u",", u"~", u"~0,5"},
        {-100, u",", u"~", u"~100"},         {-1.5, u".", u"~", u"-1.5"},
        {1.5e-5, u",", u"~", u"1.5E-05"},    {-1e15, u",", u"~", u"-1E+15"},
        {123.25, u", ", u"-", u"123, 25"},   {0.5, u"", u"-", u"05"},
        {-0.0, u",", u"~", u"0"},            {-2.0 / 3, u"\u066B", u"\u2212", u"\u22120\u066B666666666666667"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        EXPECT_EQ(doubleToTextPortable(c.value, NumberSymbols{c.decimal, c.negative}), c.text);
    }
}

// Texts of the platform's own conversion (Wine's oleaut32, English settings), for both the
// portable rules and this platform's conversion.
TEST(DateText, FollowsTheAutomationConversion) {
    struct Case {
        double value;
        const char* text;
    };
    // Day 0 is 12/30/1899, and the fraction counts forward from midnight even for a negative
    // value: -1.25 is day -1 plus a quarter, 12/29/1899 6:00:00 AM. Day 0 shows only the time, and
    // a whole day only the date. That choice precedes the rounding: 0.9999999999 reaches midnight
    // but shows no date, while -1.9999999999 lands on day 0 and still shows it. For the rounding
    // itself, 0.999994 is 86399.48 seconds and stays 11:59:59 PM, while 0.999995 is 86399.57 and
    // rolls over.
    const Case cases[] = {
        {0, "12:00:00 AM"}, {0.5, "12:00:00 PM"}, {-0.5, "12:00:00 PM"}, {1, "12/31/1899"},
        {-1, "12/29/1899"}, {-1.25, "12/29/1899 6:00:00 AM"}, {-1.75, "12/29/1899 6:00:00 PM"},
        {2, "1/1/1900"}, {60, "2/28/1900"}, {61, "3/1/1900"}, {35065, "1/1/1996"},
        {36526.5, "1/1/2000 12:00:00 PM"}, {-36526.5, "12/28/1799 12:00:00 PM"},
        {46013, "12/22/2025"}, {0.041666666666666664, "1:00:00 AM"},
        // Near midnight: rounding to the next day moves the date forward, whatever the sign.
        {-1.9999999999, "12/30/1899 12:00:00 AM"}, {1.9999999999, "1/1/1900 12:00:00 AM"},
        {0.9999999999, "12:00:00 AM"}, {-0.9999999999, "12:00:00 AM"}, {0.999994, "11:59:59 PM"},
        {0.999995, "12:00:00 AM"}, {46013.99999421, "12/22/2025 11:59:59 PM"},
        {46013.999994213, "12/23/2025 12:00:00 AM"}, {46013.999999, "12/23/2025 12:00:00 AM"},
        {-30.9999999999, "1/1/1900 12:00:00 AM"}, {335.9999999999, "1/1/1901 12:00:00 AM"},
        {334.9999999999, "11/30/1900 12:00:00 AM"}, {-29.9999999999, "12/2/1899 12:00:00 AM"},
        // Half seconds round up; a time of day below a trillionth of a day is no time.
        {0.5 / 86400, "12:00:01 AM"}, {0.49 / 86400, "12:00:00 AM"}, {2.5 / 86400, "12:00:03 AM"},
        {1e-6, "12:00:00 AM"}, {1 + 5e-13, "12/31/1899"}, {1 + 2e-12, "12/31/1899 12:00:00 AM"},
        // The ends of the calendar.
        {-657434, "1/1/100"}, {-657434.999, "1/1/100 11:58:34 PM"},
        {-657434.99999999, "1/2/100 12:00:00 AM"}, {2958465, "12/31/9999"},
        {2958465.99999, "12/31/9999 11:59:59 PM"}, {2958465.999999999, "1/1/10000 12:00:00 AM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.text);
        EXPECT_EQ(dateToTextPortable(c.value), ascii(c.text));
        EXPECT_EQ(Variant::date(c.value).toText(), ascii(c.text));
    }
}

TEST(DateText, AValueOutsideTheCalendarHasNoText) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // -657435 and 2958466 are the first whole days beyond each end. The upper limit applies to the
    // value before rounding, since 2958465.999999999 in the table above still gets a text.
    for (double value : {nan, inf, -inf, 1e300, -1e300, -657435.0, 2958466.0, 3e6, -7e5}) {
        SCOPED_TRACE(value);
        for (auto convert : {&dateToTextPortable, &dateToText}) {
            try {
                convert(value);
                // Non-fatal, so the remaining values and the other converter are still tried.
                ADD_FAILURE() << "a text for a date outside the calendar";
            } catch (const AutomationError& e) {
                EXPECT_EQ(e.code(), hresult::TypeMismatch);
                EXPECT_EQ(e.description(), u"Type mismatch");
            }
        }
        EXPECT_THROW(Variant::date(value).toText(), AutomationError);
    }
}

TEST(Variant, TextConversion) {
    EXPECT_EQ(Variant().toText(), u"");
    EXPECT_EQ(Variant(int16_t(-42)).toText(), u"-42");
    EXPECT_EQ(Variant(int32_t(70000)).toText(), u"70000");
    // The explicit length keeps the embedded NUL and the d after it; read as a C string, the text
    // would end at abc.
    EXPECT_EQ(Variant(BStr(u"abc\0d", 5)).toText(), BStr(u"abc\0d", 5));
    EXPECT_EQ(Variant(true).toText(), u"True");
    // Currency is an integer scaled by 10000, so 12345000 stands for 1234.5.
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
    // Equality compares the subtype as well as the number, and asI4 refuses an I2 instead of
    // widening it.
    EXPECT_NE(Variant(int16_t(3)), Variant(int32_t(3)));
    EXPECT_THROW(Variant(int16_t(3)).asI4(), AutomationError);
}

TEST(CodePage, Windows1252RoundTripsEveryByte) {
    std::string bytes;
    // The counter is an int because an 8-bit one would wrap before reaching 256.
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    // The size is passed because the first byte is a NUL. Byte 0x80 shows the code page apart from
    // Latin-1, as it maps to the euro sign, while 0xE9 maps to the same number in both.
    BStr wide = fromWindows1252(bytes.data(), bytes.size());
    EXPECT_EQ(wide[0x80], u'\u20AC');
    EXPECT_EQ(wide[0xE9], u'\u00E9');
    EXPECT_EQ(toWindows1252(wide), bytes);
    // A character the code page lacks becomes one question mark, and the text after it is kept.
    EXPECT_EQ(toWindows1252(u"\u4E2D!"), "?!");
}

TEST(HostBuffers, CutFollowsTheLibraryLength) {
    HostBuffer<10> buffer;
    // The rest of the ten characters is filled with the given blank, which is why longer cuts
    // return trailing spaces.
    buffer.preset(u"abc", ' ');
    EXPECT_EQ(buffer.cut(0), u"");
    EXPECT_EQ(buffer.cut(2), u"ab");
    EXPECT_EQ(buffer.cut(10), u"abc       ");
    EXPECT_EQ(buffer.cut(11), u"abc       ");  // above the size: the whole buffer
    EXPECT_EQ(buffer.cut(32767), u"abc       ");
    try {
        // A negative length raises an error, unlike one that is too large, which is limited to the
        // buffer.
        buffer.cut(-1);
        FAIL();
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.code(), hresult::InvalidArg);
    }
}

TEST(HostBuffers, HostTextKeepsLengthAndWhatTheLibraryLeft) {
    auto slot = std::make_unique<HostText>();
    HostText& text = slot->put(u"tag.pv");
    EXPECT_EQ(text.length(), 6);
    EXPECT_EQ(text.data()[6], '\0');
    // The guard comes right after the NUL, for a short copy as for a full one.
    EXPECT_EQ(static_cast<void*>(text.data() + 7), static_cast<void*>(&text.guard()));
    // Stands in for the library writing into the buffer: text() must read the current contents,
    // not the string that was put.
    text.data()[0] = 'T';
    EXPECT_EQ(text.text(), u"Tag.pv");
    // The earlier reference stays valid, because put reuses the same storage.
    slot->put(u"tag.sp");
    EXPECT_EQ(text.text(), u"tag.sp");  // each copy starts afresh

    // The longest text a signed 16-bit length can count; its NUL is at index 32767, so the guard
    // follows at 32768.
    EXPECT_EQ(slot->put(BStr(32767, u'x')).length(), 32767);
    EXPECT_EQ(static_cast<void*>(text.data() + 32768), static_cast<void*>(&text.guard()));
    try {
        slot->put(BStr(32768, u'x'));  // more than a 16-bit length counts
        FAIL();
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.code(), hresult::InvalidArg);
    }
}

}  // namespace
}  // namespace vantry
