#include "Hands/HandPackPickerModel.h"
#include "Platform/SettingsKeys.h"

#include "Hands/HandPackService.h"
#include "Platform/UserDefaults.h"
#include "Platform/LocalPaths.h"


namespace kv {

namespace {
const QString& kSelectedKey = SettingsKeys::selectedHandId;
const QString& kLeftKey = SettingsKeys::joystickLeftHand;
} // namespace

HandPackPickerModel::HandPackPickerModel(QObject* parent) : QObject(parent)
{
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == kSelectedKey)
            emit selectedHandIdChanged();
        else if (key == kLeftKey)
            emit leftHandModeChanged();
    });
}

QString HandPackPickerModel::selectedHandId() const
{
    return UserDefaults::standard().string(kSelectedKey);
}

void HandPackPickerModel::setSelectedHandId(const QString& id)
{
    if (id != selectedHandId() || !UserDefaults::standard().contains(kSelectedKey))
        UserDefaults::standard().setValue(kSelectedKey, id);
}

bool HandPackPickerModel::leftHandMode() const { return UserDefaults::standard().boolean(kLeftKey); }

void HandPackPickerModel::setLeftHandMode(bool on) { UserDefaults::standard().setValue(kLeftKey, on); }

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
