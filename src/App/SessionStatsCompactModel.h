#pragma once

#include <QObject>
#include <QString>

namespace kv {

// The session card's derived figures: the next size step of the ring
// (100 MB, 500 MB, 1 GB, 5 GB, 10 GB by bytes freed), the ring's progress
// toward it and the tooltip text. QML singleton "SessionCard".
class SessionStatsCompactModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE static double nextMilestone(double bytesFreed);
    // bytesFreed / nextMilestone, capped at 1.
    Q_INVOKABLE static double progress(double bytesFreed);
    // "Session: <freed> freed • <n> items processed".
    Q_INVOKABLE static QString tooltip(double bytesFreed, double items);
};

} // namespace kv
