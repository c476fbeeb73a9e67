/*
 * Checks date and time text for explicit locales, the conversion to the local day, empty dates and
 * relative wording. Locales and the reference time are passed in where possible, so most results
 * do not depend on the machine.
 */
#include "Format/DateText.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

namespace {

using namespace kv::DateText;

TEST(DateText, StylesPerLocale)
{
    const QDateTime when(QDate(2026, 12, 12), QTime(15, 4, 5));
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale gb(QLocale::English, QLocale::UnitedKingdom);
    const struct { QLocale locale; DateStyle style; const char* text; } cases[] = {
        {us, DateStyle::Long, "December 12, 2026"},   {us, DateStyle::Medium, "Dec 12, 2026"},
        {us, DateStyle::Short, "12/12/26"},           {us, DateStyle::Numeric, "12/12/2026"},
        {gb, DateStyle::Long, "12 December 2026"},    {de, DateStyle::Long, "12. Dezember 2026"},
        {de, DateStyle::Numeric, "12.12.2026"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(date(when, c.style, c.locale), QString::fromUtf8(c.text)) << c.text;
    EXPECT_EQ(time(when.time(), TimeStyle::Short, us), "3:04 PM");
    EXPECT_EQ(time(when.time(), TimeStyle::Standard, us), "3:04:05 PM");
    EXPECT_EQ(dateTime(when, DateStyle::Medium, TimeStyle::Short, us), "Dec 12, 2026 at 3:04 PM");
    EXPECT_EQ(pattern(when, "MMM d, yyyy", us), "Dec 12, 2026");
}

TEST(DateText, LocalDayAndMissingDates)
{
    // An instant is written as the calendar day where the user is.
    const QByteArray tz = qgetenv("TZ");
    // The time zone belongs to the whole process, so the old value is saved first and put back
    // below. A null value means it was not set at all, which is restored by unsetting it.
    qputenv("TZ", "America/New_York");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // 02:00 UTC is 21:00 on the previous evening in New York, so both the day and the year change.
    EXPECT_EQ(date(QDateTime(QDate(2026, 1, 1), QTime(2, 0), Qt::UTC), DateStyle::Long, us), "December 31, 2025");
    tz.isNull() ? qunsetenv("TZ") : qputenv("TZ", tz);
    EXPECT_EQ(date(QDateTime(), DateStyle::Long), QString());
    EXPECT_EQ(dateTime(QDateTime(), DateStyle::Long, TimeStyle::Short), QString());
    // Without a named locale (C/POSIX) dates read as in US English.
    if (QLocale().language() == QLocale::C)
        EXPECT_EQ(kv::userLocale(), QLocale(QLocale::English, QLocale::UnitedStates));
}

// Units are cut off, not rounded: 150 seconds is 2 minutes, 13 days is 1 week and 25 months is 2
// years. A difference of zero is worded as the future.
TEST(DateText, RelativeInTheLargestUnitThatFits)
{
    const QDateTime now(QDate(2024, 5, 20), QTime(12, 0));
    struct Case {
        QDateTime when;
        const char* text;
    };
    const Case cases[] = {
        {now, "in 0 seconds"},
        {now.addSecs(-1), "1 second ago"},
        {now.addSecs(-150), "2 minutes ago"},
        {now.addSecs(-3 * 3600), "3 hours ago"},
        {now.addDays(-1), "1 day ago"},
        {now.addDays(-13), "1 week ago"},
        {now.addDays(-40), "1 month ago"},
        {now.addMonths(-6), "6 months ago"},
        {now.addMonths(-25), "2 years ago"},
        {now.addDays(3), "in 3 days"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::DateText::relative(c.when, now), c.text) << c.text;
}

} // namespace
