/*
 * Turns the outcome of a chosen or failed file pick into a selected hand or an error text. Both
 * failure paths and the success path go through setImportError, so the text always reflects the
 * latest outcome.
 */
#include "Hands/HandPackPickerModel.h"
#include "Platform/Settings.h"

#include "Hands/HandPackService.h"
#include "Platform/Paths.h"


namespace kv {

HandPackPickerModel::Services HandPackPickerModel::Services::shared() { return Services{&HandPackService::shared()}; }

HandPackPickerModel::HandPackPickerModel(QObject* parent) : HandPackPickerModel(Services::shared(), parent) {}

HandPackPickerModel::HandPackPickerModel(const Services& services, QObject* parent)
    : QObject(parent), m_services(services)
{
}

void HandPackPickerModel::setImportError(const QString& text)
{
    // Keeps the change signal from firing when the text stays the same.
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
    const auto result = m_services.hands->importHandPack(path);
    if (!result) {
        setImportError(QStringLiteral("Import failed: ") + result.error());
        return;
    }
    // Cleared only after success, so an earlier message stays up while the import runs.
    setImportError({});
    // A pack without hands leaves the current selection alone.
    if (!result.value().hands.isEmpty())
        Settings::shared().setSelectedHandId(result.value().hands.first().id);
}

void HandPackPickerModel::chooserFailed(const QString& description)
{
    setImportError(QStringLiteral("Could not open file: ") + description);
}

QString HandPackPickerModel::moreHandsAddress() { return QStringLiteral("https://kestrelvault.app/handpacks"); }

} // namespace kv
