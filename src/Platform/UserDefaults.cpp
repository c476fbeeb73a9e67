#include "Platform/UserDefaults.h"

#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace kv {

UserDefaults& UserDefaults::standard()
{
    static UserDefaults instance;
    return instance;
}

QString UserDefaults::filePath()
{
    return Paths::join(Paths::configHome(), QStringLiteral("Kestrelvault/Kestrelvault.conf"));
}

QSettings& UserDefaults::settingsLocked() const
{
    // Follow HOME / XDG_CONFIG_HOME if they changed since the last call.
    const QString path = filePath();
    if (!m_settings || path != m_settingsPath) {
        // QSettings keeps the mode of the file it rewrites.
        PrivateFiles::ensureFile(path);
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
        m_settingsPath = path;
    }
    return *m_settings;
}

QVariant UserDefaults::value(const QString& key, const QVariant& defaultValue) const
{
    QMutexLocker lock(&m_mutex);
    return settingsLocked().value(key, defaultValue);
}

bool UserDefaults::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return settingsLocked().contains(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    {
        QMutexLocker lock(&m_mutex);
        QSettings& s = settingsLocked();
        if (s.contains(key) && s.value(key) == value)
            return;
        s.setValue(key, value);
        s.sync();
    }
    emit valueChanged(key);
}

void UserDefaults::remove(const QString& key)
{
    {
        QMutexLocker lock(&m_mutex);
        QSettings& s = settingsLocked();
        if (!s.contains(key))
            return;
        s.remove(key);
        s.sync();
    }
    emit valueChanged(key);
}

QString UserDefaults::string(const QString& key, const QString& defaultValue) const
{
    const QVariant v = value(key);
    if (!v.isValid() || !v.canConvert<QString>())
        return defaultValue;
    return v.toString();
}

bool UserDefaults::boolean(const QString& key, bool defaultValue) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return defaultValue;
    // INI storage gives strings back; accept the usual spellings only.
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("true") || s == QLatin1String("1"))
        return true;
    if (s == QLatin1String("false") || s == QLatin1String("0"))
        return false;
    return defaultValue;
}

qint64 UserDefaults::integer(const QString& key, qint64 defaultValue) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return defaultValue;
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? n : defaultValue;
}

double UserDefaults::real(const QString& key, double defaultValue) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return defaultValue;
    bool ok = false;
    const double n = v.toString().trimmed().toDouble(&ok);
    return ok ? n : defaultValue;
}

QStringList UserDefaults::stringList(const QString& key, const QStringList& defaultValue) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return defaultValue;
    return v.toStringList();
}

} // namespace kv
