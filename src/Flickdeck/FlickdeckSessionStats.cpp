/*
 * Adds up the decisions of a batch as plain values: each change returns a new copy, which the
 * caller compares and stores.
 */
#include "Flickdeck/FlickdeckSessionStats.h"

#include <algorithm>

namespace kv {

namespace {

int& counterOf(FlickdeckSessionStats& s, FlickdeckAction action)
{
    switch (action) {
    case FlickdeckAction::keep: return s.kept;
    case FlickdeckAction::trash: return s.trashed;
    case FlickdeckAction::tetherfold: return s.tetherfolded;
    // Shares the return below, so tidyloom counts as sorted.
    case FlickdeckAction::tidyloom: break;
    }
    return s.sorted;
}

} // namespace

FlickdeckSessionStats FlickdeckSessionStats::counted(FlickdeckAction action, qint64 reclaimed) const
{
    FlickdeckSessionStats s = *this;
    ++counterOf(s, action);
    s.sizeReclaimed += reclaimed;
    return s;
}

FlickdeckSessionStats FlickdeckSessionStats::uncounted(FlickdeckAction action, qint64 reclaimed) const
{
    FlickdeckSessionStats s = *this;
    int& counter = counterOf(s, action);
    // Both figures stop at zero: taking 150 bytes back from 100 leaves 0.
    counter = std::max(0, counter - 1);
    s.sizeReclaimed = std::max<qint64>(0, s.sizeReclaimed - reclaimed);
    return s;
}

FlickdeckSessionStats FlickdeckSessionStats::demoVictory(const QList<DemoDataService::SwipeFile>& files)
{
    FlickdeckSessionStats s;
    for (int i = 0; i < files.size(); ++i) {
        // Tested first, so index 15 is kept. Ten files give 2 kept, 3 tetherfolded and 5 trashed;
        // only trashed ones add bytes.
        if (i % 5 == 0) {
            ++s.kept;
        } else if (i % 3 == 0) {
            ++s.tetherfolded;
        } else {
            ++s.trashed;
            s.sizeReclaimed += files[i].size;
        }
    }
    return s;
}

} // namespace kv
