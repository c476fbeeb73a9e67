#pragma once

#include <QString>
#include <array>
#include <optional>

namespace kv {

// The demo switch stored under "demoModeTypeRaw".
enum class DemoModeType { off, silicon, intel };

inline constexpr std::array<DemoModeType, 3> allDemoModeTypes = {DemoModeType::off, DemoModeType::silicon,
                                                                 DemoModeType::intel};

QString rawValue(DemoModeType t);
// Exact, case-sensitive match of "off", "silicon" or "intel".
std::optional<DemoModeType> demoModeTypeFromRaw(const QString& raw);

// The "DEMO" capsule's process-wide marketing flag: while set, demo data is
// shown whatever the switch says, and the capsule is hidden. Never stored.
struct DemoBadge {
    static bool isMarketingMode();
    static void setMarketingMode(bool on);
    // Whether the capsule is drawn: flag clear and the switch on a demo case.
    static bool isVisible();
};

// The guard every destructive action asks first.
struct DemoSafe {
    // True on real data. On demo data prints the refusal line, posts
    // demoActionBlocked with the action name and returns false.
    static bool allowDestructiveAction(const QString& action);
};

} // namespace kv
