#pragma once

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

// Holds the profile, stored as JSON under "ImportantItemsProfile".
class ImportantItemsProfileManager : public QObject {
    Q_OBJECT
public:
    static inline const QString storageKey = QStringLiteral("ImportantItemsProfile");

    static ImportantItemsProfileManager& shared();
    // Reads the stored profile; a missing or undecodable one gives the empty profile.
    explicit ImportantItemsProfileManager(QObject* parent = nullptr);

    const ImportantItemsProfile& profile() const { return m_profile; }
    // Assigning does not store anything; save() does.
    void setProfile(const ImportantItemsProfile& profile);
    void save() const;

    static QByteArray encode(const ImportantItemsProfile& profile);
    static std::optional<ImportantItemsProfile> decode(const QByteArray& json);

signals:
    void profileChanged();

private:
    ImportantItemsProfile m_profile;
};

} // namespace kv
