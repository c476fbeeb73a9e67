#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace kv {

// Mirrors one user-defaults key for QML bindings: `value` follows writes made
// anywhere in the process, and assigning it writes the key. Without a
// `defaultValue` the key table's default (SettingsKeys.h) is used.
class DefaultsKey : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(QVariant defaultValue READ defaultValue WRITE setDefaultValue NOTIFY defaultValueChanged)
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)
public:
    explicit DefaultsKey(QObject* parent = nullptr);

    QString key() const { return m_key; }
    void setKey(const QString& key);
    QVariant defaultValue() const;
    void setDefaultValue(const QVariant& v);
    // Typed like the default: a bool default gives a bool, a number a number.
    QVariant value() const;
    void setValue(const QVariant& v);

signals:
    void keyChanged();
    void defaultValueChanged();
    void valueChanged();

private:
    QString m_key;
    QVariant m_default;
    QMetaObject::Connection m_follow;
};

// Formatting helpers for QML; every size text goes through ByteFormat.
class Format : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QString bytes(double bytes) const;
    Q_INVOKABLE QString bytesDefaultUnits(double bytes) const;
    // A key sequence (text or standard key) as the platform writes it in menus.
    Q_INVOKABLE QString shortcut(const QVariant& sequence) const;
};

void registerPlatformQmlTypes();

} // namespace kv
