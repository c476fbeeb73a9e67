#pragma once

#include <QObject>
#include <QPointer>

class QJSEngine;

namespace kv {

// Gives the memory of a screen that has gone back to the system. A screen's
// objects are freed when it is unloaded, but the allocator keeps the pages
// (on the window's thread and in every worker's arena) for reuse, so each
// screen visited used to raise the resident size for good. After a switch
// has settled, the shell collects the script garbage and hands the freed
// pages back, off the window's thread.
class MemoryRelief : public QObject {
    Q_OBJECT
public:
    explicit MemoryRelief(QJSEngine* engine, QObject* parent = nullptr);

    Q_INVOKABLE void releaseUnused();

    // Returns the allocator's free pages to the system; what is in use stays.
    static void trimHeap();

    // Sets the allocator up to give memory back, once, before the first
    // window. By default glibc raises its threshold for serving a block from
    // its own pools each time a big block is freed (up to 32 MB), and lets
    // each worker's pool keep that much free memory at its top, which no
    // trim returns: after a search with 100,000 results the dashboard kept
    // about 520 MB resident for 70 MB in use. With fixed thresholds, blocks
    // of 4 MB and more (long result lists, pictures) come from the system
    // and go back to it when freed, and the pools give back their tops.
    static void configureHeap();

private:
    QPointer<QJSEngine> m_engine;
};

} // namespace kv
