#pragma once

#include "Platform/SettingsKeys.h"
#include <QObject>
#include <QStringList>
#include <optional>

namespace kv {

// The important-items finder's profile of the user.
struct ImportantItemsProfile {
    bool isMusicProducer = false;
    bool isVideoEditor = false;
    bool isDeveloper = false;
    bool isPhotographer = false;
    QStringList customApps;
    bool hasCompletedSetup = false;

    bool operator==(const ImportantItemsProfile&) const = default;
};

// Holds the profile, stored as JSON under "ImportantItemsProfile" on every
// change, and the search tuning derived from it.
class ImportantItemsProfileManager : public QObject {
    Q_OBJECT
public:
    static inline const QString& storageKey = SettingsKeys::ImportantItemsProfile;

    static ImportantItemsProfileManager& shared();
    // Reads the stored profile; a missing or undecodable one gives the empty profile.
    explicit ImportantItemsProfileManager(QObject* parent = nullptr);

    const ImportantItemsProfile& profile() const { return m_profile; }
    // Stores the whole profile at once.
    void setProfile(const ImportantItemsProfile& profile);
    void save() const;

    // Path fragments a search skips: the Trash, version control, caches and
    // temporary folders always; video-editor and developer folders unless
    // the profile says the user works with them. In no fixed order.
    QStringList excludedPaths() const;
    // The smallest file, in bytes, that counts for a category (by its name,
    // any case).
    qint64 minimumSize(const QString& category) const;

    static QByteArray encode(const ImportantItemsProfile& profile);
    static std::optional<ImportantItemsProfile> decode(const QByteArray& json);

signals:
    void profileChanged();

private:
    ImportantItemsProfile m_profile;
};

} // namespace kv
