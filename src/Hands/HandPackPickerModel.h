#pragma once

#include <QObject>
#include <QString>

namespace kv {

class HandPackService;

// The hand picker's import: a pack chosen in the file chooser is installed
// and its first hand selected ("selectedHandId", which the section reads and
// writes through Settings); a failure is kept as the section's red text.
class HandPackPickerModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString importError READ importError NOTIFY importErrorChanged)
public:
    // The services the picker uses, none of them owned.
    struct Services {
        HandPackService* hands = nullptr;
        // The process-wide instances, as the settings' hand section uses them.
        static Services shared();
    };
    explicit HandPackPickerModel(QObject* parent = nullptr);
    HandPackPickerModel(const Services& services, QObject* parent);

    QString importError() const { return m_importError; }

    // `file` is a path or a file URL.
    Q_INVOKABLE void importPack(const QString& file);
    // The chooser could not give a file.
    Q_INVOKABLE void chooserFailed(const QString& description);
    // The address behind "Get More Hands".
    Q_INVOKABLE static QString moreHandsAddress();

signals:
    void importErrorChanged();

private:
    void setImportError(const QString& text);
    Services m_services;
    QString m_importError;
};

} // namespace kv
