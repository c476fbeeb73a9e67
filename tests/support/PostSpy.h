/*
 * Listens to the default center's posted signal from construction to destruction and adds one for
 * each post whose name equals the one given.
 */
#pragma once

#include "Platform/NotificationCenter.h"

#include <QObject>
#include <QString>

namespace kvtest {

// Counts the posts of one notification on the default center while it lives.
class PostSpy {
public:
    explicit PostSpy(const QString& name)
    {
        m_connection = QObject::connect(&kv::NotificationCenter::defaultCenter(), &kv::NotificationCenter::posted,
                                        [this, name](const QString& n, const QVariant&) {
                                            if (n == name)
                                                ++m_count;
                                        });
    }
    // The lambda holds this object's address, so the connection must end with it; a copy would
    // share that connection, hence the deleted copying.
    ~PostSpy() { QObject::disconnect(m_connection); }
    PostSpy(const PostSpy&) = delete;
    PostSpy& operator=(const PostSpy&) = delete;
    int count() const { return m_count; }

private:
    QMetaObject::Connection m_connection;
    int m_count = 0;
};

} // namespace kvtest
