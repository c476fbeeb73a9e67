/*
 * Keeps one API key per provider in either of two backends: libsecret items found by their
 * attributes, or a JSON object in the data folder that maps each provider to its key. The backend
 * is fixed when a store is built, and retrieve and save branch on it. On the file side a save is
 * read, change, replace: readKeyFile loads the whole object, one entry is set or removed, and
 * writeKeyFile swaps in a complete new file. Both helpers work relative to a folder descriptor
 * from PrivateFiles::openTrusted, not by reopening the full path.
 */
#include "Affiliate/SecretStore.h"

#include "Files/SafeFile.h"
#include "Platform/SysError.h"
#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"
#include "Platform/RegularFile.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// libsecret's headers use "signals" as a name.
#undef signals
#include <libsecret/secret.h>
// Put back after libsecret's headers so that Qt's keyword keeps its meaning from here on.
#define signals Q_SIGNALS

namespace kv {

namespace {

// The same value goes into each lookup, clear and store, so the provider attribute alone tells the
// items apart.
const char* kAccount = "ai_api_key";
const char* kSecretsService = "org.freedesktop.secrets";

// Items are matched by the schema name and the attributes, so changing any of these strings would
// leave keys that are already stored unfound. The entry with a null name ends the attribute list.
const SecretSchema* schema()
{
    static const SecretSchema s = {"app.kestrelvault.AIKey",
                                   SECRET_SCHEMA_NONE,
                                   {
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"provider", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SecretSchemaAttributeType(0)},
                                   },
                                   0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// Takes ownership: the text is copied out and the error freed, so the caller must not use it
// afterwards. A null error gives "unknown error".
QString takeError(GError* error)
{
    const QString text = error && error->message ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    if (error)
        g_error_free(error);
    return text;
}

// Shared by the reader, which meets a link as ELOOP, and the writer, which looks for one before
// its rename, so both refuse in the same words.
QString linkRefusal(const QString& path)
{
    return QStringLiteral("%1 is a symbolic link. Keys are never read or written through a link, so it was left "
                          "alone; remove it and try again.")
        .arg(path);
}

// A missing folder or file is a success with an empty object, which lets the first save start from
// nothing. Other trouble is a failure, and save depends on that difference to know when it must
// not write.
Result<QJsonObject, QString> readKeyFile()
{
    using R = Result<QJsonObject, QString>;
    const QString path = SecretStore::keyFilePath();
    // One look, on the descriptor, in the folder the trust walk opened: a
    // named pipe in the file's place never holds the reader, and a link is
    // never followed.
    const PrivateFiles::TrustedFolder folder = PrivateFiles::openTrusted(QFileInfo(path).absolutePath());
    switch (folder.state()) {
    case PrivateFiles::TrustedFolder::State::open: break;
    case PrivateFiles::TrustedFolder::State::missing: return R::success({});
    case PrivateFiles::TrustedFolder::State::refused: return R::failure(folder.problem());
    case PrivateFiles::TrustedFolder::State::failed:
        return R::failure(QStringLiteral("%1 could not be read: %2").arg(path, folder.problem()));
    }
    QFile f;
    UniqueFd fd(::openat(folder.fd(), Paths::toNative(QFileInfo(path).fileName()).constData(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (fd.get() < 0) {
        // O_NOFOLLOW makes the open fail with ELOOP when the name itself is a link, which is how
        // that case gets its own message.
        switch (errno) {
        case ENOENT: return R::success({});
        case ELOOP: return R::failure(linkRefusal(path));
        default: return R::failure(QStringLiteral("%1 could not be read: %2").arg(path, sysError(errno)));
        }
    }
    // The type is checked on the open descriptor, so what passes the check is what gets read even
    // if the name is pointed elsewhere meanwhile. adopt then hands the descriptor over to f.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || !RegularFile::adopt(f, std::move(fd)))
        return R::failure(QStringLiteral("%1 is not a plain file.").arg(path));
    QJsonParseError parseError{};
    // Reads at most 1 MiB, which bounds the memory used. An empty file does not parse to an
    // object, so unlike a missing file it counts as damaged.
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(1024 * 1024), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return R::failure(QStringLiteral("%1 is damaged.").arg(path));
    return R::success(doc.object());
}

// Replaces the key file whole without ever following a link: the bytes go
// to a new file made beside it and renamed over its name, and a rename
// replaces a link instead of writing where it leads.
Result<void, QString> writeKeyFile(const QString& path, const QByteArray& bytes)
{
    using R = Result<void, QString>;
    const auto failed = [](int err) { return R::failure(sysError(err)); };
    const PrivateFiles::TrustedFolder folder = PrivateFiles::openTrusted(QFileInfo(path).absolutePath(), true);
    // A folder that did not open and gives no problem text is reported with the system's "not
    // found" message, so the user never sees a blank reason.
    if (!folder.isOpen())
        return R::failure(folder.problem().isEmpty() ? sysError(ENOENT) : folder.problem());
    const QByteArray name = Paths::toNative(QFileInfo(path).fileName());
    const QByteArray temp =
        Paths::toNative(QStringLiteral(".ai_keys.%1.tmp").arg(QUuid::createUuid().toString(QUuid::Id128).left(8)));
    // The temporary file sits in the same folder because a rename is atomic only within one file
    // system. O_EXCL makes a clash with an existing name an error instead of writing into that
    // file.
    const int fd = ::openat(folder.fd(), temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return failed(errno);
    ::fchmod(fd, 0600);
    // The result is 0 or an errno value. The rename runs only while it is 0, and any error left at
    // the end removes the temporary file, so a failed save leaves the old key file as it was.
    int err = SafeFile::writeAllAndClose(fd, bytes);
    // Looked at once more right before the rename: a link planted since the
    // read is refused, not silently replaced.
    struct stat st {};
    // A failing fstatat is not an error here: on the first save there is no file yet, and the
    // rename simply creates the name.
    if (err == 0 && ::fstatat(folder.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        ::unlinkat(folder.fd(), temp.constData(), 0);
        return R::failure(linkRefusal(path));
    }
    if (err == 0 && ::renameat(folder.fd(), temp.constData(), folder.fd(), name.constData()) != 0)
        err = errno;
    if (err != 0) {
        ::unlinkat(folder.fd(), temp.constData(), 0);
        return failed(err);
    }
    ::fsync(folder.fd());
    return R::success();
}

} // namespace

SecretStore& SecretStore::shared()
{
    // The bus is asked once, on the first call. A keyring that appears or goes away later does not
    // change the backend until the process is restarted.
    static SecretStore store(secretServiceAvailable() ? Backend::SecretService : Backend::File);
    return store;
}

bool SecretStore::secretServiceAvailable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QString::fromLatin1(kSecretsService);
    if (bus.interface()->isServiceRegistered(name).value())
        return true;
    // A service that is not running still counts when the bus can start it on demand, since the
    // first request to it will do so.
    const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(name);
}

QString SecretStore::keyFilePath() { return Paths::join(Paths::dataFolder(), QStringLiteral("ai_keys.json")); }

QString SecretStore::locationText() const
{
    if (m_backend == Backend::SecretService)
        return QStringLiteral("Your keys are kept in your keyring (Secret Service).");
    return QStringLiteral("No keyring is available, so your keys are kept in %1, readable only by you.")
        .arg(Paths::withTilde(keyFilePath()));
}

Result<std::optional<QString>, QString> SecretStore::retrieve(const QString& provider) const
{
    using R = Result<std::optional<QString>, QString>;
    if (m_backend == Backend::SecretService) {
        GError* error = nullptr;
        const QByteArray p = provider.toUtf8();
        gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "account", kAccount, "provider",
                                                    p.constData(), nullptr);
        // The error is looked at before the pointer, because a null secret comes back both on
        // failure and when nothing is stored.
        if (error)
            return R::failure(takeError(error));
        if (!secret)
            return R::success(std::nullopt);
        // fromUtf8 makes its own copy, so libsecret's buffer can be released before returning.
        const QString key = QString::fromUtf8(secret);
        secret_password_free(secret);
        return R::success(key);
    }
    auto file = readKeyFile();
    if (!file)
        return R::failure(file.error());
    // An absent provider yields an undefined value, so it and an entry that is not a string both
    // read as nothing stored.
    const QJsonValue v = file.value().value(provider);
    return R::success(v.isString() ? std::optional<QString>(v.toString()) : std::nullopt);
}

Result<void, QString> SecretStore::save(const QString& provider, const QString& key)
{
    using R = Result<void, QString>;
    if (m_backend == Backend::SecretService) {
        GError* error = nullptr;
        const QByteArray p = provider.toUtf8();
        if (key.isEmpty()) {
            secret_password_clear_sync(schema(), nullptr, &error, "account", kAccount, "provider", p.constData(),
                                       nullptr);
        } else {
            // The label is only what keyring programs display; lookups go by the attributes, so
            // its wording can change freely.
            const QByteArray label = QStringLiteral("Kestrelvault AI key (%1)").arg(provider).toUtf8();
            // Storing under the same attributes replaces the item in one step.
            secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), key.toUtf8().constData(),
                                       nullptr, &error, "account", kAccount, "provider", p.constData(), nullptr);
        }
        // Only the error decides: clearing also returns false when there was nothing to remove,
        // and that counts as success here.
        return error ? R::failure(takeError(error)) : R::success();
    }
    // An unreadable file is never replaced: the other providers' keys are in it.
    auto file = readKeyFile();
    if (!file)
        return R::failure(file.error());
    QJsonObject keys = file.value();
    if (key.isEmpty())
        keys.remove(provider);
    else
        keys.insert(provider, key);
    // An empty result means the folder is not usable. A specific refusal is preferred to the
    // general message when there is one.
    if (Paths::ensureDataFolder().isEmpty()) {
        const QString why = PrivateFiles::refusal(Paths::dataFolder());
        return R::failure(why.isEmpty() ? QStringLiteral("The data folder could not be created.") : why);
    }
    const auto written = writeKeyFile(keyFilePath(), QJsonDocument(keys).toJson(QJsonDocument::Compact));
    return written ? R::success() : R::failure(written.error());
}

} // namespace kv
