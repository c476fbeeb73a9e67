#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

// Deleting for good: the one routine behind emptying the Trash, deleting a
// Trash item, removing working copies and the application's own files. It
// never follows a link and never leaves the file system on which the item's
// folder lies (as `rm -r --one-file-system`), so a drive mounted inside a
// folder keeps its files. Paths travel as bytes from each listing to the
// system call that removes the entry.
namespace kv::PermanentDelete {

struct Report {
    qint64 removed = 0;             // entries deleted
    QList<QByteArray> left;         // entries still there, each once (capped)
    qint64 leftCount = 0;           // how many entries were left in all
    QList<QByteArray> otherDevices; // mounted folders that were never entered
    int firstError = 0;             // errno of the first failure, 0 if none

    bool gone() const { return leftCount == 0; }
    // Nothing when the item is gone; otherwise one sentence for the user
    // naming `itemName` and what was left of it.
    QString describe(const QString& itemName) const;
    void merge(const Report& other);
};

// Deletes the item at `path` (a file, link or whole folder). A path at which
// nothing stands counts as gone.
Report remove(const QByteArray& path);
Report remove(const QString& path);

// Deletes the entry `name` of the open folder `folderFd`, staying on that
// folder's file system. `shownPath` is the entry's path, used in the report.
Report removeAt(int folderFd, const QByteArray& name, const QByteArray& shownPath);

// The names of the entries of the open folder `folderFd` as the system gives
// them ("." and ".." left out), in listing order; `error` gets the errno
// when the listing fails part-way or cannot start.
std::vector<QByteArray> entryNames(int folderFd, int* error = nullptr);


} // namespace kv::PermanentDelete
