#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

// What dpkg's own database says about installed packages, read from its
// files directly: "status" for each package's facts, "info/<pkg>.list" for
// the files each package owns.
namespace kv::Dpkg {

struct Package {
    QString name;
    QString version;
    qint64 installedSizeKiB = 0;
    bool essential = false;
    QString priority;
    bool markedProtected = false;   // "Protected: yes"

    // Essential, required and protected packages are never offered for removal.
    bool isProtected() const { return essential || markedProtected || priority == QLatin1String("required"); }
};

// The packages that are installed ("Status: install ok installed", or any
// "… installed" state that still holds files), by name.
QHash<QString, Package> parseStatus(const QByteArray& statusText);

// The installed packages of the database in `dpkgDir`, read from its
// "status" file; none when it cannot be read. The file is opened as any
// file another program writes, so a pipe put at its name is never waited on.
QHash<QString, Package> readStatus(const QString& dpkgDir);

// Which package owns each of `paths`, from the ".list" files in `infoDir`
// (a package name keeps any ":arch" qualifier out). Paths no package owns
// are left out.
QHash<QString, QString> owners(const QString& infoDir, const QSet<QString>& paths);

// A name apt and dpkg accept as a package (lower case letters, digits,
// "+", "-", "."; optionally ":arch"); nothing else is ever passed on.
bool isValidPackageName(const QString& name);

} // namespace kv::Dpkg
