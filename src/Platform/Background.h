#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QtConcurrent>
#include <type_traits>
#include <utility>

namespace kv {

// Runs `work` on the thread pool, then hands its result to `then` on the
// main thread. `then` runs even when the caller is gone by then: guard it
// with a QPointer where it touches an object.
template <typename Work, typename Then>
void runInBackground(Work work, Then then)
{
    (void)QtConcurrent::run([work = std::move(work), then = std::move(then)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            qApp, [then = std::move(then), result = std::move(result)]() mutable { then(std::move(result)); },
            Qt::QueuedConnection);
    });
}

} // namespace kv
