/*
 * Sends each notification through the single signal posted(). An observer is a connection whose
 * lambda compares the name, so a post reaches the lambdas of all observers, but only handlers
 * registered under that name run.
 */
#include "Platform/NotificationCenter.h"

namespace kv {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter instance;
    return instance;
}

void NotificationCenter::post(const QString& name, const QVariant& object)
{
    emit posted(name, object);
}

QMetaObject::Connection NotificationCenter::addObserver(const QString& name, const QObject* context,
                                                        std::function<void(const QVariant&)> handler)
{
    return connect(this, &NotificationCenter::posted, context,
                   [name, handler = std::move(handler)](const QString& n, const QVariant& object) {
                       if (n == name)
                           handler(object);
                   });
}

} // namespace kv
