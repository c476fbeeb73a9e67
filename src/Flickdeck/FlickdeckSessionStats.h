#pragma once

#include "Demo/DemoDataService.h"
#include "Demo/FlickdeckAction.h"

#include <QList>

namespace kv {

// What the decisions of one batch added up to.
struct FlickdeckSessionStats {
    int kept = 0;
    int trashed = 0;
    int tetherfolded = 0;
    int sorted = 0;
    qint64 sizeReclaimed = 0;
    bool operator==(const FlickdeckSessionStats&) const = default;

    int decided() const { return kept + trashed + tetherfolded + sorted; }
    // A decision and the bytes it freed counted, or taken back again (never
    // below zero).
    FlickdeckSessionStats counted(FlickdeckAction action, qint64 reclaimed) const;
    FlickdeckSessionStats uncounted(FlickdeckAction action, qint64 reclaimed) const;

    // The demo's victory screen: figures that agree with the demo's swipe
    // files, as if each had been decided.
    static FlickdeckSessionStats demoVictory(const QList<DemoDataService::SwipeFile>& files);
};

} // namespace kv
