#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QVariantList>

namespace kv {

// What the folder picker shows: the subfolders of one folder (hidden ones
// left out, sorted by name as a person reads them), the folder above it and
// the places to jump to. Folders are read off the main thread; a newer
// request always wins over one still running.
class FolderPickerModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY folderChanged)
    Q_PROPERTY(QString parentFolder READ parentFolder NOTIFY folderChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    // Why the folder's content cannot be shown; empty when it can.
    Q_PROPERTY(QString error READ error NOTIFY loadingChanged)
    // [{ name, path, symbol }]: the home folder, its usual subfolders, the
    // computer's root and the external drives. Filled by refreshPlaces().
    Q_PROPERTY(QVariantList places READ places NOTIFY placesChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY loadingChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, PathRole };

    explicit FolderPickerModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString folder() const { return m_folder; }
    // Shows `path` (a path or a file URL); a path that is no folder leaves
    // the picker where it was and sets `error`.
    void setFolder(const QString& path);
    QString parentFolder() const;
    bool isLoading() const { return m_loading; }
    QString error() const { return m_error; }
    QVariantList places() const { return m_places; }

    Q_INVOKABLE void goUp();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void refreshPlaces();
    Q_INVOKABLE QString pathAt(int row) const;
    // Makes the folder `name` inside the shown folder and reloads; returns
    // the new folder's path, or an empty text with `creationError` set.
    Q_INVOKABLE QString createFolder(const QString& name);
    Q_PROPERTY(QString creationError READ creationError NOTIFY creationErrorChanged)
    QString creationError() const { return m_creationError; }

    // The subfolders of `folder`, hidden ones left out, in reading order
    // (case-insensitive, numbers by value). Empty with `error` set when the
    // folder cannot be listed.
    static QStringList subfolders(const QString& folder, QString* error = nullptr);
    // A folder path from a path or a file URL, cleaned; "~" is the home folder.
    static QString normalized(const QString& pathOrUrl);

signals:
    void folderChanged();
    void loadingChanged();
    void placesChanged();
    void creationErrorChanged();

private:
    void setCreationError(const QString& text);

    QString m_folder;
    QStringList m_names;
    bool m_loading = false;
    QString m_error;
    QVariantList m_places;
    QString m_creationError;
    quint64 m_generation = 0;
};

void registerControlsQmlTypes();

} // namespace kv
