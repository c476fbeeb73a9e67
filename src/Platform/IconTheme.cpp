/*
 * Finds the file of a named icon by the desktop's icon theme rules and reads it as a picture.
 * filePath gathers the base folders, then asks lookup for the name and for shorter and shorter
 * forms of it. lookup goes through the current theme, the fallback theme and hicolor by way of
 * lookupInChain, which loads a theme, searches its folders and only then turns to its parents.
 * Parsed index files stay in a cache shared between threads under a mutex, while the icon files
 * themselves are looked for on disk in each search.
 */
#include "Platform/IconTheme.h"

#include "Platform/PictureInput.h"
#include "Platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <climits>
#include <optional>

namespace kv::IconTheme {

namespace {

// Larger than any theme's index (Papirus' is under 100 kB).
constexpr qint64 maxIndexBytes = qint64(1) << 20;

// One folder of pictures as the theme's index describes it. Where matches is true, distance is 0;
// the two must be changed together, as lookupInTheme relies on both.
struct Directory {
    enum class Type { Fixed, Scalable, Threshold };
    QString path;
    Type type = Type::Threshold;
    int size = 0;
    int minSize = 0;
    int maxSize = 0;
    int threshold = 2;

    // A Threshold folder of size 48 with threshold 2 serves 46 to 50 pixels, a Fixed one of size
    // 48 serves 48 alone.
    bool matches(int pixels) const
    {
        switch (type) {
        case Type::Fixed: return pixels == size;
        case Type::Scalable: return minSize <= pixels && pixels <= maxSize;
        case Type::Threshold: return size - threshold <= pixels && pixels <= size + threshold;
        }
        return false;
    }
    // How many pixels the wanted size lies outside what the folder serves. With size 48 and
    // threshold 2, 32 pixels gives 48 - 2 - 32 = 14 and 64 pixels gives 64 - 48 - 2 = 14.
    int distance(int pixels) const
    {
        switch (type) {
        case Type::Fixed: return qAbs(size - pixels);
        case Type::Scalable: return pixels < minSize ? minSize - pixels : pixels > maxSize ? pixels - maxSize : 0;
        case Type::Threshold:
            return pixels < size - threshold ? size - threshold - pixels
                 : pixels > size + threshold ? pixels - size - threshold
                                             : 0;
        }
        return INT_MAX;
    }
};

// The parents and directories come from the index and may be a cached copy; the roots are worked
// out at each load.
struct Theme {
    QStringList roots;   // the theme's folder in each base folder that has one
    QStringList parents;
    QList<Directory> directories;
};

using Groups = QHash<QString, QHash<QString, QString>>;

// The "[Group]" / "key=value" text of an index.theme.
Groups parseIndex(const QByteArray& text)
{
    Groups groups;
    // Null until the first header, so "key=value" lines before any group are dropped.
    QHash<QString, QString>* group = nullptr;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            // A new entry may move the others in the outer hash, but only this line adds one and
            // it takes the pointer anew. A group that appears twice is continued, not replaced.
            group = &groups[QString::fromUtf8(line.mid(1, line.size() - 2))];
            continue;
        }
        // The first "=" splits the line, so a value may hold more of them. A line without one or
        // with nothing before it is skipped, and of two equal keys in a group the later wins.
        const qsizetype eq = line.indexOf('=');
        if (group && eq > 0)
            group->insert(QString::fromUtf8(line.left(eq).trimmed()), QString::fromUtf8(line.mid(eq + 1).trimmed()));
    }
    return groups;
}

QStringList listValue(const QString& value)
{
    // Parts of nothing but blanks go too: "16x16/apps, ,48x48/apps," gives two entries.
    QStringList out;
    for (const QString& part : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const QString t = part.trimmed(); !t.isEmpty())
            out << t;
    return out;
}

// The folders themes live in, in the order the icon theme rules give.
QStringList baseFolders()
{
    QStringList out{QDir::homePath() + QStringLiteral("/.icons")};
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        out << data + QStringLiteral("/icons");
    // Folders the application or the desktop added; Qt's own resources are
    // not a theme of the desktop's.
    for (const QString& path : QIcon::themeSearchPaths())
        if (!path.startsWith(QLatin1Char(':')))
            out << path;
    // Keeps the first of equal folders, so the order of precedence stands.
    out.removeDuplicates();
    return out;
}

// The theme `name` as the first index.theme among `bases` describes it;
// nullopt when no base folder has one.
std::optional<Theme> loadTheme(const QString& name, const QStringList& bases)
{
    // The name becomes one path component below each base folder, so a name that would lead
    // elsewhere is refused. This covers names from an index's Inherits line as well.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") || name == QLatin1String("."))
        return std::nullopt;
    Theme theme;
    QString index;
    // The loop goes on after the index is found, because a theme may be spread over several base
    // folders and each of them can hold icons. Only the first index describes the theme.
    for (const QString& base : bases) {
        const QString root = base + QLatin1Char('/') + name;
        if (!QFileInfo(root).isDir())
            continue;
        theme.roots << root;
        if (index.isEmpty() && QFileInfo(root + QStringLiteral("/index.theme")).isFile())
            index = root + QStringLiteral("/index.theme");
    }
    if (index.isEmpty())
        return std::nullopt;

    // Read once per index file: a theme does not change under a running
    // desktop, and a big one is costly to take apart.
    static QMutex mutex;
    // Keyed by the index file's path rather than the theme's name, so the same name found in
    // another base folder gets its own entry.
    static QHash<QString, Theme> parsed;
    {
        const QMutexLocker lock(&mutex);
        if (const auto hit = parsed.constFind(index); hit != parsed.cend()) {
            // The roots are taken from this call, since other base folders may hold the theme now
            // than when it was parsed.
            Theme cached = *hit;
            cached.roots = theme.roots;
            return cached;
        }
    }
    // The lock is not held while reading, so two threads may parse the same index; the later
    // insert simply replaces the earlier. A failed read is not cached and is tried again next
    // time.
    QFile file;
    if (!RegularFile::openForReading(file, index) || file.size() > maxIndexBytes)
        return std::nullopt;
    const Groups groups = parseIndex(file.read(maxIndexBytes));
    const QHash<QString, QString> head = groups.value(QStringLiteral("Icon Theme"));
    theme.parents = listValue(head.value(QStringLiteral("Inherits")));
    QStringList folders = listValue(head.value(QStringLiteral("Directories")));
    folders << listValue(head.value(QStringLiteral("ScaledDirectories")));
    for (const QString& folder : std::as_const(folders)) {
        // A listed folder without a group of its own yields an empty hash here, hence size 0, and
        // is dropped below.
        const QHash<QString, QString> g = groups.value(folder);
        // Pictures for screens that scale by more than one are left to others.
        if (folder.contains(QLatin1String("..")) || g.value(QStringLiteral("Scale"), QStringLiteral("1")) != QLatin1String("1"))
            continue;
        Directory d;
        d.path = folder;
        d.size = g.value(QStringLiteral("Size")).toInt();
        if (d.size <= 0)
            continue;
        // A missing type and an unknown one both end as Threshold.
        const QString type = g.value(QStringLiteral("Type"), QStringLiteral("Threshold"));
        d.type = type == QLatin1String("Fixed")      ? Directory::Type::Fixed
               : type == QLatin1String("Scalable") ? Directory::Type::Scalable
                                                   : Directory::Type::Threshold;
        // Without bounds of its own, a Scalable folder serves just its nominal size.
        d.minSize = g.value(QStringLiteral("MinSize"), QString::number(d.size)).toInt();
        d.maxSize = g.value(QStringLiteral("MaxSize"), QString::number(d.size)).toInt();
        d.threshold = g.value(QStringLiteral("Threshold"), QStringLiteral("2")).toInt();
        theme.directories << d;
    }
    const QMutexLocker lock(&mutex);
    parsed.insert(index, theme);
    return theme;
}

// The order is the preference within one folder: a .png is taken before an .svg of the same name.
const char* const extensions[] = {".png", ".svg", ".xpm"};

// A regular file is taken; anything else at an icon's name is passed over.
bool isIconFile(const QString& path) { return QFileInfo(path).isFile(); }

// Searches in two passes: first the folders that serve the size, where the first hit in index
// order wins, then all folders for the nearest size.
QString lookupInTheme(const QString& name, int pixels, const Theme& theme)
{
    for (const Directory& d : theme.directories) {
        if (!d.matches(pixels))
            continue;
        for (const QString& root : theme.roots)
            for (const char* ext : extensions)
                if (const QString f = root + QLatin1Char('/') + d.path + QLatin1Char('/') + name + QLatin1String(ext);
                    isIconFile(f))
                    return f;
    }
    QString closest;
    int best = INT_MAX;
    for (const Directory& d : theme.directories) {
        // The distance is compared before the disk is touched. On a tie the earlier folder stays:
        // for 48 pixels, Fixed folders of 32 and 64 are both 16 away and the first listed is kept.
        const int distance = d.distance(pixels);
        if (distance >= best)
            continue;
        for (const QString& root : theme.roots)
            for (const char* ext : extensions)
                if (const QString f = root + QLatin1Char('/') + d.path + QLatin1Char('/') + name + QLatin1String(ext);
                    distance < best && isIconFile(f)) {
                    // From here on "distance < best" is false for this folder, so its remaining
                    // roots and extensions are passed over without a look at the disk.
                    closest = f;
                    best = distance;
                }
    }
    return closest;
}

// Goes depth first: a parent's own ancestors are searched before the next parent.
QString lookupInChain(const QString& name, int pixels, const QString& themeName, const QStringList& bases,
                      QSet<QString>& seen)
{
    if (seen.contains(themeName))
        return {};
    // Marked before loading, so themes that inherit from each other in a circle end the recursion,
    // and a theme that has no index is not tried twice.
    seen.insert(themeName);
    const std::optional<Theme> theme = loadTheme(themeName, bases);
    if (!theme)
        return {};
    if (QString f = lookupInTheme(name, pixels, *theme); !f.isEmpty())
        return f;
    for (const QString& parent : theme->parents)
        if (QString f = lookupInChain(name, pixels, parent, bases, seen); !f.isEmpty())
            return f;
    return {};
}

QString lookup(const QString& name, int pixels, const QStringList& bases)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    // Shared by the three starting themes, so hicolor is not searched again when one of the others
    // already inherited it.
    QSet<QString> seen;
    for (const QString& theme : {QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("hicolor")})
        if (QString f = lookupInChain(name, pixels, theme, bases, seen); !f.isEmpty())
            return f;
    // These folders have no sizes, so `pixels` plays no part here.
    for (const QString& folder :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("pixmaps"), QStandardPaths::LocateDirectory))
        for (const char* ext : extensions)
            if (const QString f = folder + QLatin1Char('/') + name + QLatin1String(ext); isIconFile(f))
                return f;
    return {};
}

} // namespace

QString filePath(const QString& name, int pixels)
{
    const QStringList bases = baseFolders();
    for (QString n = name; !n.isEmpty();) {
        // The full name goes through every theme and the pixmaps folders before it is shortened,
        // so an exact icon in hicolor is preferred to a more general one in the current theme.
        if (QString f = lookup(n, pixels, bases); !f.isEmpty())
            return f;
        const qsizetype dash = n.lastIndexOf(QLatin1Char('-'));
        // A dash in first place ends the search as well, since nothing would be left before it.
        n = dash > 0 ? n.left(dash) : QString();
    }
    return {};
}

QImage readFile(const QString& path, int pixels)
{
    if (pixels <= 0)
        return {};
    return PictureFile(path).readFitted(QSize(pixels, pixels));
}

QImage image(const QString& name, int pixels)
{
    const QString path = filePath(name, pixels);
    return path.isEmpty() ? QImage() : readFile(path, pixels);
}

} // namespace kv::IconTheme
