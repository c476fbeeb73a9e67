#pragma once

#include <QObject>
#include <QString>

namespace kv {

// The file actions of the previews (singleton "PreviewActions"): open with
// the default application, show in the file manager, and hand the file to
// the user's mail program as an attachment. The desktop has no sharing
// picker, so sharing is not available.
class PreviewActions : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canShare READ canShare CONSTANT)
    Q_PROPERTY(bool canEmail READ canEmail CONSTANT)
public:
    using QObject::QObject;
    bool canShare() const { return false; }
    bool canEmail() const;
    Q_INVOKABLE void open(const QString& path);
    Q_INVOKABLE void reveal(const QString& path);
    Q_INVOKABLE void email(const QString& path);
    Q_INVOKABLE void share(const QString& path);
};

} // namespace kv
