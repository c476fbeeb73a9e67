#pragma once

#include "Overview/FileNode.h"
#include "Platform/Background.h"

#include <QAbstractListModel>
#include <QHash>
#include <atomic>
#include <memory>

namespace kv {

// The disk explorer's tree, shown as a flat list of visible rows: each open
// folder is followed by its entries, or by a "Scanning..." or "Empty Folder"
// row. Folders are sized off the main thread one level at a time; a newer
// request always wins over an older one still running.
class DiskExplorerViewModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY stateChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY stateChanged)
    Q_PROPERTY(QString selectedFolder READ selectedFolder NOTIFY stateChanged)
    // The folder as the path line shows it: one line, "⏎" for a break.
    Q_PROPERTY(QString selectedFolderText READ selectedFolderText NOTIFY stateChanged)
    Q_PROPERTY(QString itemCountText READ itemCountText NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    // True while an item handed to the Trash is on its way.
    Q_PROPERTY(bool isTrashing READ isTrashing NOTIFY trashingChanged)
public:
    enum RowKind { NodeRow = 0, LoadingRow = 1, EmptyRow = 2 };
    Q_ENUM(RowKind)
    enum Role {
        NameRole = Qt::UserRole + 1, PathRole, SizeTextRole, IconRole, ColorRole, IsDirectoryRole,
        DepthRole, IsExpandedRole, IsLoadingRow, KindRole, NodeIdRole
    };

    explicit DiskExplorerViewModel(QObject* parent = nullptr);
    ~DiskExplorerViewModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool isScanning() const { return m_isScanning; }
    QString statusMessage() const { return m_statusMessage; }
    QString selectedFolderText() const;
    QString selectedFolder() const { return m_selectedFolder; }
    QString itemCountText() const { return QString::number(m_rootNodes.size()) + QStringLiteral(" items"); }
    QString errorMessage() const { return m_errorMessage; }
    bool isTrashing() const { return !m_trashing.isNull(); }
    const std::vector<std::unique_ptr<FileNode>>& rootNodes() const { return m_rootNodes; }
    FileNode* nodeAt(int row) const;
    // A row's node, by an id that stays valid while rows above it come and
    // go (a folder finishing its load inserts rows); empty for non-node rows.
    Q_INVOKABLE QString nodeIdAt(int row) const;

    // Shown: scans the selected folder unless a tree is already there.
    Q_INVOKABLE void appear();
    // The folder shown, kept while something else borrows the window (a
    // scripted screenshot run) and looked at afresh when it comes back.
    Q_INVOKABLE QVariant keptState() const { return m_selectedFolder; }
    Q_INVOKABLE void restoreKeptState(const QVariant& state);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void chooseFolder(const QString& pathOrUrl);
    Q_INVOKABLE void scanDirectory(const QString& path);
    Q_INVOKABLE void toggleExpanded(int row);
    Q_INVOKABLE void setExpanded(int row, bool expanded);
    // Context menu actions, addressed by node id: the menu and the
    // confirmation stay open while loads change the row numbers.
    Q_INVOKABLE void revealInFinder(const QString& nodeId) const;
    Q_INVOKABLE void requestLinkFolder(const QString& nodeId) const;
    // Moves the node's item to the Trash (after the view has confirmed) on
    // this screen's worker (a folder on another drive is copied to its
    // Trash): false, and nothing happens, when the guard refuses, the node
    // is gone or another item is on its way. When it lands, its row goes
    // (if still shown) on success, or errorMessage is set on failure.
    Q_INVOKABLE bool moveToTrash(const QString& nodeId);
    Q_INVOKABLE QString confirmTrashMessage(const QString& nodeId) const;
    Q_INVOKABLE void clearError();

    // The direct entries of a folder, hidden entries and symbolic links left
    // out, folders sized as `du -s -B1` sizes them, in listing order.
    static QList<FileEntry> scanLevel(const QString& folder, const std::atomic<bool>* cancel = nullptr);
    static std::vector<std::unique_ptr<FileNode>> createDemoNodes();
    // The demo machine's home folder, which the demo tree lists.
    static QString demoHome();

signals:
    void stateChanged();
    void errorMessageChanged();
    // A "RequestLinkFolder" notification asked to move and link this item.
    void linkRequested(const QString& path);
    void trashingChanged();
    // A move to the Trash landed (tests wait for it).
    void trashFinished(const QString& nodeId, bool moved);

private:
    struct Row {
        FileNode* node;
        int kind;
        int depth;
        bool operator==(const Row& o) const { return node == o.node && kind == o.kind && depth == o.depth; }
    };
    FileNode* nodeById(const QString& nodeId) const;
    void loadChildren(FileNode* node);
    void rebuildRows();
    void appendRows(QList<Row>& rows, FileNode* node, int depth) const;
    void indexNodes(FileNode* node, bool add);
    void shrinkFoldersAbove(const FileNode* gone);
    void removeNode(FileNode* n);
    void cancelLoads();
    void setRoots(std::vector<std::unique_ptr<FileNode>> roots);
    static std::vector<std::unique_ptr<FileNode>> makeNodes(QList<FileEntry> entries);

    std::vector<std::unique_ptr<FileNode>> m_rootNodes;
    QList<Row> m_rows;
    QHash<QUuid, FileNode*> m_alive;
    QHash<QUuid, std::shared_ptr<std::atomic<bool>>> m_loads;
    Latest m_scans;
    bool m_isScanning = false;
    QString m_statusMessage;
    QString m_selectedFolder;
    QString m_errorMessage;
    QUuid m_trashing;   // the node on its way to the Trash, or null
    // One move to the Trash at a time; declared last, so it is waited for first.
    WorkerPool m_trashPool;
};

} // namespace kv
