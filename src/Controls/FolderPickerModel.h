#pragma once

#include "Platform/Background.h"

#include <QAbstractListModel>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

namespace kv {

// What the folder picker and the file chooser show: the subfolders of one
// folder (hidden ones left out, sorted by name as a person reads them), then
// the files of the asked-for kinds, the folder above it and the places to
// jump to. Folders are read off the main thread; a newer request always wins
// over one still running.
class FolderPickerModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY folderChanged)
    // The folder as the path bar shows it, on one line: a line break in a
    // name as "⏎", as the rows show it. Set from the bar, each mark gives
    // back the break it stood for.
    Q_PROPERTY(QString folderText READ folderText WRITE setFolderText NOTIFY folderChanged)
    Q_PROPERTY(QString parentFolder READ parentFolder NOTIFY folderChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    // Why the folder's content cannot be shown; empty when it can.
    Q_PROPERTY(QString error READ error NOTIFY loadingChanged)
    // [{ name, path, symbol }]: the home folder, its usual subfolders, the
    // computer's root and the external drives. Filled by refreshPlaces().
    Q_PROPERTY(QVariantList places READ places NOTIFY placesChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY loadingChanged)
    // Extensions without the dot ("zip", "png"), any case: files ending in
    // one of them are listed after the folders. Empty lists folders only.
    Q_PROPERTY(QStringList fileExtensions READ fileExtensions WRITE setFileExtensions NOTIFY fileExtensionsChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, PathRole, IsFolderRole };

    struct Entry {
        QString name;
        bool isFolder = true;
    };

    explicit FolderPickerModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString folder() const { return m_folder; }
    // Shows `path` (a path or a file URL); a path that is no folder leaves
    // the picker where it was and sets `error`.
    void setFolder(const QString& path);
    QString folderText() const;
    void setFolderText(const QString& text);
    QString parentFolder() const;
    bool isLoading() const { return m_loading; }
    QString error() const { return m_error; }
    QVariantList places() const { return m_places; }
    QStringList fileExtensions() const { return m_extensions; }
    void setFileExtensions(const QStringList& extensions);

    Q_INVOKABLE void goUp();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void refreshPlaces();
    Q_INVOKABLE QString pathAt(int row) const;
    Q_INVOKABLE bool isFolderAt(int row) const;
    // Makes the folder `name` inside the shown folder and reloads; returns
    // the new folder's path, or an empty text with `creationError` set.
    Q_INVOKABLE QString createFolder(const QString& name);
    Q_PROPERTY(QString creationError READ creationError NOTIFY creationErrorChanged)
    QString creationError() const { return m_creationError; }

    // The subfolders of `folder`, hidden ones left out, in reading order
    // (case-insensitive, numbers by value). Empty with `error` set when the
    // folder cannot be listed.
    static QStringList subfolders(const QString& folder, QString* error = nullptr);
    // The subfolders, then the files ending in one of `extensions` (every
    // file when they hold "*"), each group in reading order. A link counts as what it leads to.
    static QList<Entry> entries(const QString& folder, const QStringList& extensions, QString* error = nullptr);

    // What a typed name means in `folder`: a name there, or a whole path
    // ("~/…" is in the home folder), cleaned, with `.extension` added when
    // it lacks it. Empty for an empty name.
    Q_INVOKABLE static QString typedPath(const QString& folder, const QString& name, const QString& extension = {});
    // Why a file cannot be written at `path`; empty when it can.
    Q_INVOKABLE static QString saveProblem(const QString& path);
    // Why `path` cannot be opened as a file; empty when it can.
    Q_INVOKABLE static QString openProblem(const QString& path);
    // Whether a path or file URL ("~" is the home folder) names a folder.
    Q_INVOKABLE static bool isFolder(const QString& pathOrUrl);
    Q_INVOKABLE static bool exists(const QString& path);
    // A folder path from a path or a file URL, cleaned; "~" is the home folder.
    static QString normalized(const QString& pathOrUrl);

signals:
    void folderChanged();
    void loadingChanged();
    void placesChanged();
    void creationErrorChanged();
    void fileExtensionsChanged();

private:
    void setCreationError(const QString& text);

    QString m_folder;
    QList<Entry> m_entries;
    QStringList m_extensions;
    bool m_loading = false;
    QString m_error;
    QVariantList m_places;
    QString m_creationError;
    Latest m_listings;   // a newer listing makes an older one's result void
};

} // namespace kv
