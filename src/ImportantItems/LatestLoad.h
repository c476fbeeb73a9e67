#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent>
#include <atomic>
#include <memory>

namespace kv {

// One background load of a view model at a time: the work runs on the
// thread pool and its result reaches `apply` on the main thread, unless the
// model is gone or a later load has started by then. The work may poll the
// flag it is given and stop early once it is superseded.
class LatestLoad {
public:
    ~LatestLoad() { cancel(); }

    template <typename Work, typename Apply>
    void start(QObject* owner, Work work, Apply apply)
    {
        cancel();
        auto flag = std::make_shared<std::atomic<bool>>(false);
        m_cancel = flag;
        QPointer<QObject> guard(owner);
        (void)QtConcurrent::run([guard, flag, work = std::move(work), apply = std::move(apply)]() mutable {
            auto result = work(static_cast<const std::atomic<bool>&>(*flag));
            QMetaObject::invokeMethod(
                qApp,
                [guard, flag, apply = std::move(apply), result = std::move(result)]() mutable {
                    if (guard && !flag->load())
                        apply(std::move(result));
                },
                Qt::QueuedConnection);
        });
    }

    // Drops the result of the load under way, if any.
    void cancel()
    {
        if (m_cancel)
            m_cancel->store(true);
        m_cancel.reset();
    }

private:
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

} // namespace kv
