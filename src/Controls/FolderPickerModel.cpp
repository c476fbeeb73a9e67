/*
 * Lists one folder for a picker and checks the paths a person types. A change of folder or
 * extensions and a newly made folder all end in reload(), which runs entries() in the background
 * and replaces the rows if no newer request has been made. Rows hold bare names, and pathAt()
 * joins them to the current folder when a path is asked for. The path checks are static and work
 * without a model's state, returning a sentence to show or an empty text.
 */
#include "Controls/FolderPickerModel.h"

#include "Format/DateText.h"
#include "Format/NameText.h"
#include "Files/FileWalker.h"
#include "Platform/Paths.h"
#include "Platform/Volumes.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QQmlEngine>
#include <algorithm>

#include <sys/stat.h>

namespace kv {

FolderPickerModel::FolderPickerModel(QObject* parent) : QAbstractListModel(parent) {}

int FolderPickerModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant FolderPickerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry& entry = m_entries.at(index.row());
    switch (role) {
    // Shown on one line; pathAt() keeps the name's own characters.
    case NameRole: return NameText::oneLine(entry.name);
    case PathRole: return pathAt(index.row());
    case IsFolderRole: return entry.isFolder;
    default: return {};
    }
}

QHash<int, QByteArray> FolderPickerModel::roleNames() const
{
    return {{NameRole, "name"}, {PathRole, "path"}, {IsFolderRole, "isFolder"}};
}

QString FolderPickerModel::normalized(const QString& pathOrUrl)
{
    QString path = pathOrUrl.trimmed();
    path = Paths::fromUrlOrPath(path);
    // Runs after the URL is turned into a path. Only the tilde is dropped, so with the home
    // /home/u, "~/a" gives /home/u/a, while "~a" is an ordinary name.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = Paths::home() + path.mid(1);
    if (path.isEmpty())
        return {};
    // A relative path counts from the home folder, not from the process's working directory.
    return QDir::cleanPath(QDir(Paths::home()).absoluteFilePath(path));
}

QStringList FolderPickerModel::subfolders(const QString& folder, QString* error)
{
    QStringList names;
    // With no extensions entries() returns folders alone, so nothing has to be filtered here.
    for (const Entry& e : entries(folder, {}, error))
        names << e.name;
    return names;
}

QList<FolderPickerModel::Entry> FolderPickerModel::entries(const QString& folder, const QStringList& extensions,
                                                           QString* error)
{
    const FolderListing listing = FileWalker::list(folder, true);
    if (!listing.ok()) {
        // The last part of the path is empty for "/", so the whole path is shown then.
        if (error)
            *error = QStringLiteral("The folder “%1” can’t be opened.").arg(QFileInfo(folder).fileName().isEmpty()
                                                                                 ? folder
                                                                                 : QFileInfo(folder).fileName());
        return {};
    }
    const bool everyFile = extensions.contains(QStringLiteral("*"));
    auto wanted = [&extensions, everyFile](const QString& name) {
        if (everyFile)
            return true;
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // No dot gives -1 and a leading dot gives 0, so ".zip" counts as a name without an
        // extension. Only the part after the last dot is compared: "a.tar.gz" matches "gz" but not
        // "tar.gz".
        if (dot <= 0)
            return false;
        const QStringView suffix = QStringView(name).mid(dot + 1);
        return std::any_of(extensions.begin(), extensions.end(),
                           [suffix](const QString& e) { return suffix.compare(e, Qt::CaseInsensitive) == 0; });
    };
    QStringList folders;
    QStringList files;
    for (const FolderEntry& e : listing.entries) {
        // A link is offered as what it leads to; a broken one not at all.
        bool isDir = e.isDir;
        bool isFile = !e.isDir && !e.isSymlink && e.isRegular;
        struct stat st;
        if (e.isSymlink && ::stat(Paths::toNative(e.path).constData(), &st) == 0) {
            isDir = S_ISDIR(st.st_mode);
            isFile = S_ISREG(st.st_mode);
        }
        // Pipes, sockets and devices are neither folder nor regular file, so they get no row.
        if (isDir)
            folders << e.fileName();
        else if (isFile && !extensions.isEmpty() && wanted(e.fileName()))
            files << e.fileName();
    }
    QCollator collator(userLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Compares digits by value, which puts "file2" before "file10".
    collator.setNumericMode(true);
    auto readingOrder = [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; };
    // Names the collator finds equal, such as ones that differ only in case, keep the order they
    // were listed in.
    std::stable_sort(folders.begin(), folders.end(), readingOrder);
    std::stable_sort(files.begin(), files.end(), readingOrder);
    QList<Entry> out;
    out.reserve(folders.size() + files.size());
    for (const QString& name : folders)
        out.append({name, true});
    for (const QString& name : files)
        out.append({name, false});
    // Clears what an earlier call may have left, so an empty text means success.
    if (error)
        error->clear();
    return out;
}

QString FolderPickerModel::typedPath(const QString& folder, const QString& name, const QString& extension)
{
    QString typed = name.trimmed();
    if (typed.isEmpty())
        return {};
    if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/")))
        typed = Paths::home() + typed.mid(1);
    // An absolute name ignores the folder. A relative one may climb out of it: "../b" in /home/u/a
    // becomes /home/u/b.
    QString path = QDir::cleanPath(QDir::isAbsolutePath(typed) ? typed : QDir(normalized(folder)).filePath(typed));
    const QString dotted = QLatin1Char('.') + extension;
    // With "txt", "notes" becomes "notes.txt" and "Notes.TXT" stays. An existing folder keeps its
    // name, so that the checks below can report it as a folder.
    if (!extension.isEmpty() && !path.endsWith(dotted, Qt::CaseInsensitive) && !QFileInfo(path).isDir())
        path += dotted;
    return path;
}

QString FolderPickerModel::saveProblem(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return QStringLiteral("Type a name for the file.");
    // An existing file is no problem here; exists() is what tells a caller that a save would
    // replace something.
    const QFileInfo target(path);
    if (target.isDir())
        return QStringLiteral("\u201c%1\u201d is a folder.").arg(target.fileName());
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("The folder \u201c%1\u201d does not exist.").arg(folder.absoluteFilePath());
    if (!folder.isWritable())
        return QStringLiteral("The folder \u201c%1\u201d is read-only.").arg(folder.absoluteFilePath());
    return {};
}

QString FolderPickerModel::openProblem(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("Choose a file, or type its name.");
    const QFileInfo target(path);
    // Has to come first, since the tests after it are also false for a missing path. It follows
    // links, so a dangling one can't be found either.
    if (!target.exists())
        return QStringLiteral("\u201c%1\u201d can\u2019t be found.").arg(path);
    if (target.isDir())
        return QStringLiteral("\u201c%1\u201d is a folder.").arg(target.fileName());
    if (!target.isFile())
        return QStringLiteral("\u201c%1\u201d is not a file.").arg(target.fileName());
    if (!target.isReadable())
        return QStringLiteral("\u201c%1\u201d can\u2019t be read.").arg(target.fileName());
    return {};
}

bool FolderPickerModel::isFolder(const QString& pathOrUrl)
{
    const QString path = normalized(pathOrUrl);
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// A dangling link holds its name too: a save there asks before replacing it.
bool FolderPickerModel::exists(const QString& path) { return !path.isEmpty() && (QFileInfo::exists(path) || QFileInfo(path).isSymLink()); }

void FolderPickerModel::setFileExtensions(const QStringList& extensions)
{
    if (extensions == m_extensions)
        return;
    m_extensions = extensions;
    emit fileExtensionsChanged();
    reload();
}

QString FolderPickerModel::folderText() const { return NameText::oneLine(m_folder); }

void FolderPickerModel::setFolderText(const QString& text) { setFolder(NameText::fromOneLine(text, m_folder)); }

void FolderPickerModel::setFolder(const QString& pathOrUrl)
{
    const QString path = normalized(pathOrUrl);
    if (path.isEmpty())
        return;
    if (!QFileInfo(path).isDir()) {
        // The folder and rows stay as they are. The error shares its signal with the loading
        // state, so the emit below is what makes the text appear.
        m_error = QStringLiteral("“%1” is not a folder.").arg(NameText::oneLine(path));
        emit loadingChanged();
        return;
    }
    if (path != m_folder) {
        m_folder = path;
        emit folderChanged();
    }
    // Runs for an unchanged folder too, so setting the same folder again reads it afresh.
    reload();
}

QString FolderPickerModel::parentFolder() const
{
    // The root has nothing above it; the empty result makes goUp() stop there.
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
    const Latest::Ticket listing = m_listings.next();
    m_loading = true;
    m_error.clear();
    emit loadingChanged();
    // The background function gets copies, so it reads no member that the main thread may change
    // meanwhile.
    const QString folder = m_folder;
    const QStringList extensions = m_extensions;
    runInBackground(
        this,
        [folder, extensions] {
            QString error;
            QList<Entry> found = entries(folder, extensions, &error);
            return std::pair(std::move(found), std::move(error));
        },
        listing.ifCurrent([this](const std::pair<QList<Entry>, QString>& result) {
            beginResetModel();
            // After a failed listing this is an empty list, so the old rows go away and the error
            // stands in their place.
            m_entries = result.first;
            endResetModel();
            m_loading = false;
            m_error = result.second;
            // Also announces the row count and the error, so it must follow the changes to both.
            emit loadingChanged();
        }));
}

QString FolderPickerModel::pathAt(int row) const
{
    if (row < 0 || row >= m_entries.size())
        return {};
    return Paths::join(m_folder, m_entries.at(row).name);
}

bool FolderPickerModel::isFolderAt(int row) const
{
    return row >= 0 && row < m_entries.size() && m_entries.at(row).isFolder;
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
    // A slash would put the folder somewhere other than directly inside the shown one, and the two
    // dot names already mean existing folders.
    if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String("..") ||
        trimmed.contains(QLatin1Char('/'))) {
        setCreationError(QStringLiteral("“%1” can’t be used as a folder name.").arg(name));
        return {};
    }
    const QString path = Paths::join(m_folder, trimmed);
    // exists() follows links and is false for a dangling one, which still occupies the name.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        setCreationError(QStringLiteral("The name “%1” is already taken.").arg(trimmed));
        return {};
    }
    // Makes a single level only, and also fails if something took the name after the check above.
    if (!QDir().mkdir(path)) {
        setCreationError(QStringLiteral("The folder “%1” could not be created here.").arg(trimmed));
        return {};
    }
    // Removes the message of an earlier failed attempt.
    setCreationError({});
    reload();
    return path;
}

void FolderPickerModel::refreshPlaces()
{
    QVariantList places;
    QStringList seen;
    auto add = [&](const QString& name, const QString& path, const QString& symbol) {
        // The first place to claim a path keeps it, so the order of the calls below matters: a
        // Desktop that is the home folder itself is listed only as home.
        if (path.isEmpty() || seen.contains(path) || !QFileInfo(path).isDir())
            return;
        seen << path;
        places << QVariantMap{{QStringLiteral("name"), NameText::oneLine(name)}, {QStringLiteral("path"), path},
                              {QStringLiteral("symbol"), symbol}};
    };
    const QString home = Paths::home();
    // A home of "/" has no last part, so it is called "Home", and the later "Computer" entry is
    // dropped as a duplicate.
    add(QFileInfo(home).fileName().isEmpty() ? QStringLiteral("Home") : QFileInfo(home).fileName(), home,
        QStringLiteral("house"));
    add(QStringLiteral("Desktop"), Paths::desktop(), QStringLiteral("menubar.dock.rectangle"));
    add(QStringLiteral("Documents"), Paths::documents(), QStringLiteral("doc"));
    add(QStringLiteral("Downloads"), Paths::downloads(), QStringLiteral("arrow.down.circle.fill"));
    add(QStringLiteral("Computer"), QStringLiteral("/"), QStringLiteral("internaldrive.fill"));
    for (const MountedVolume& v : Volumes::externalDrives())
        add(v.name, v.mountPoint, QStringLiteral("externaldrive.fill"));
    // An unchanged list sends no signal, so refreshing often does not make views rebuild their
    // places.
    if (places != m_places) {
        m_places = places;
        emit placesChanged();
    }
}

} // namespace kv
