#pragma once

#include "Files/ListedItem.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>
#include <vector>

namespace kv {

// One entry of the disk explorer's tree. A folder's entries are read only
// when it is first opened; until then `children` is absent.
class FileNode {
public:
    FileNode(QString path, QString name, qint64 size, bool isDirectory, bool isExpanded = false);

    const QUuid id = QUuid::createUuid();
    const QString path;
    const QString name;
    // A file's own size, or a folder's total when it was read: the sum of
    // its files' sizes, so a folder never shows less than a sparse file in
    // it. A folder's total only shrinks when an item below it is moved to
    // the Trash.
    qint64 size;
    const bool isDirectory;
    // The entry the listing found (unknown for demo nodes).
    ListedItem listed;

    // Absent: not read yet. Empty: a file, or a folder with nothing listed.
    std::optional<std::vector<std::unique_ptr<FileNode>>> children;
    bool isLoading = false;
    bool isExpanded = false;
    FileNode* parent = nullptr;

    QString formattedSize() const;
    QString icon() const;
    QString color() const;

    void setChildren(std::vector<std::unique_ptr<FileNode>> nodes);
    // Detaches and destroys one entry; false when it is not a child.
    bool removeChild(const FileNode* child);
};

// One listed entry as read from the disk, before it becomes a node.
struct FileEntry {
    QString path;
    QString name;
    qint64 size = 0;
    bool isDirectory = false;
    ListedItem listed;   // the entry listed: what Move to Trash takes
};

// Largest first; equal sizes keep their listing order.
void sortBySize(QList<FileEntry>& entries);

} // namespace kv
