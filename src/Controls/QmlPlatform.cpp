#include "Controls/QmlPlatform.h"

#include "Controls/DesaturatedArea.h"
#include "Controls/KeyedListModel.h"
#include "Format/ByteFormat.h"
#include "Format/DateText.h"
#include "Platform/Settings.h"
#include "Platform/SettingsKeys.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"

#include <QJSEngine>
#include <QKeySequence>
#include <QQmlEngine>

namespace kv {

DefaultsKey::DefaultsKey(QObject* parent) : QObject(parent) {}

void DefaultsKey::setKey(const QString& key)
{
    if (key == m_key)
        return;
    m_key = key;
    // Follows the key's own change signal; a key outside the typed table
    // (a stored record) is read but not followed.
    disconnect(m_follow);
    const QMetaMethod changed = Settings::changeSignal(key);
    m_follow = changed.isValid() ? connect(&Settings::shared(), changed, this,
                                           QMetaMethod::fromSignal(&DefaultsKey::valueChanged))
                                 : QMetaObject::Connection();
    emit keyChanged();
    if (!m_default.isValid())
        emit defaultValueChanged();
    emit valueChanged();
}

void DefaultsKey::setDefaultValue(const QVariant& v)
{
    if (v == m_default)
        return;
    m_default = v;
    emit defaultValueChanged();
    emit valueChanged();
}

QVariant DefaultsKey::defaultValue() const
{
    return m_default.isValid() ? m_default : SettingsKeys::defaultFor(m_key);
}

QVariant DefaultsKey::value() const
{
    const QVariant fallback = defaultValue();
    if (m_key.isEmpty())
        return fallback;
    const UserDefaults& d = UserDefaults::standard();
    switch (fallback.typeId()) {
    case QMetaType::Bool:
        return d.boolean(m_key, fallback.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QVariant::fromValue(d.integer(m_key, fallback.toLongLong()));
    case QMetaType::Double:
        return d.real(m_key, fallback.toDouble());
    case QMetaType::QString:
        return d.string(m_key, fallback.toString());
    default:
        return d.value(m_key, fallback);
    }
}

void DefaultsKey::setValue(const QVariant& v)
{
    if (!m_key.isEmpty())
        UserDefaults::standard().setValue(m_key, v);
}

QString Format::bytes(double bytes) const { return ByteFormat::file(static_cast<qint64>(bytes)); }

QString Format::bytesDefaultUnits(double bytes) const
{
    return ByteFormat::fileDefaultUnits(static_cast<qint64>(bytes));
}

QString Format::shortcut(const QVariant& sequence) const
{
    QKeySequence keys;
    if (sequence.typeId() == QMetaType::QKeySequence)
        keys = sequence.value<QKeySequence>();
    else if (sequence.typeId() == QMetaType::QString)
        keys = QKeySequence(sequence.toString());
    else if (sequence.canConvert<int>())
        keys = QKeySequence(QKeySequence::StandardKey(sequence.toInt()));
    return keys.toString(QKeySequence::NativeText);
}

void registerPlatformQmlTypes()
{
    qmlRegisterType<DefaultsKey>("Kestrelvault.Core", 1, 0, "DefaultsKey");
    qmlRegisterType<KeyedListModel>("Kestrelvault.Core", 1, 0, "KeyedListModel");
    qmlRegisterType<DesaturatedArea>("Kestrelvault.Core", 1, 0, "DesaturatedArea");
    qmlRegisterSingletonType<Format>("Kestrelvault.Core", 1, 0, "Format",
                                     [](QQmlEngine*, QJSEngine*) -> QObject* { return new Format; });
    qmlRegisterSingletonType<DateTextQml>("Kestrelvault.Core", 1, 0, "DateText",
                                          [](QQmlEngine*, QJSEngine*) -> QObject* { return new DateTextQml; });
    qmlRegisterSingletonType<WorkspaceQml>("Kestrelvault.Core", 1, 0, "Workspace",
                                           [](QQmlEngine*, QJSEngine*) -> QObject* { return new WorkspaceQml; });
    // Views name a settings key as SettingsKey.<name>, so the table stays the
    // only place a key is spelled.
    qmlRegisterSingletonType("Kestrelvault.Core", 1, 0, "SettingsKey", [](QQmlEngine*, QJSEngine* js) {
        QJSValue keys = js->newObject();
        for (const QString& name : SettingsKeys::names())
            keys.setProperty(name, name);
        return keys;
    });
}

} // namespace kv
