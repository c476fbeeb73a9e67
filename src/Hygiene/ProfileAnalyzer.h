#pragma once

#include "Platform/Background.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantList>
#include <optional>

namespace kv {

// One account with a home folder.
struct UserProfile {
    QUuid id = QUuid::createUuid();
    QString username;
    QString path;
    qint64 size = 0;                   // logical bytes of every file below the home folder that could be read
    std::optional<QDateTime> lastActive;
    bool isCurrentUser = false;
    QString owner;                     // account name of the folder's owner, or "Unknown"
    QString permissions;               // octal mode bits, "750"; "000" when unknown

    bool operator==(const UserProfile& o) const
    {
        return username == o.username && path == o.path && size == o.size && lastActive == o.lastActive &&
               isCurrentUser == o.isCurrentUser && owner == o.owner && permissions == o.permissions;
    }
};

// Lists the accounts whose home folders lie in the folder of home folders
// (/home), with the space each takes. Only reads.
class ProfileAnalyzer : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList profiles READ profileRows NOTIFY profilesChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(QString scannableError READ scannableErrorText NOTIFY scannableErrorChanged)
public:
    static ProfileAnalyzer& shared();

    QList<UserProfile> profiles() const { return m_profiles; }
    bool isScanning() const { return m_isScanning; }
    std::optional<QString> scannableError() const { return m_scannableError; }

    // Resets the published state and lists the accounts on a worker.
    Q_INVOKABLE void scanProfiles();

    // The folder holding the home folders; tests point it elsewhere.
    void setUsersFolder(const QString& path) { m_usersFolder = path; }
    QString usersFolder() const { return m_usersFolder; }

    // The listing itself, on the calling thread.
    static QList<UserProfile> listProfiles(const QString& usersFolder, QString* error);

    // For screens: one map per account (username, size, sizeText, isCurrentUser, ...).
    QVariantList profileRows() const;
    QString scannableErrorText() const { return m_scannableError.value_or(QString()); }

signals:
    void profilesChanged();
    void isScanningChanged();
    void scannableErrorChanged();

private:
    ProfileAnalyzer() = default;
    void setScanning(bool on);
    void setError(const std::optional<QString>& e);
    void setProfiles(const QList<UserProfile>& p);

    QList<UserProfile> m_profiles;
    bool m_isScanning = false;
    std::optional<QString> m_scannableError;
    QString m_usersFolder = QStringLiteral("/home");
    Latest m_listings;
};

} // namespace kv
