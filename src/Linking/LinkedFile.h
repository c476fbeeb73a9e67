#pragma once

#include "Platform/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

class QFile;
#include <array>
#include <optional>

namespace kv {

// One registry row: an item that was moved to another drive and replaced by
// a symbolic link at its old path.
struct LinkedFile {
    QUuid id;
    QString originalPath;
    QString destinationPath;
    QString fileName;
    qint64 fileSize = 0;
    QString mediaType;
    // Seconds since 1 January 2001 UTC, kept as stored so that a row read and
    // written again keeps its date to the last digit.
    double dateLinked = 0.0;
    // Whether a folder was linked, as it was at link time: the copy may be on
    // a drive that is unplugged when the row is shown. Unknown for rows
    // written before it was recorded (stored only when known).
    std::optional<bool> isDirectory;

    QDateTime dateLinkedTime() const;
    void setDateLinked(const QDateTime& when);

    // True while demo data is shown; otherwise whether something exists at
    // the destination (following links). Asked afresh on every call.
    bool isHealthy() const;

    bool operator==(const LinkedFile&) const = default;
};

// The layout under a drive's base folder in which destinations are proposed.
enum class FolderStructure { mediaType, dateOnly, originalPath, flat };

inline constexpr std::array<FolderStructure, 4> allFolderStructures = {
    FolderStructure::mediaType, FolderStructure::dateOnly, FolderStructure::originalPath, FolderStructure::flat};

QString rawValue(FolderStructure s);
std::optional<FolderStructure> folderStructureFromRaw(const QString& raw);

// The error of a link operation, carrying the text shown to the user.
struct LinkError {
    enum class Kind {
        externalDriveFull,
        externalDriveReadOnly,
        copyFailed,
        trashFailed,
        symlinkFailed,
        verificationFailed,
        // A file-system error passed on as the system worded it.
        fileSystem,
        // The request itself is unsafe (a link moved again, a destination
        // inside the item …); nothing was touched.
        refused,
        // The item was written to while it was being copied: the copy was
        // discarded and the item stays where it was.
        sourceChanged,
        // The drive chosen for the copy is not mounted (its folder is an
        // empty folder of the startup disk): nothing was written.
        driveNotConnected,
    };
    Kind kind = Kind::copyFailed;
    QString detail;

    QString message() const;
    bool operator==(const LinkError&) const = default;
};

// "Audio", "Video", "Images" or "Other" by the lower-cased file extension.
QString mediaTypeForPath(const QString& path);

// The registry file's content: one JSON array, one object per row.
QByteArray encodeRegistry(const QList<LinkedFile>& rows);
// Fails with a description when the text is not an array of complete rows;
// there is no partial result.
Result<QList<LinkedFile>, QString> decodeRegistry(const QByteArray& json);

// The most a registry file may hold (some hundred thousand rows): a larger
// one, on this computer or on a drive, is refused without being read.
inline constexpr qint64 maxRegistryBytes = qint64(64) * 1000 * 1000;
// Reads and decodes the registry from an open file; fails with "The file is
// too large …" when it holds more than maxRegistryBytes.
Result<QList<LinkedFile>, QString> readRegistry(QFile& file);

} // namespace kv

Q_DECLARE_METATYPE(kv::LinkedFile)
