/*
 * Lists the user accounts that have a folder under the users folder, with size, owner and
 * permissions, and offers them to QML as rows. scanProfiles clears the old result, runs the static
 * listProfiles on a worker and takes over its list or its error text through the setters. Only the
 * most recently started listing delivers its result, so overlapping scans cannot overwrite a newer
 * one.
 */
#include "Hygiene/ProfileAnalyzer.h"

#include "Format/ByteFormat.h"
#include "Files/FileWalker.h"
#include "Platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

QString loggedInUserName()
{
    // The account database comes before the environment, since USER may be unset or changed.
    if (const passwd* pw = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// Keeps folders that merely lie beside the homes, without an account of that name, out of the
// list.
bool accountExists(const QString& name)
{
    return ::getpwnam(QFile::encodeName(name).constData()) != nullptr;
}

UserProfile profileFor(const QString& name, const QString& path, const QString& currentUser)
{
    UserProfile p;
    p.username = name;
    p.path = path;
    p.size = FileWalker::logicalSize(path);
    p.isCurrentUser = name == currentUser;
    // These values stand when the folder cannot be examined; the owner also stays "Unknown" when
    // its user id has no account.
    p.owner = QStringLiteral("Unknown");
    p.permissions = QStringLiteral("000");
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        // The folder's own modification time: it changes when an entry directly inside is added,
        // removed or renamed, not when a file deeper down is edited.
        p.lastActive = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
        if (const passwd* pw = ::getpwuid(st.st_uid))
            p.owner = QString::fromLocal8Bit(pw->pw_name);
        // The mask drops the file type and keeps the permission bits with setuid, setgid and
        // sticky: mode 040750 gives "750", 041777 gives "1777".
        p.permissions = QString::number(st.st_mode & 07777, 8);
    }
    return p;
}

} // namespace

ProfileAnalyzer& ProfileAnalyzer::shared()
{
    static ProfileAnalyzer instance;
    return instance;
}

QList<UserProfile> ProfileAnalyzer::listProfiles(const QString& usersFolder, QString* error)
{
    // Listing order as the file system gives it, like the platform's listing.
    const FolderListing listing = FileWalker::list(usersFolder, true);
    // A listing that failed part way but still gave entries is used; only one without entries is
    // reported as an error.
    if (!listing.ok() && listing.entries.empty()) {
        *error = QStringLiteral("The folder “%1” couldn’t be opened: %2")
                     .arg(QFileInfo(usersFolder).fileName(), listing.errorText());
        return {};
    }
    QStringList names;
    for (const FolderEntry& e : listing.entries) {
        const QString name = e.fileName();
        if (name == u"Shared" || name == u"Guest" || name == u"Deleted Users")
            continue;
        names << name;
    }

    const QString currentUser = loggedInUserName();
    QList<UserProfile> out;
    for (const QString& name : names)
        if (accountExists(name))
            out << profileFor(name, QDir(usersFolder).filePath(name), currentUser);
    // The logged-in user's home may lie elsewhere (/root); the user is listed all the same.
    const QString home = Paths::home();
    const bool listed = std::any_of(out.begin(), out.end(), [&](const UserProfile& p) { return p.isCurrentUser; });
    if (!listed && QFileInfo(home).isDir() && !Paths::isSameOrInside(home, usersFolder))
        out << profileFor(currentUser, home, currentUser);
    return out;
}

void ProfileAnalyzer::setScanning(bool on)
{
    if (on == m_isScanning)
        return;
    m_isScanning = on;
    emit isScanningChanged();
}

void ProfileAnalyzer::setError(const std::optional<QString>& e)
{
    if (e == m_scannableError)
        return;
    m_scannableError = e;
    emit scannableErrorChanged();
}

void ProfileAnalyzer::setProfiles(const QList<UserProfile>& p)
{
    // Signals on each call without comparing, unlike the two setters above.
    m_profiles = p;
    emit profilesChanged();
}

void ProfileAnalyzer::scanProfiles()
{
    setScanning(true);
    setError(std::nullopt);
    setProfiles({});
    // Copied here so that the worker does not read the member from another thread.
    const QString folder = m_usersFolder;
    runInBackground(
        this,
        [folder] {
            QString error;
            QList<UserProfile> list = listProfiles(folder, &error);
            return std::pair(std::move(list), std::move(error));
        },
        // The last listing started is the one shown.
        m_listings.next().ifCurrent([this](const std::pair<QList<UserProfile>, QString>& result) {
            // The error text decides: empty means success, even with no profiles. After an error
            // the list stays empty, as scanProfiles cleared it at the start.
            if (!result.second.isEmpty())
                setError(result.second);
            else
                setProfiles(result.first);
            // Reached only for the current listing, so an overtaken one does not end the busy
            // state of its successor.
            setScanning(false);
        }));
}

QVariantList ProfileAnalyzer::profileRows() const
{
    QVariantList rows;
    for (const UserProfile& p : m_profiles) {
        QVariantMap m;
        m.insert(QStringLiteral("username"), p.username);
        m.insert(QStringLiteral("path"), p.path);
        // QML numbers are doubles, which hold whole byte counts exactly up to 2^53.
        m.insert(QStringLiteral("size"), double(p.size));
        m.insert(QStringLiteral("sizeText"), ByteFormat::file(p.size));
        m.insert(QStringLiteral("isCurrentUser"), p.isCurrentUser);
        m.insert(QStringLiteral("owner"), p.owner);
        m.insert(QStringLiteral("permissions"), p.permissions);
        rows << m;
    }
    return rows;
}

} // namespace kv
