/*
 * Lets the link tests call asynchronous service operations as if they were blocking, and lets them
 * inspect the disk directly instead of asking the service what it did. The blocking wrappers share
 * one pattern: start the operation with a callback that stores the result, run a local event loop
 * until that callback or a 60-second timer quits it, then wait for the service to go idle. Disk
 * readers such as snapshot and registryOnDisk belong after a wrapper has returned, when the tree
 * and the registry have settled.
 */
#pragma once

#include "Linking/LinkService.h"
#include "Files/Trash.h"
#include "support/LoopDrive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include "support/Printers.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include <sys/mount.h>
#include <unistd.h>

namespace linktest {

// A tmpfs stands for the second drive wherever a block device is not needed.
using ScratchDrive = kvtest::TmpfsMount;

// GTEST_SKIP returns from the enclosing function, so use this directly in a test body; in a helper
// it would end only the helper.
#define REQUIRE_SCRATCH_DRIVE(drive)                                                                          \
    if (!(drive).ok())                                                                                        \
    GTEST_SKIP() << "needs root to mount a tmpfs as the second drive (running as uid " << ::geteuid() << ")"

// The same length and seed give the same bytes, so a test can rebuild expected content instead of
// keeping it.
inline QByteArray randomBytes(int n, quint32 seed)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator g(seed);
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>(g.bounded(256));
    return b;
}

// Working copies (".kestrelvault-*") left anywhere below `root`.
inline QStringList workingCopies(const QString& root)
{
    QStringList out;
    // The Hidden filter is essential because the names searched for start with a dot; System also
    // lists links whose target is gone.
    QDirIterator it(root, {".kestrelvault-*"}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

// An empty array means either an empty file or one that can't be opened, so check existence
// separately where that matters.
inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Relative path -> "file <size> <sha1>", "dir" or "link -> <target as written>".
inline std::map<std::string, std::string> snapshot(const QString& root)
{
    // The map sorts by path, so two snapshots compare equal whatever order the directory iterator
    // returns entries in.
    std::map<std::string, std::string> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo fi(p);
        const std::string rel = QDir(root).relativeFilePath(p).toStdString();
        // Links must be tested first: isDir() follows them, so a link to a folder would otherwise
        // be recorded as "dir".
        if (fi.isSymLink()) {
            char buf[4096];
            // readlink adds no terminating zero, hence the string is built from the returned
            // length; a failure (-1) gives an empty target.
            const ssize_t n = ::readlink(QFile::encodeName(p).constData(), buf, sizeof buf);
            out[rel] = "link -> " + std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
        } else if (fi.isDir()) {
            out[rel] = "dir";
        } else {
            const QByteArray data = readAll(p);
            out[rel] = "file " + std::to_string(data.size()) + " " +
                       QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex().toStdString();
        }
    }
    return out;
}

// What the registry file on disk holds now (nothing when it can't be read).
inline QList<kv::LinkedFile> registryOnDisk()
{
    auto r = kv::decodeRegistry(readAll(kv::LinkRegistryStore::path()));
    return r.ok() ? r.value() : QList<kv::LinkedFile>{};
}

// The names in every Trash's files folder.
inline QStringList trashedNames()
{
    QStringList out;
    // Only bare names are collected, so the same name in two Trash folders appears twice.
    for (const QString& f : kv::Trash::filesFolders())
        out += QDir(f).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return out;
}

// A timeout comes back as a "refused" error with the text "timed out", so print the message when a
// move fails unexpectedly.
inline kv::Result<kv::LinkedFile, kv::LinkError> moveSync(kv::LinkService& s, const QString& file,
                                                          const QString& destination)
{
    std::optional<kv::Result<kv::LinkedFile, kv::LinkError>> result;
    QEventLoop loop;
    s.moveAndLink(file, destination, &loop, [&](const kv::Result<kv::LinkedFile, kv::LinkError>& r) {
        result = r;
        loop.quit();
    });
    // The loop is the timer's context object, so an early return destroys the loop and the pending
    // timer call with it.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    // The registry is written after the result, off this thread.
    s.waitForIdle();
    // The optional is empty only if the callback never ran, which keeps a timeout apart from a
    // failure the service reported.
    if (!result)
        return kv::Result<kv::LinkedFile, kv::LinkError>::failure({kv::LinkError::Kind::refused, "timed out"});
    return *result;
}

inline kv::Result<void, QString> restoreSync(kv::LinkService& s, const kv::LinkedFile& row, bool deleteCopy)
{
    std::optional<kv::Result<void, QString>> result;
    QEventLoop loop;
    s.restore(row, deleteCopy, &loop, [&](const kv::Result<void, QString>& r) {
        result = r;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    // Waiting here lets a test read the registry straight after the call.
    s.waitForIdle();
    if (!result)
        return kv::Result<void, QString>::failure("timed out");
    return *result;
}

// A row as it would stand in the registry, for tests that need no real move.
inline kv::LinkedFile row(const QString& name, const QString& original, const QString& destination,
                          qint64 size = 0, double date = 700000000.0)
{
    kv::LinkedFile f;
    // Each call makes a fresh id, so two rows built from the same arguments still differ.
    f.id = QUuid::createUuid();
    f.fileName = name;
    f.originalPath = original;
    f.destinationPath = destination;
    f.fileSize = size;
    f.mediaType = kv::mediaTypeForPath(name);
    f.dateLinked = date;
    return f;
}

// Runs one relink operation and waits for its results and for the service
// to settle.
inline QList<kv::LinkService::RelinkResult> relinkSync(kv::LinkService& s,
                                                       const QList<kv::LinkService::RelinkItem>& items)
{
    std::optional<QList<kv::LinkService::RelinkResult>> results;
    QEventLoop loop;
    s.relinkAll(items, &loop, [&](const QList<kv::LinkService::RelinkResult>& r) {
        results = r;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    s.waitForIdle();
    // A timeout gives an empty list, the same as an operation that reported no results.
    return results.value_or(QList<kv::LinkService::RelinkResult>{});
}

inline kv::LinkService::RelinkResult relinkSync(kv::LinkService& s, const kv::LinkedFile& row,
                                                const QString& destination)
{
    // The outer braces make a one-item list, which selects the list overload above.
    const auto results = relinkSync(s, {kv::LinkService::RelinkItem{row, destination, {}, {}}});
    return results.isEmpty() ? kv::LinkService::RelinkResult::failure("timed out") : results.first();
}

} // namespace linktest
