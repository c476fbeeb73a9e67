#pragma once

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
    FileNode(QString path, QString name, qint64 size, bool isDirectory, bool isExpanded = false,
             qint64 allocatedSize = -1);

    const QUuid id = QUuid::createUuid();
    const QString path;
    const QString name;
    // A file's own size, or a folder's total when it was read; a folder's
    // total only shrinks when an item below it is moved to the Trash.
    qint64 size;
    // What the item adds to its folder's total (blocks on disk).
    const qint64 allocatedSize;
    const bool isDirectory;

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
    qint64 allocated = 0;
    bool isDirectory = false;
};

// Largest first; equal sizes keep their listing order.
void sortBySize(QList<FileEntry>& entries);

} // namespace kv
