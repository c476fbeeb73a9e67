#pragma once

#include "Performance/SMCService.h"
#include "Performance/Hwmon.h"

#include <QHash>

namespace kv {

// The sensor controller's keys served from this machine's hardware monitors:
// CPU sensors answer TC0P, TC0D …, graphics TG0P …, drives Ts0P …, the board
// TA0P …; temperatures as "flt ", fan speeds as "fpe2" (FnAc, FnMn, FnMx,
// FnTg) and the fan count as a one-byte integer (FNum). Writing FnTg puts a
// fan in manual mode at that speed (0: back to automatic), through the
// hwmon pwm files, where they are writable.
class HwmonSmcTransport : public SmcTransport {
public:
    explicit HwmonSmcTransport(QString hwmonRoot = QStringLiteral("/sys/class/hwmon"),
                               QString thermalRoot = QStringLiteral("/sys/class/thermal"),
                               QString recordPath = {});

    bool find() override;
    bool open() override;
    int call(uint32_t selector, const SmcRecord& in, SmcRecord& out) override;
    std::optional<QString> fanControlRefusal(int index) const override;
    std::optional<int> thermalState() const override;

private:
    struct Key {
        enum Kind { temperature, fanCount, fanActual, fanMin, fanMax, fanTarget } kind;
        int index = 0;   // sensor or fan index
    };
    std::optional<double> valueOf(const Key& k) const;
    double fanMax(int fan) const;
    QString recordPath() const;

    QString m_hwmonRoot, m_thermalRoot, m_recordPath;
    Hwmon::Inventory m_inventory;
    QHash<uint32_t, Key> m_keys;
};

} // namespace kv
