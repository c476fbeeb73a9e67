#include "Controls/FolderPickerModel.h"

#include "Format/DateText.h"
#include "Files/FileWalker.h"
#include "Platform/Paths.h"
#include "Platform/Volumes.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>
#include <QtConcurrent>
#include <algorithm>

#include <sys/stat.h>

namespace kv {

FolderPickerModel::FolderPickerModel(QObject* parent) : QAbstractListModel(parent) {}

int FolderPickerModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant FolderPickerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    const QString& name = m_names.at(index.row());
    switch (role) {
    case NameRole: return name;
    case PathRole: return pathAt(index.row());
    default: return {};
    }
}

QHash<int, QByteArray> FolderPickerModel::roleNames() const
{
    return {{NameRole, "name"}, {PathRole, "path"}};
}

QString FolderPickerModel::normalized(const QString& pathOrUrl)
{
    QString path = pathOrUrl.trimmed();
    if (path.startsWith(QLatin1String("file:")))
        path = QUrl(path).toLocalFile();
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = Paths::home() + path.mid(1);
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QDir(Paths::home()).absoluteFilePath(path));
}

QStringList FolderPickerModel::subfolders(const QString& folder, QString* error)
{
    const FolderListing listing = FileWalker::list(folder, true);
    if (!listing.ok()) {
        if (error)
            *error = QStringLiteral("The folder “%1” can’t be opened.").arg(QFileInfo(folder).fileName().isEmpty()
                                                                                 ? folder
                                                                                 : QFileInfo(folder).fileName());
        return {};
    }
    QStringList names;
    for (const FolderEntry& e : listing.entries) {
        // A link to a folder is offered like the folder it leads to.
        struct stat st;
        if (e.isDir || (e.isSymlink && ::stat(Paths::toNative(e.path).constData(), &st) == 0 && S_ISDIR(st.st_mode)))
            names << e.fileName();
    }
    QCollator collator(userLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    if (error)
        error->clear();
    return names;
}

void FolderPickerModel::setFolder(const QString& pathOrUrl)
{
    const QString path = normalized(pathOrUrl);
    if (path.isEmpty())
        return;
    if (!QFileInfo(path).isDir()) {
        m_error = QStringLiteral("“%1” is not a folder.").arg(path);
        emit loadingChanged();
        return;
    }
    if (path != m_folder) {
        m_folder = path;
        emit folderChanged();
    }
    reload();
}

QString FolderPickerModel::parentFolder() const
{
    if (m_folder.isEmpty() || m_folder == QLatin1String("/"))
        return {};
    return QFileInfo(m_folder).absolutePath();
}

void FolderPickerModel::goUp()
{
    const QString up = parentFolder();
    if (!up.isEmpty())
        setFolder(up);
}

void FolderPickerModel::reload()
{
    if (m_folder.isEmpty())
        return;
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_error.clear();
    emit loadingChanged();
    QPointer<FolderPickerModel> self(this);
    const QString folder = m_folder;
    (void)QtConcurrent::run([self, generation, folder] {
        QString error;
        const QStringList names = subfolders(folder, &error);
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, names, error] {
                if (!self || generation != self->m_generation)
                    return;
                self->beginResetModel();
                self->m_names = names;
                self->endResetModel();
                self->m_loading = false;
                self->m_error = error;
                emit self->loadingChanged();
            },
            Qt::QueuedConnection);
    });
}

QString FolderPickerModel::pathAt(int row) const
{
    if (row < 0 || row >= m_names.size())
        return {};
    return Paths::join(m_folder, m_names.at(row));
}

void FolderPickerModel::setCreationError(const QString& text)
{
    if (m_creationError == text)
        return;
    m_creationError = text;
    emit creationErrorChanged();
}

QString FolderPickerModel::createFolder(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String("..") ||
        trimmed.contains(QLatin1Char('/'))) {
        setCreationError(QStringLiteral("“%1” can’t be used as a folder name.").arg(name));
        return {};
    }
    const QString path = Paths::join(m_folder, trimmed);
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        setCreationError(QStringLiteral("The name “%1” is already taken.").arg(trimmed));
        return {};
    }
    if (!QDir().mkdir(path)) {
        setCreationError(QStringLiteral("The folder “%1” could not be created here.").arg(trimmed));
        return {};
    }
    setCreationError({});
    reload();
    return path;
}

void FolderPickerModel::refreshPlaces()
{
    QVariantList places;
    QStringList seen;
    auto add = [&](const QString& name, const QString& path, const QString& symbol) {
        if (path.isEmpty() || seen.contains(path) || !QFileInfo(path).isDir())
            return;
        seen << path;
        places << QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("path"), path},
                              {QStringLiteral("symbol"), symbol}};
    };
    const QString home = Paths::home();
    add(QFileInfo(home).fileName().isEmpty() ? QStringLiteral("Home") : QFileInfo(home).fileName(), home,
        QStringLiteral("house"));
    add(QStringLiteral("Desktop"), Paths::desktop(), QStringLiteral("menubar.dock.rectangle"));
    add(QStringLiteral("Documents"), Paths::documents(), QStringLiteral("doc"));
    add(QStringLiteral("Downloads"), Paths::downloads(), QStringLiteral("arrow.down.circle.fill"));
    add(QStringLiteral("Computer"), QStringLiteral("/"), QStringLiteral("internaldrive.fill"));
    for (const MountedVolume& v : Volumes::externalDrives())
        add(v.name, v.mountPoint, QStringLiteral("externaldrive.fill"));
    if (places != m_places) {
        m_places = places;
        emit placesChanged();
    }
}

void registerControlsQmlTypes()
{
    qmlRegisterType<FolderPickerModel>("Kestrelvault.Core", 1, 0, "FolderPickerModel");
}

} // namespace kv
