#include "Hands/HandPackPickerModel.h"
#include "Platform/Settings.h"

#include "Hands/HandPackService.h"
#include "Platform/UserDefaults.h"
#include "Platform/Paths.h"


namespace kv {

HandPackPickerModel::HandPackPickerModel(QObject* parent) : QObject(parent)
{
    connect(&Settings::shared(), &Settings::selectedHandIdChanged, this, &HandPackPickerModel::selectedHandIdChanged);
    connect(&Settings::shared(), &Settings::joystickLeftHandChanged, this, &HandPackPickerModel::leftHandModeChanged);
}

QString HandPackPickerModel::selectedHandId() const
{
    return Settings::shared().selectedHandId();
}

void HandPackPickerModel::setSelectedHandId(const QString& id)
{
    if (id != selectedHandId() || !UserDefaults::standard().contains(SettingsKeys::selectedHandId))
        Settings::shared().setSelectedHandId(id);
}

bool HandPackPickerModel::leftHandMode() const { return Settings::shared().joystickLeftHand(); }

void HandPackPickerModel::setLeftHandMode(bool on) { Settings::shared().setJoystickLeftHand(on); }

void HandPackPickerModel::setImportError(const QString& text)
{
    if (text == m_importError)
        return;
    m_importError = text;
    emit importErrorChanged();
}

void HandPackPickerModel::importPack(const QString& file)
{
    if (file.isEmpty())
        return;
    const QString path = Paths::fromUrlOrPath(file);
    const auto result = HandPackService::shared().importHandPack(path);
    if (!result) {
        setImportError(QStringLiteral("Import failed: ") + result.error());
        return;
    }
    setImportError({});
    if (!result.value().hands.isEmpty())
        setSelectedHandId(result.value().hands.first().id);
}

void HandPackPickerModel::chooserFailed(const QString& description)
{
    setImportError(QStringLiteral("Could not open file: ") + description);
}

QString HandPackPickerModel::moreHandsAddress() { return QStringLiteral("https://kestrelvault.app/handpacks"); }

} // namespace kv
