// Dates as the platform's automation conversion shows them with the English regional
// settings: "12/22/2025 2:45:08 PM", the date alone when the value has no time of day, the
// time alone on day 0. A date counts days from 12/30/1899; its time of day is the magnitude
// of the fraction, before that day too (-1.25 is 12/29/1899 6:00:00 AM).
#include <cmath>
#include <cstdio>

#include "automation/AutomationError.h"
#include "automation/TextConversion.h"

namespace vantry {
namespace {

constexpr double kFirstDay = -657434;  // 1/1/100
constexpr double kLastDay = 2958465;   // 12/31/9999

struct TimeOfDay {
    int hour = 0, minute = 0, second = 0;
    bool nextDay = false;  // rounding reached midnight: the platform moves to the next day
};

// The platform's arithmetic, step by step, so that values near a half second round as its
// own do: a hair added against truncation, hours, minutes and seconds taken off in turn,
// and what is left of a second beyond a half rounding up.
TimeOfDay timeOfDay(double fraction) {
    double t = fraction + 1e-11;
    if (t >= 1.0) t -= 1e-11;
    TimeOfDay time;
    t *= 24.0;
    time.hour = static_cast<int>(t);
    t = (t - time.hour) * 60.0;
    time.minute = static_cast<int>(t);
    t = (t - time.minute) * 60.0;
    time.second = static_cast<int>(t);
    if (t - time.second > 0.5 && ++time.second == 60) {
        time.second = 0;
        if (++time.minute == 60) {
            time.minute = 0;
            if (++time.hour == 24) {
                time.hour = 0;
                time.nextDay = true;
            }
        }
    }
    return time;
}

struct CivilDate {
    int64_t year, month, day;
};

// Days from 12/30/1899 to a date of the proleptic Gregorian calendar.
CivilDate civilDate(int64_t days) {
    int64_t z = days - 25569 + 719468;  // days from 3/1/0000
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    CivilDate date;
    date.day = doy - (153 * mp + 2) / 5 + 1;
    date.month = mp < 10 ? mp + 3 : mp - 9;
    date.year = yoe + era * 400 + (date.month <= 2 ? 1 : 0);
    return date;
}

// The day that rounding to midnight moves to: the next one, except that the platform takes
// November 30 on to January 1 of the next year (seen in Wine's conversion on every year).
CivilDate nextDay(int64_t days) {
    CivilDate date = civilDate(days);
    if (date.month == 11 && date.day == 30) return CivilDate{date.year + 1, 1, 1};
    return civilDate(days + 1);
}

}  // namespace

bool dateHasText(double oleDate) {
    return oleDate > kFirstDay - 1 && oleDate < kLastDay + 1;  // false for NaN too
}

BStr dateToTextPortable(double oleDate) {
    if (!dateHasText(oleDate)) throw AutomationError(hresult::TypeMismatch, ascii("Type mismatch"));
    const double whole = std::trunc(oleDate);
    const double partial = oleDate - whole;
    const bool timeOnly = whole == 0;
    const bool dateOnly = !timeOnly && partial > -1e-12 && partial < 1e-12;
    const TimeOfDay time = timeOfDay(std::fabs(partial));

    char text[64] = "";
    int used = 0;
    if (!timeOnly) {
        const auto days = static_cast<int64_t>(whole);
        const CivilDate date = time.nextDay ? nextDay(days) : civilDate(days);
        used =
            std::snprintf(text, sizeof text, "%lld/%lld/%lld", static_cast<long long>(date.month),
                          static_cast<long long>(date.day), static_cast<long long>(date.year));
    }
    if (!dateOnly) {
        int hour12 = time.hour % 12 == 0 ? 12 : time.hour % 12;
        std::snprintf(text + used, sizeof text - static_cast<size_t>(used), "%s%d:%02d:%02d %s",
                      used ? " " : "", hour12, time.minute, time.second,
                      time.hour < 12 ? "AM" : "PM");
    }
    return ascii(text);
}

}  // namespace vantry
