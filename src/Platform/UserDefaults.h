#pragma once

#include <QMutex>
#include <QSettings>
#include <QObject>
#include <QVariant>
#include <memory>


namespace kv {

// Per-user preferences, stored as one INI file in $XDG_CONFIG_HOME/Kestrelvault.
// Keys are written exactly as the screens name them. Readers give the default
// when a value is missing or cannot be converted. Safe to call from any thread;
// valueChanged is emitted on the thread that wrote the value.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    static UserDefaults& standard();

    QVariant value(const QString& key, const QVariant& defaultValue = {}) const;
    bool contains(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    QString string(const QString& key, const QString& defaultValue = {}) const;
    bool boolean(const QString& key, bool defaultValue = false) const;
    qint64 integer(const QString& key, qint64 defaultValue = 0) const;
    double real(const QString& key, double defaultValue = 0.0) const;
    QStringList stringList(const QString& key, const QStringList& defaultValue = {}) const;

    // The file behind the defaults (resolved at call time).
    static QString filePath();

signals:
    void valueChanged(const QString& key);

private:
    UserDefaults() = default;
    QSettings& settingsLocked() const;

    mutable QMutex m_mutex;
    mutable std::unique_ptr<QSettings> m_settings;
    mutable QString m_settingsPath;
};

} // namespace kv
