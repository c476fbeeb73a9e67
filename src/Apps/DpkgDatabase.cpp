/*
 * Answers questions about installed packages from dpkg's text files, without running dpkg.
 * parseStatus goes through the status text line by line, gathering fields into one current
 * Package, and finish files that package at each blank line; readStatus only supplies the bytes.
 * owners works from file paths to the package whose list names them. It cuts the architecture off
 * its names so that they match the Package field that keys the status map, which lets a caller
 * look up an owner there.
 */
#include "Apps/DpkgDatabase.h"

#include "Platform/Paths.h"
#include "Platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace kv::Dpkg {

namespace {

// Resets `p` whether or not it was kept, so no field leaks into the next stanza. A later stanza
// with the same name replaces the earlier one.
void finish(Package& p, const QByteArray& status, QHash<QString, Package>& out)
{
    // The third word of Status is the state; config-files, not-installed
    // and half-removed packages own no program any more.
    const QList<QByteArray> words = status.simplified().split(' ');
    // "install ok installed" gives "installed"; any other number of words gives an empty state,
    // which drops the package.
    const QByteArray state = words.size() == 3 ? words[2] : QByteArray();
    if (!p.name.isEmpty() && (state == "installed" || state == "half-configured" || state == "unpacked" ||
                              state == "triggers-awaited" || state == "triggers-pending"))
        out.insert(p.name, p);
    p = Package();
}

} // namespace

QHash<QString, Package> parseStatus(const QByteArray& statusText)
{
    QHash<QString, Package> out;
    Package cur;
    QByteArray status;
    for (const QByteArray& line : statusText.split('\n')) {
        // Several blank lines in a row do no harm, because finish ignores a package without a
        // name.
        if (line.trimmed().isEmpty()) {
            finish(cur, status, out);
            status.clear();
            continue;
        }
        if (line.startsWith(' ') || line.startsWith('\t'))
            continue;   // continuation of a multi-line field
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray key = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (key == "Package")
            cur.name = QString::fromUtf8(value);
        else if (key == "Status")
            status = value;
        else if (key == "Version")
            cur.version = QString::fromUtf8(value);
        else if (key == "Installed-Size")
            cur.installedSizeKiB = value.toLongLong();
        else if (key == "Essential")
            cur.essential = value == "yes";
        else if (key == "Priority")
            cur.priority = QString::fromUtf8(value);
        else if (key == "Protected")
            cur.markedProtected = value == "yes";
    }
    // The text may end without a blank line, so the last stanza is filed here; after a blank line
    // `cur` is empty and nothing is added.
    finish(cur, status, out);
    return out;
}

QHash<QString, Package> readStatus(const QString& dpkgDir)
{
    QFile status;
    if (!RegularFile::openForReading(status, Paths::join(dpkgDir, QStringLiteral("status"))))
        return {};
    return parseStatus(status.readAll());
}

QHash<QString, QString> owners(const QString& infoDir, const QSet<QString>& paths)
{
    QHash<QString, QString> out;
    if (paths.isEmpty())
        return out;
    // Kept in the file system's encoding, so raw list lines can be looked up without decoding each
    // one.
    QSet<QByteArray> wanted;
    for (const QString& p : paths)
        wanted.insert(QFile::encodeName(p));
    const QDir dir(infoDir);
    const QStringList lists = dir.entryList({QStringLiteral("*.list")}, QDir::Files, QDir::Name);
    for (const QString& listName : lists) {
        QFile f(dir.filePath(listName));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray data = f.readAll();
        // "libc6:amd64.list" becomes "libc6:amd64" here and "libc6" after the cut at the colon.
        QString pkg = listName.chopped(5);
        if (const qsizetype colon = pkg.indexOf(QLatin1Char(':')); colon >= 0)
            pkg.truncate(colon);
        qsizetype start = 0;
        while (start < data.size()) {
            qsizetype end = data.indexOf('\n', start);
            if (end < 0)
                end = data.size();
            // Refers to the bytes of `data` without copying them, so `line` must not outlive this
            // round of the loop.
            const QByteArray line = QByteArray::fromRawData(data.constData() + start, end - start);
            if (wanted.contains(line)) {
                const QString path = QFile::decodeName(line);
                // Lists are read in name order, and the first one that names a path keeps it.
                if (!out.contains(path))
                    out.insert(path, pkg);
            }
            start = end + 1;
        }
        if (out.size() == paths.size())
            break;
    }
    return out;
}

bool isValidPackageName(const QString& name)
{
    // At least two characters are needed: "g++" and "libc6:i386" match, "a" does not, nor does a
    // name starting with "-", which a command could take for an option.
    static const QRegularExpression re(QStringLiteral("^[a-z0-9][a-z0-9+.-]+(:[a-z0-9-]+)?$"));
    return re.match(name).hasMatch();
}

} // namespace kv::Dpkg
