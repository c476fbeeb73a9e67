/*
 * Builds and links tree nodes: a folder owns its children, and each child points back to it
 * through a plain pointer set by setChildren.
 */
#include "Overview/FileNode.h"

#include "Format/ByteFormat.h"

#include <algorithm>

namespace kv {

FileNode::FileNode(QString p, QString n, qint64 s, bool dir, bool expanded)
    : path(std::move(p)),
      name(std::move(n)),
      size(s),
      isDirectory(dir),
      isExpanded(expanded)
{
    // A file gets an empty list at once, so absent children can only mean a folder not read yet.
    if (!isDirectory)
        children.emplace();
}

QString FileNode::formattedSize() const { return ByteFormat::file(size); }
QString FileNode::icon() const { return isDirectory ? QStringLiteral("folder.fill") : QStringLiteral("doc.fill"); }
QString FileNode::color() const { return isDirectory ? QStringLiteral("blue") : QStringLiteral("gray"); }

void FileNode::setChildren(std::vector<std::unique_ptr<FileNode>> nodes)
{
    for (auto& n : nodes)
        n->parent = this;
    children = std::move(nodes);
}

bool FileNode::removeChild(const FileNode* child)
{
    if (!children)
        return false;
    auto it = std::find_if(children->begin(), children->end(), [child](const auto& n) { return n.get() == child; });
    if (it == children->end())
        return false;
    // Destroys the child and its whole subtree; the pointer passed in is dead afterwards.
    children->erase(it);
    return true;
}

void sortBySize(QList<FileEntry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const FileEntry& a, const FileEntry& b) { return a.size > b.size; });
}

} // namespace kv
