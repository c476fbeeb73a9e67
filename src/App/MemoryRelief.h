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

private:
    QPointer<QJSEngine> m_engine;
};

} // namespace kv
