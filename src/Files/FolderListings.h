#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>

namespace kv {

// True for local file systems that set the times of files and folders from
// this machine's clock, in nanoseconds, on every change.
bool keepsLocalFineTimes(int fd);
bool keepsLocalFineTimes(const char* path);

// What identifies one state of a folder's list of names: adding, removing or
// renaming an entry changes the folder's modification and change times.
struct FolderStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FolderStamp&) const = default;
};

// The names and types of folders as a walk last read them, kept in a file in
// the cache folder so that a later walk can skip reading folders that have not
// changed. A listing is a run of records: the entry's type as getdents gives
// it (DT_REG, DT_DIR, …), its name, and a NUL byte.
//
// A listing is answered only for a folder with the very stamp it was read
// with, and only kept when the folder had not changed for a while before it
// was read (timestamps have a granularity: a change in the same tick as the
// stamp would otherwise go unseen), on file systems whose folder times are
// kept by this machine's own clock. The file is written whole and renamed
// into place, is checked when read and started afresh when it does not check,
// and holds at most `maxBytes` of listings, the most recently used first.
// Safe to use from several threads at once.
class FolderListings {
public:
    // The cache of $XDG_CACHE_HOME/Kestrelvault, resolved now.
    static QString defaultFilePath();

    // Folder times closer than `settleNs` to the reading (or after it) are
    // not trusted.
    static constexpr qint64 kSettleNs = 2'000'000'000;

    explicit FolderListings(const QString& filePath, qint64 maxBytes = qint64(64) << 20, qint64 settleNs = kSettleNs);
    ~FolderListings();
    FolderListings(const FolderListings&) = delete;
    FolderListings& operator=(const FolderListings&) = delete;

    // Reads the stamp of an open folder; false when it cannot be read or the
    // folder lies on a file system whose times are not to be trusted here.
    static bool stampOf(int folderFd, FolderStamp& stamp);

    // The listing of `folder` when it was read with this stamp.
    std::optional<QByteArray> lookup(const QByteArray& folder, const FolderStamp& stamp);
    // Keeps a listing that was read whole starting at `readAtNs` (the real
    // time clock) and whose folder had `stamp` before and after reading.
    void remember(const QByteArray& folder, const FolderStamp& stamp, qint64 readAtNs, const QByteArray& listing);

    // Writes the file when something changed; listings not used for 30 days
    // and those past the size limit are left out.
    bool save();

    qsizetype size() const;

private:
    struct Listing {
        FolderStamp stamp;
        qint64 usedAtSecs = 0;
        QByteArray names;
    };
    void load();

    QString m_path;
    qint64 m_maxBytes;
    qint64 m_settleNs;
    // The file as mapped; listings loaded from it point into it.
    void* m_map = nullptr;
    size_t m_mapSize = 0;
    mutable QMutex m_mutex;
    QHash<QByteArray, Listing> m_listings;
    qint64 m_nowSecs = 0;
    bool m_changed = false;
};

} // namespace kv
