/*
 * Reads folders on background workers, keeps the result as a tree of FileNode objects, and
 * flattens the open part of that tree into m_rows, which the view reads. scanDirectory replaces
 * the whole tree, loadChildren fills in one folder, and opening, closing or trashing a node ends
 * in rebuildRows. Background work carries copies of paths and ids rather than node pointers, and
 * looks the node up in m_alive when it lands, because the tree may have changed meanwhile. So
 * m_alive has to follow the tree whenever nodes are added or destroyed.
 */
#include "Overview/DiskExplorerViewModel.h"

#include "Format/NameText.h"
#include "Platform/SysError.h"
#include "Platform/Workspace.h"

#include "Demo/DemoDataService.h"
#include "Platform/Console.h"
#include "Files/FileWalker.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/UniqueFd.h"
#include "Files/Trash.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

DiskExplorerViewModel::DiskExplorerViewModel(QObject* parent) : QAbstractListModel(parent)
{
    // Only the path is set here; the first scan waits for appear, or for another call that scans.
    m_selectedFolder = Paths::home();
    NotificationCenter::defaultCenter().addObserver(Notifications::demoModeChanged, this,
                                                    [this](const QVariant&) { scanDirectory(m_selectedFolder); });
    // This is the notification that requestLinkFolder posts. An object that is not a local file
    // URL is ignored.
    NotificationCenter::defaultCenter().addObserver(Notifications::requestLinkFolder, this, [this](const QVariant& object) {
        const QUrl url = object.toUrl();
        if (url.isValid() && url.isLocalFile())
            emit linkRequested(Paths::fromUrlOrPath(url));
    });
}

DiskExplorerViewModel::~DiskExplorerViewModel()
{
    m_scans.supersede();   // a scan still running stops
    // Folder loads have flags of their own, which superseding the scan does not touch.
    cancelLoads();
}

// Reading the disk

QList<FileEntry> DiskExplorerViewModel::scanLevel(const QString& folder, const std::atomic<bool>* cancel)
{
    QList<FileEntry> out;
    // Opening the folder first tells an unreadable one from an empty one, so that the reason can
    // be logged. The caller gets an empty list in both cases. O_DIRECTORY makes a plain file fail
    // here too.
    if (const UniqueFd fd(::open(Paths::toNative(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        fd.get() < 0) {
        // Copied at once, because building the message may itself change errno.
        const int err = errno;
        Console::line(QStringLiteral("Error scanning ") + QUrl::fromLocalFile(folder).toString() + QStringLiteral(": ") +
                      sysError(err));
        return out;
    }
    // One parallel walk sizes every child at once: each entry is added to
    // the child of `folder` it lies under.
    // A folder's size is the sum of its files' sizes, every name of a file
    // counted, as the move-and-link and the wizard measure it too.
    WalkOptions o;
    o.cancel = cancel;
    o.splitByBranch = true;
    // A hidden direct child is left out of the list, so its contents need no walk. Deeper hidden
    // folders are still entered: `.git` inside `project` counts towards the size of `project`,
    // while a `.cache` directly in the folder is skipped.
    o.shouldDescend = [](const WalkEntry& e) { return !(e.depth == 1 && e.name.startsWith('.')); };
    const WalkTotals totals = FileWalker::walk(folder, o);
    for (const BranchTotals& b : totals.branches) {
        if (b.name.startsWith('.') || b.isSymlink)
            continue;   // hidden entries and links are not listed
        FileEntry e;
        e.name = Paths::fromNative(b.name);
        e.path = Paths::join(folder, e.name);
        e.isDirectory = b.isDir;
        // A folder takes the total gathered for its branch, a file its own size.
        e.size = b.isDir ? b.logicalBytes : b.logicalSize;
        // Captured at listing time, so that a later move to the Trash can name this very entry and
        // not just its path.
        e.listed = ListedItem::capture(e.path);
        out << e;
    }
    return out;
}

std::vector<std::unique_ptr<FileNode>> DiskExplorerViewModel::createDemoNodes()
{
    const QString home = demoHome();
    auto node = [&](const QString& rel, qint64 size, bool dir, bool open = false) {
        const QString path = home + QLatin1Char('/') + rel;
        return std::make_unique<FileNode>(path, path.section(QLatin1Char('/'), -1), size, dir, open);
    };
    // Demo nodes do not pass through sortBySize, so each list has to be written largest first. The
    // five sizes add up to the total given for Movies: 45 + 38 + 32 + 18 + 12 = 145 GB.
    std::vector<std::unique_ptr<FileNode>> movies;
    movies.push_back(node(QStringLiteral("Movies/4K_Vacation_2024.mov"), 45'000'000'000, false));
    movies.push_back(node(QStringLiteral("Movies/Wedding_Final.mov"), 38'000'000'000, false));
    movies.push_back(node(QStringLiteral("Movies/Project_Archive"), 32'000'000'000, true));
    movies.push_back(node(QStringLiteral("Movies/Drone_Footage"), 18'000'000'000, true));
    movies.push_back(node(QStringLiteral("Movies/iPhone_Exports"), 12'000'000'000, true));
    std::vector<std::unique_ptr<FileNode>> roots;
    roots.push_back(node(QStringLiteral("Movies"), 145'000'000'000, true, true));
    // The children keep a plain pointer to this node. It stays good when the vectors move, since
    // the node itself stays put on the heap.
    roots.back()->setChildren(std::move(movies));
    roots.push_back(node(QStringLiteral("Pictures"), 38'600'000'000, true));
    roots.push_back(node(QStringLiteral("Documents"), 24'500'000'000, true));
    roots.push_back(node(QStringLiteral("Music"), 18'200'000'000, true));
    roots.push_back(node(QStringLiteral("Downloads"), 12'800'000'000, true));
    roots.push_back(node(QStringLiteral("Library"), 8'500'000'000, true));
    roots.push_back(node(QStringLiteral("Desktop"), 4'200'000'000, true));
    return roots;
}

std::vector<std::unique_ptr<FileNode>> DiskExplorerViewModel::makeNodes(QList<FileEntry> entries)
{
    // The list is taken by value, so sorting leaves the caller's copy as it was. Rows later follow
    // this order.
    sortBySize(entries);
    std::vector<std::unique_ptr<FileNode>> nodes;
    nodes.reserve(size_t(entries.size()));
    for (const FileEntry& e : entries) {
        nodes.push_back(std::make_unique<FileNode>(e.path, e.name, e.size, e.isDirectory, false));
        nodes.back()->listed = e.listed;
    }
    return nodes;
}

// Scanning

void DiskExplorerViewModel::appear()
{
    // A folder that turned out to be empty also has no root nodes, so it is scanned again each
    // time the screen appears.
    if (m_rootNodes.empty() && !m_isScanning)
        scanDirectory(m_selectedFolder);
}

void DiskExplorerViewModel::restoreKeptState(const QVariant& state)
{
    const QString folder = state.toString();
    if (!folder.isEmpty())
        scanDirectory(folder);
}

void DiskExplorerViewModel::refresh() { scanDirectory(m_selectedFolder); }

void DiskExplorerViewModel::chooseFolder(const QString& pathOrUrl)
{
    const QString path = Paths::fromUrlOrPath(pathOrUrl);
    if (path.isEmpty())
        return;
    m_selectedFolder = QFileInfo(path).absoluteFilePath();
    scanDirectory(m_selectedFolder);
}

void DiskExplorerViewModel::cancelLoads()
{
    // Each flag is shared with its worker, so it outlives the clearing of m_loads, and the landing
    // callback still sees it set.
    for (const auto& flag : std::as_const(m_loads))
        flag->store(true);
    m_loads.clear();
}

QString DiskExplorerViewModel::selectedFolderText() const
{
    // Demo data is the demo machine's home, whichever folder was chosen here.
    return DemoDataService::isDemoMode() ? demoHome() : NameText::oneLine(m_selectedFolder);
}

QString DiskExplorerViewModel::demoHome() { return QStringLiteral("/Users/creator"); }

void DiskExplorerViewModel::scanDirectory(const QString& path)
{
    // The scan before is stopped and its late result dropped.
    const Latest::Ticket scan = m_scans.next();
    // These loads belong to folders of the tree that is about to be dropped.
    cancelLoads();
    // The argument may be m_selectedFolder itself, as when refresh calls this; assigning a QString
    // to itself changes nothing.
    m_selectedFolder = path;
    m_isScanning = true;
    // The root folder has no last component of its own; it is called "/".
    const QString shownPath = DemoDataService::isDemoMode() ? demoHome() : path;
    const QString shownName = QFileInfo(shownPath).fileName();
    m_statusMessage = QStringLiteral("Scanning ") + NameText::oneLine(shownName.isEmpty() ? shownPath : shownName) +
                      QStringLiteral("...");
    // The old rows go at once, so no entry of the previous folder can be clicked while the new one
    // is read.
    setRoots({});
    emit stateChanged();

    if (DemoDataService::isDemoMode()) {
        QTimer::singleShot(300, this, [this, scan] {
            // Another scan may have started during the 300 ms wait; its tree must not be replaced
            // by this one.
            if (!scan.isCurrent())
                return;
            setRoots(createDemoNodes());
            m_isScanning = false;
            m_statusMessage = QStringLiteral("Demo scan complete");
            emit stateChanged();
        });
        return;
    }
    // scanLevel is static and works on copies of the path and the ticket, so the worker touches no
    // member of the model. Nodes are made only in the callback, which runs if no newer scan has
    // taken over.
    runInBackground(this, [path, scan] { return scanLevel(path, &scan.superseded()); },
                    scan.ifCurrent([this](const QList<FileEntry>& entries) {
                        setRoots(makeNodes(entries));
                        m_isScanning = false;
                        m_statusMessage = QStringLiteral("Scan complete");
                        emit stateChanged();
                    }));
}

void DiskExplorerViewModel::setRoots(std::vector<std::unique_ptr<FileNode>> roots)
{
    beginResetModel();
    // m_alive and m_rows hold plain pointers into the tree. The next assignment destroys the old
    // nodes, so nothing may read m_rows until it has been refilled; the model reset brackets that
    // stretch.
    m_alive.clear();
    m_rootNodes = std::move(roots);
    for (const auto& n : m_rootNodes)
        indexNodes(n.get(), true);
    m_rows.clear();
    for (const auto& n : m_rootNodes)
        appendRows(m_rows, n.get(), 0);
    endResetModel();
}

// Adds or removes the node and everything below it. Removal has to run while the subtree still
// exists.
void DiskExplorerViewModel::indexNodes(FileNode* node, bool add)
{
    if (add)
        m_alive.insert(node->id, node);
    else
        m_alive.remove(node->id);
    if (node->children) {
        for (const auto& c : *node->children)
            indexNodes(c.get(), add);
    }
}

void DiskExplorerViewModel::loadChildren(FileNode* node)
{
    if (!node || !node->isDirectory || node->children)
        return;
    // Reopening a folder whose first load is still running starts a new
    // load; the older one is stopped and its result dropped.
    if (auto old = m_loads.value(node->id))
        old->store(true);
    // The map, the worker and the callback share this flag. Its address also identifies the load,
    // which is how the callback tells its own load from a later one for the same folder.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_loads.insert(node->id, cancel);
    node->isLoading = true;

    // Copied out because the node may be destroyed before the load lands.
    const QUuid id = node->id;
    const QString path = node->path;
    runInBackground(
        this, [path, cancel] { return scanLevel(path, cancel.get()); },
        [this, id, cancel](const QList<FileEntry>& entries) {
            // A missing map entry reads as a null pointer, which differs from cancel too, so a
            // load taken out of the map is dropped here.
            if (cancel->load() || m_loads.value(id) != cancel)
                return;
            // Done before the node is looked up, so that a load whose node has gone leaves no
            // entry behind.
            m_loads.remove(id);
            FileNode* n = m_alive.value(id);
            if (!n)
                return;
            n->setChildren(makeNodes(entries));
            // The folder itself is already in m_alive; only its new children are missing.
            for (const auto& c : *n->children)
                indexNodes(c.get(), true);
            n->isLoading = false;
            rebuildRows();
        });
}

// Rows

void DiskExplorerViewModel::appendRows(QList<Row>& rows, FileNode* node, int depth) const
{
    // Writes a node, then its open contents, depth first. An open folder at depth 0 that is not
    // read yet gives two rows: the folder at depth 0 and a LoadingRow at depth 1. That second row
    // points to the folder too, so a row's node is never null.
    rows.append({node, NodeRow, depth});
    if (!node->isDirectory || !node->isExpanded)
        return;
    if (!node->children)
        rows.append({node, LoadingRow, depth + 1});
    else if (node->children->empty())
        rows.append({node, EmptyRow, depth + 1});
    else
        for (const auto& c : *node->children)
            appendRows(rows, c.get(), depth + 1);
}

void DiskExplorerViewModel::rebuildRows()
{
    QList<Row> next;
    for (const auto& n : m_rootNodes)
        appendRows(next, n.get(), 0);
    // Only the stretch between the common head and tail changed; telling
    // the view just that keeps its scroll position.
    const int oldN = int(m_rows.size()), newN = int(next.size());
    // Say A, B, C are shown and A is open with a loading row: A, L, B, C becomes A, x, y, B, C.
    // Then head is 1 and tail is 2, so row 1 is removed and rows 1 to 2 are inserted.
    int head = 0;
    while (head < oldN && head < newN && m_rows[head] == next[head])
        ++head;
    // Counts only rows that head has left over. For two equal lists of three, head is 3 and tail
    // stays 0; without the limit, tail would reach 3 as well and the counts below would turn
    // negative.
    int tail = 0;
    while (tail < oldN - head && tail < newN - head && m_rows[oldN - 1 - tail] == next[newN - 1 - tail])
        ++tail;
    if (oldN - head - tail > 0) {
        beginRemoveRows({}, head, oldN - tail - 1);
        m_rows.erase(m_rows.begin() + head, m_rows.begin() + (oldN - tail));
        endRemoveRows();
    }
    if (newN - head - tail > 0) {
        beginInsertRows({}, head, newN - tail - 1);
        for (int i = head; i < newN - tail; ++i)
            m_rows.insert(i, next[i]);
        endInsertRows();
    }
    // Rows that compare equal can still have a new size, open state or loading state, so every row
    // is announced as changed.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

FileNode* DiskExplorerViewModel::nodeAt(int row) const
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].kind != NodeRow)
        return nullptr;
    return m_rows[row].node;
}

QString DiskExplorerViewModel::nodeIdAt(int row) const
{
    const FileNode* n = nodeAt(row);
    return n ? n->id.toString(QUuid::WithoutBraces) : QString();
}

FileNode* DiskExplorerViewModel::nodeById(const QString& nodeId) const
{
    // Text that is not a valid id parses to a null QUuid and gives no node.
    const QUuid id = QUuid::fromString(nodeId);
    return id.isNull() ? nullptr : m_alive.value(id);
}

int DiskExplorerViewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant DiskExplorerViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& r = m_rows[index.row()];
    // For a loading or empty row this is the folder above it, so most roles answer for that
    // folder. Name and id are left blank, which keeps actions addressed by id off such rows.
    const FileNode* n = r.node;
    switch (role) {
    case KindRole: return r.kind;
    case DepthRole: return r.depth;
    case NameRole: return r.kind == NodeRow ? NameText::oneLine(n->name) : QString();
    case PathRole: return n->path;
    case SizeTextRole: return n->formattedSize();
    case IconRole: return n->icon();
    case ColorRole: return n->color();
    case IsDirectoryRole: return n->isDirectory;
    case IsExpandedRole: return n->isExpanded;
    case IsLoadingRow: return n->isLoading;
    case NodeIdRole: return r.kind == NodeRow ? n->id.toString(QUuid::WithoutBraces) : QString();
    default: return {};
    }
}

QHash<int, QByteArray> DiskExplorerViewModel::roleNames() const
{
    // Delegates bind to these strings, so they must change together with the view. IsLoadingRow is
    // a role, not a row kind: it tells whether the node is loading.
    return {{NameRole, "name"},       {PathRole, "path"},           {SizeTextRole, "sizeText"},
            {IconRole, "icon"},       {ColorRole, "colorName"},     {IsDirectoryRole, "isDirectory"},
            {DepthRole, "depth"},     {IsExpandedRole, "isExpanded"}, {IsLoadingRow, "isLoading"},
            {KindRole, "kind"},       {NodeIdRole, "nodeId"}};
}

void DiskExplorerViewModel::toggleExpanded(int row)
{
    if (FileNode* n = nodeAt(row))
        setExpanded(row, !n->isExpanded);
}

void DiskExplorerViewModel::setExpanded(int row, bool expanded)
{
    FileNode* n = nodeAt(row);
    if (!n || !n->isDirectory || n->isExpanded == expanded)
        return;
    n->isExpanded = expanded;
    // Closing and reopening a folder during its load starts no second one; the first result fills
    // it in. A folder read before opens from the children it has kept.
    if (expanded && !n->children && !n->isLoading)
        loadChildren(n);
    rebuildRows();
}

// Actions

void DiskExplorerViewModel::revealInFinder(const QString& nodeId) const
{
    const FileNode* n = nodeById(nodeId);
    if (!n)
        return;
    Workspace::reveal(n->path);
}

void DiskExplorerViewModel::requestLinkFolder(const QString& nodeId) const
{
    // The observer set up in the constructor turns this into linkRequested.
    if (const FileNode* n = nodeById(nodeId))
        NotificationCenter::defaultCenter().post(Notifications::requestLinkFolder, QUrl::fromLocalFile(n->path));
}

QString DiskExplorerViewModel::confirmTrashMessage(const QString& nodeId) const
{
    const FileNode* n = nodeById(nodeId);
    if (!n)
        return {};
    return QStringLiteral("Move '") + NameText::oneLine(n->name) + QStringLiteral("' (") + n->formattedSize() +
           QStringLiteral(") to the Trash?");
}

bool DiskExplorerViewModel::moveToTrash(const QString& nodeId)
{
    FileNode* n = nodeById(nodeId);
    // The guard is asked last, so only for a move that could otherwise start.
    if (!n || isTrashing() || !DemoSafe::allowDestructiveAction(QStringLiteral("Move to Trash")))
        return false;
    // Set before the work starts, so that a second call is refused until this one lands.
    m_trashing = n->id;
    emit trashingChanged();
    runInBackground(
        m_trashPool, this,
        // Only the entry listed goes (a node listed without one: what is at its path then).
        [listed = n->listed.isKnown() ? n->listed : ListedItem{n->path, {}, 0, 0}] { return Trash::moveToTrash(listed); },
        [this, nodeId, name = n->name](const Result<QString, QString>& moved) {
            // Cleared before any result is reported, so a handler of the signals below can already
            // start the next move.
            m_trashing = QUuid();
            emit trashingChanged();
            if (!moved.ok()) {
                m_errorMessage = QStringLiteral("Could not move '") + NameText::oneLine(name) + QStringLiteral("' to the Trash: ") + moved.error();
                emit errorMessageChanged();
                emit trashFinished(nodeId, false);
                return;
            }
            // Posted even if the node has left the tree, since the item on disk has moved either
            // way.
            NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
            // A refresh meanwhile may have let go of the node.
            if (FileNode* gone = nodeById(nodeId))
                removeNode(gone);
            emit trashFinished(nodeId, true);
        });
    return true;
}

void DiskExplorerViewModel::removeNode(FileNode* n)
{
    if (auto load = m_loads.take(n->id))
        load->store(true);
    // Loads still running further down are not stopped here; they find their id gone from m_alive
    // and drop their result. This step and the next read the node and its parent, so both must
    // come before it is destroyed.
    indexNodes(n, false);
    shrinkFoldersAbove(n);
    if (n->parent) {
        n->parent->removeChild(n);
    } else {
        auto it = std::find_if(m_rootNodes.begin(), m_rootNodes.end(), [n](const auto& p) { return p.get() == n; });
        if (it != m_rootNodes.end())
            m_rootNodes.erase(it);
        // The number of root nodes feeds itemCountText, which is announced through stateChanged.
        emit stateChanged();
    }
    rebuildRows();
}

// The folders above a trashed item no longer hold it: their totals drop by
// its size, and each level is put back in order of size.
void DiskExplorerViewModel::shrinkFoldersAbove(const FileNode* gone)
{
    // The same order as sortBySize, so a level sorted again here matches one freshly listed.
    auto bySize = [](const auto& a, const auto& b) { return a->size > b->size; };
    for (FileNode* folder = gone->parent; folder; folder = folder->parent) {
        // Stops at zero, as the two sizes may have been read at different times. A 10 GB folder
        // that loses 6 GB drops to 4 GB and moves below a 5 GB sibling.
        folder->size = std::max<qint64>(0, folder->size - gone->size);
        // The list that holds the folder, not the folder's own children: losing an item leaves
        // those in order.
        auto& level = folder->parent ? *folder->parent->children : m_rootNodes;
        std::stable_sort(level.begin(), level.end(), bySize);
    }
}

void DiskExplorerViewModel::clearError()
{
    if (m_errorMessage.isEmpty())
        return;
    m_errorMessage.clear();
    emit errorMessageChanged();
}

} // namespace kv
