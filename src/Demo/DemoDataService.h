#pragma once

#include "Demo/DemoMode.h"
#include "Demo/DemoProfile.h"

#include <QObject>
#include <QReadWriteLock>

namespace kv {

// The process-wide holder of demo data: the active persona's profile and the
// demo gate that every service asks before reading the real disk.
class DemoDataService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDemoMode READ isDemoModeProperty NOTIFY demoStateChanged)
    Q_PROPERTY(bool badgeVisible READ badgeVisible NOTIFY demoStateChanged)
    Q_PROPERTY(bool marketingMode READ marketingMode WRITE setMarketingMode NOTIFY demoStateChanged)
public:
    static DemoDataService& shared();

    // The gate: the marketing flag, else the switch on "silicon" or "intel".
    // Evaluated afresh on every call; safe from any thread.
    static bool isDemoMode();
    // The parsed switch; off for any text that is not a known raw value.
    static DemoModeType demoModeType();

    // A copy of the active persona's profile (safe from any thread).
    DemoProfile profile() const;
    void setProfile(DemoProfile profile);

    bool isDemoModeProperty() const { return isDemoMode(); }
    bool badgeVisible() const { return DemoBadge::isVisible(); }
    bool marketingMode() const { return DemoBadge::isMarketingMode(); }
    void setMarketingMode(bool on) { DemoBadge::setMarketingMode(on); }

    // Writes the switch and posts demoModeChanged, as the settings picker does.
    Q_INVOKABLE void setDemoModeType(const QString& raw);

signals:
    void marketingModeChanged();
    void demoStateChanged();

private:
    DemoDataService();
    mutable QReadWriteLock m_lock;
    DemoProfile m_profile;
};

} // namespace kv
