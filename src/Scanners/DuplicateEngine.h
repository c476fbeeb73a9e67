#pragma once

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <array>
#include <memory>
#include <atomic>
#include <functional>
#include <vector>

// Finding files with the same content below a folder. Plain C++ over QtCore,
// so that the screen's service and a command-line tool run the same code.
//
// Files are bucketed by exact size; only buckets of two or more files are
// read. Within a bucket the files are read side by side in large sequential
// chunks and split wherever their bytes differ, so a group holds only files
// whose whole content is identical, and a file that differs from the others
// early is dropped after its first chunk. A group can carry the partial
// digest of its content (SHA-256 of the first 64 KiB and, above 128 KiB, the
// last 64 KiB), the key under which a group is ignored or skipped; it is
// worked out only when asked for, since hashing costs more than comparing.
namespace kv::DuplicateEngine {

struct Options {
    qint64 minSize = 0;              // a file of exactly this size takes part
    bool showDeveloperFiles = false; // false: developer folders and extensions are left out
    const std::atomic<bool>* cancel = nullptr;
    int threads = 0;                 // 0: as many as the file walker uses
    // Give every group its digest (always done when leaveOut is set).
    bool digests = false;
    // Groups whose digest it accepts are left out (ignored or skipped
    // groups). Called from worker threads.
    std::function<bool(const QByteArray& digestHex)> leaveOut;
    // Progress, called from worker threads: each time the number of files
    // found reaches a multiple of 100; once when the comparison starts, with
    // the number of buckets to compare; after each bucket.
    std::function<void(qint64 filesFound)> filesFound;
    std::function<void(int buckets)> comparing;
    std::function<void(int done, int total)> bucketDone;
};

struct Storage;

// One copy of a group. Its path lives in the result's tables (Result::path),
// so that a result over many files stays small.
struct Copy {
    quint32 worker = 0;
    quint32 index = 0;
    qint64 modifiedNs = 0;   // content modification time, ns since the Unix epoch
    qint64 linkCount = 1;
    quint64 device = 0;      // with the inode, tells hard links to one file apart from copies
    quint64 inode = 0;
};

struct Group {
    qint64 size = 0;                 // of one copy
    std::array<quint8, 32> digest{}; // the partial digest, when asked for
    bool hasDigest = false;
    quint32 first = 0;               // its copies: Result::copies[first, first + count)
    quint32 count = 0;               // newest first; equal times in path order
    quint32 distinct = 0;            // distinct files: hard links to one file count once
    // Bytes that hard links share count once.
    qint64 wasted() const { return size * (qint64(std::max<quint32>(distinct, 1)) - 1); }
};

struct Result {
    std::vector<Group> groups;  // most wasted space first
    std::vector<Copy> copies;
    qint64 filesFound = 0;      // files that passed the filters
    int buckets = 0;            // size buckets of two or more files
    bool cancelled = false;
    // The folder itself is one no scan searches (a system folder, or the
    // application's own): nothing below it was looked at.
    bool systemFolder = false;

    QByteArray path(const Copy& copy) const;
    // The digest as 64 lower-case hex digits; empty when it was not asked for.
    static QByteArray hex(const Group& group);

    std::shared_ptr<const Storage> storage;
};

// Hard links to one file (same device and inode) are read once and each
// listed; two of them form a group even without another copy. Hidden
// entries, package contents and symbolic links never take part.
Result find(const QString& root, const Options& options);

// The partial digest of an open file, as 64 lower-case hex digits.
QByteArray partialDigest(int fd);
// Same for a path; empty when the file cannot be opened.
QByteArray partialDigest(const QString& path);

} // namespace kv::DuplicateEngine
