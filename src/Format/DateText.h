#pragma once

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QString>

// Dates and times as the screens write them, in the user's locale. One place
// for every date text, so two screens that use the same style agree.
namespace kv {

// The locale of texts written for the user (dates, the order of names): the
// user's, or US English when the system names none (the C or POSIX locale).
QLocale userLocale();

} // namespace kv

namespace kv::DateText {

enum class DateStyle {
    Long,      // "December 12, 2026": the platform's date style
    Medium,    // "Dec 12, 2026": abbreviated month
    Short,     // "12/12/26"
    Numeric,   // "12/12/2026"
};

enum class TimeStyle {
    None,
    Short,      // "3:04 PM"
    Standard,   // "3:04:05 PM": with seconds, no time zone
};

// The format patterns behind the styles, for `locale`.
QString dateFormat(DateStyle style, const QLocale& locale = userLocale());
QString timeFormat(TimeStyle style, const QLocale& locale = userLocale());

// `when` in local time, in the style; empty for an invalid date.
QString date(const QDateTime& when, DateStyle style, const QLocale& locale = userLocale());
QString time(const QTime& when, TimeStyle style, const QLocale& locale = userLocale());
// Date and time together ("Dec 12, 2026 at 3:04 PM").
QString dateTime(const QDateTime& when, DateStyle dateStyle, TimeStyle timeStyle,
                 const QLocale& locale = userLocale());
// A fixed pattern such as "MMM d, yyyy", with the locale's month names.
QString pattern(const QDateTime& when, const QString& pattern, const QLocale& locale = userLocale());

// How long ago `when` was, or how far off it is, against `now`, in the
// largest calendar unit that fits, units written out: "3 days ago",
// "1 month ago", "in 2 hours", "in 0 seconds".
QString relative(const QDateTime& when, const QDateTime& now);

} // namespace kv::DateText

namespace kv {

// The helper above for QML, as the singleton "DateText":
// DateText.date(when, DateText.Long).
class DateTextQml : public QObject {
    Q_OBJECT
public:
    enum Style { Long, Medium, Short, Numeric };
    Q_ENUM(Style)
    enum Time { NoTime, ShortTime, StandardTime };
    Q_ENUM(Time)
    using QObject::QObject;

    Q_INVOKABLE QString date(const QDateTime& when, int style) const;
    Q_INVOKABLE QString dateTime(const QDateTime& when, int style, int time) const;
    Q_INVOKABLE QString time(const QDateTime& when, int time) const;
    Q_INVOKABLE QString pattern(const QDateTime& when, const QString& pattern) const;
};

} // namespace kv
