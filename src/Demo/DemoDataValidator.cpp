/*
 * Measures a persona's profile against fixed thresholds and turns each result into a line of text.
 * The checklist method only builds the lines, and validate prints them in order, so the findings
 * can be read without console output. Nothing is written back to the profile, and a failed check
 * does not stop the ones after it.
 */
#include "Demo/DemoDataValidator.h"

#include "Platform/Console.h"
#include "Platform/Paths.h"

namespace kv {

QStringList DemoDataValidator::checklist(const DemoProfile& p, DemoPersona persona) const
{
    QStringList lines;
    lines << QStringLiteral("\n🔍 --- DEMO DATA VALIDATION CHECKLIST (%1) ---").arg(rawValue(persona));

    qint64 cleanupSum = 0;
    for (const DemoFile& f : p.cleanupCandidates)
        cleanupSum += f.size;
    // Sizes are summed in bytes and shown in decimal gigabytes, so 12,340,000,000 bytes prints as
    // 12.34 GB. Only an empty or zero sum gets the cross.
    lines << QString::asprintf("%s Quick Clean Sum: %.2f GB (Target: Matches Dashboard)",
                               cleanupSum > 0 ? "✅" : "❌", double(cleanupSum) / 1e9);

    const qsizetype links = p.activeTetherfolds.size();
    lines << QStringLiteral("%1 Tetherfold Items: %2 (Target: 5)").arg(links == 5 ? QStringLiteral("✅") : QStringLiteral("❌")).arg(links);

    qint64 wasted = 0;
    for (const DemoDuplicateGroup& g : p.duplications)
        wasted += g.totalWasted;
    const double wastedGB = double(wasted) / 1e9;
    // The tick starts a little under the stated target: 7.2 GB passes, while 6.9 GB gets the
    // warning sign.
    lines << QString::asprintf("%s Duplicates Reclaimable: %.2f GB (Target: ~8 GB)", wastedGB >= 7.0 ? "✅" : "⚠️",
                               wastedGB);

    const qsizetype apps = p.installedApps.size();
    lines << QStringLiteral("%1 Installed Apps: %2 (Target: 8-12)").arg(apps >= 8 ? QStringLiteral("✅") : QStringLiteral("⚠️")).arg(apps);

    const qsizetype found = p.farsiftItems.size();
    lines << QStringLiteral("%1 Farsift Items: %2 (Target: >0)").arg(found > 0 ? QStringLiteral("✅") : QStringLiteral("⚠️")).arg(found);
    // The per-item check runs only when there are items, as an empty list would otherwise report
    // that all of them are valid.
    if (found > 0) {
        qsizetype missing = 0;
        for (const DemoFarsiftItem& i : p.farsiftItems)
            if (i.name.isEmpty() || i.path.isEmpty())
                ++missing;
        lines << (missing > 0 ? QStringLiteral("   ❌ Found %1 items with missing name or path").arg(missing)
                              : QStringLiteral("   ✅ All items have valid name and path"));
    }

    // An empty home must be ruled out first, because every string contains the empty string and
    // each path would then be flagged.
    const QString home = Paths::home();
    QStringList realPaths;
    for (const DemoFile& f : p.rootFileSystem)
        if (!home.isEmpty() && f.path.contains(home))
            realPaths << f.path;
    // The first path is read only in the branch where the list has entries. It is also filled in
    // last, so a percent sign in it is not taken for a placeholder.
    lines << (realPaths.isEmpty()
                  ? QStringLiteral("✅ Canonical Paths: No real user paths detected.")
                  : QStringLiteral("❌ Canonical Paths: Found %1 items with real user path (e.g. %2)")
                        .arg(realPaths.size())
                        .arg(realPaths.first()));

    const double percent = double(p.internalDrive.usedSpace) / double(p.internalDrive.totalSpace) * 100.0;
    lines << QString::asprintf("ℹ️ Usage Percent: %.1f%% (Internal Drive)", percent);
    lines << QString(50, QLatin1Char('-')) + QLatin1Char('\n');
    return lines;
}

void DemoDataValidator::validate(const DemoProfile& profile, DemoPersona persona) const
{
    for (const QString& line : checklist(profile, persona))
        Console::line(line);
}

} // namespace kv
