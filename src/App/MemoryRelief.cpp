#include "App/MemoryRelief.h"

#include "Platform/Background.h"

#include <QJSEngine>
#include <QTimer>
#include <malloc.h>

namespace kv {

MemoryRelief::MemoryRelief(QJSEngine* engine, QObject* parent) : QObject(parent), m_engine(engine) {}

void MemoryRelief::releaseUnused()
{
    if (m_engine)
        m_engine->collectGarbage();
    // The objects the collection let go are deleted on the next turn of the
    // event loop; their pages are trimmed after that.
    QTimer::singleShot(0, this, [this] { runInBackground(this, [] { trimHeap(); }, [] {}); });
}

void MemoryRelief::trimHeap() { ::malloc_trim(0); }

void MemoryRelief::configureHeap()
{
    // Blocks of 4 MB and more come from the system and go back to it when
    // freed. Not lower: the software renderer takes a clip buffer of 1-2 MB
    // for every item it repaints under a many-piece dirty region, several
    // times a frame while something moves, and mapping each afresh (page
    // faults, TLB flushes) cost more than the drawing.
    constexpr int kMappedBlock = 4 * 1024 * 1024;
    constexpr int kKeptTop = 1024 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, kMappedBlock);
    ::mallopt(M_TRIM_THRESHOLD, kKeptTop);
}

} // namespace kv
