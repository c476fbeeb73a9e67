/*
 * Builds date and time texts from the locale's own formats, altered where a style needs it, and
 * phrases the distance between two moments in English. dateFormat() and timeFormat() yield format
 * strings, which date() and time() apply and dateTime() joins. DateTextQml maps plain ints onto
 * the styles and calls the same functions. date() and dateTime() convert to local time themselves,
 * while time() takes the clock time as given.
 */
#include "Format/DateText.h"

#include <QRegularExpression>

namespace kv {

QLocale userLocale()
{
    // The default locale is the application's, or the system's if none was set; the C locale is
    // replaced by US English.
    const QLocale locale;
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace kv

namespace kv::DateText {

QString dateFormat(DateStyle style, const QLocale& locale)
{
    switch (style) {
    case DateStyle::Long:
    case DateStyle::Medium: {
        // The locale's long date without its weekday: "dddd, MMMM d, yyyy"
        // becomes "MMMM d, yyyy", "dddd d. MMMM yyyy" becomes "d. MMMM yyyy".
        QString f = locale.dateFormat(QLocale::LongFormat);
        // Just runs of three or four d's go, so the day number, "d" or "dd", stays.
        f.remove(QRegularExpression(QStringLiteral("d{3,4}[,.]?\\s*")));
        // A weekday at the end leaves its separator behind: "yyyy. MMMM d., dddd" is now "yyyy.
        // MMMM d., " and loses the last comma and blank here.
        f.remove(QRegularExpression(QStringLiteral("[,\\s]+$")));
        f = f.trimmed();
        if (f.isEmpty())
            f = QStringLiteral("MMMM d, yyyy");
        // "MMMM d, yyyy" becomes "MMM d, yyyy", the abbreviated month name.
        if (style == DateStyle::Medium && !f.contains(QLatin1String("MMMMM")))
            f.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
        return f;
    }
    case DateStyle::Short:
        return locale.dateFormat(QLocale::ShortFormat);
    case DateStyle::Numeric: {
        QString f = locale.dateFormat(QLocale::ShortFormat);
        // "M/d/yy" becomes "M/d/yyyy". Without the test, a year that already has four letters
        // would be doubled to eight.
        if (!f.contains(QLatin1String("yyyy")))
            f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        return f;
    }
    }
    return {};
}

QString timeFormat(TimeStyle style, const QLocale& locale)
{
    switch (style) {
    case TimeStyle::None:
        return {};
    case TimeStyle::Short:
        return locale.timeFormat(QLocale::ShortFormat);
    case TimeStyle::Standard: {
        // The long format carries the time zone; the clock time alone is wanted.
        QString f = locale.timeFormat(QLocale::LongFormat);
        // Takes the blanks around the zone along, so "h:mm:ss AP t" ends as "h:mm:ss AP".
        f.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
        f = f.trimmed();
        return f.isEmpty() ? QStringLiteral("HH:mm:ss") : f;
    }
    }
    return {};
}

QString date(const QDateTime& when, DateStyle style, const QLocale& locale)
{
    if (!when.isValid())
        return {};
    return locale.toString(when.toLocalTime().date(), dateFormat(style, locale));
}

QString time(const QTime& when, TimeStyle style, const QLocale& locale)
{
    if (!when.isValid() || style == TimeStyle::None)
        return {};
    return locale.toString(when, timeFormat(style, locale));
}

QString dateTime(const QDateTime& when, DateStyle dateStyle, TimeStyle timeStyle, const QLocale& locale)
{
    // An invalid moment gives an empty day, which is returned alone, without separator or time.
    const QString day = date(when, dateStyle, locale);
    if (day.isEmpty() || timeStyle == TimeStyle::None)
        return day;
    const QString separator =
        locale.language() == QLocale::English ? QStringLiteral(" at ") : QStringLiteral(", ");
    return day + separator + time(when.toLocalTime().time(), timeStyle, locale);
}

QString pattern(const QDateTime& when, const QString& pattern, const QLocale& locale)
{
    if (!when.isValid())
        return {};
    return locale.toString(when.toLocalTime(), pattern);
}

QString relative(const QDateTime& when, const QDateTime& now)
{
    // Ordering the two moments first keeps the differences below from being negative; past only
    // picks the wording. Equal moments count as not past and read "in 0 seconds".
    const bool past = when < now;
    const QDateTime from = past ? when : now;
    const QDateTime to = past ? now : when;
    auto phrase = [past](qint64 n, const char* unit) {
        const QString text = QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(unit) +
                             (n == 1 ? QString() : QStringLiteral("s"));
        return past ? text + QStringLiteral(" ago") : QStringLiteral("in ") + text;
    };
    int years = 0;
    while (from.addYears(years + 1) <= to)
        ++years;
    if (years > 0)
        return phrase(years, "year");
    int months = 0;
    // Each try counts from the start date instead of stepping from the last result, so a short
    // month doesn't shift the day. From 31 January to 30 March, one month lands at the end of
    // February and fits, two land on 31 March and don't, so the result is 1.
    while (from.addMonths(months + 1) <= to)
        ++months;
    if (months > 0)
        return phrase(months, "month");
    // The largest unit that fits is used and the remainder dropped: 13 days are 1,123,200 seconds,
    // and dividing by 604,800 gives 1 week.
    const qint64 secs = from.secsTo(to);
    if (secs >= 7 * 86400)
        return phrase(secs / (7 * 86400), "week");
    if (secs >= 86400)
        return phrase(secs / 86400, "day");
    if (secs >= 3600)
        return phrase(secs / 3600, "hour");
    if (secs >= 60)
        return phrase(secs / 60, "minute");
    return phrase(secs, "second");
}

} // namespace kv::DateText

namespace kv {

namespace {
// An int that matches none of the three cases is treated as Long.
DateText::DateStyle dateStyleOf(int style)
{
    switch (style) {
    case DateTextQml::Medium: return DateText::DateStyle::Medium;
    case DateTextQml::Short: return DateText::DateStyle::Short;
    case DateTextQml::Numeric: return DateText::DateStyle::Numeric;
    default: return DateText::DateStyle::Long;
    }
}
// An int that matches neither case means None: dateTime() then gives the day alone and time() an
// empty text.
DateText::TimeStyle timeStyleOf(int time)
{
    switch (time) {
    case DateTextQml::ShortTime: return DateText::TimeStyle::Short;
    case DateTextQml::StandardTime: return DateText::TimeStyle::Standard;
    default: return DateText::TimeStyle::None;
    }
}
} // namespace

QString DateTextQml::date(const QDateTime& when, int style) const { return DateText::date(when, dateStyleOf(style)); }

QString DateTextQml::dateTime(const QDateTime& when, int style, int time) const
{
    return DateText::dateTime(when, dateStyleOf(style), timeStyleOf(time));
}

QString DateTextQml::time(const QDateTime& when, int time) const
{
    return DateText::time(when.toLocalTime().time(), timeStyleOf(time));
}

QString DateTextQml::pattern(const QDateTime& when, const QString& pattern) const
{
    return DateText::pattern(when, pattern);
}

} // namespace kv
