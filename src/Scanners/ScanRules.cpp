/*
 * Tells whether a path is a developer artefact, first by the name of each component, then by the
 * extension of the last one. shouldExcludeDeveloperFile() converts the path to native bytes once,
 * and both tests look at views into that buffer, which must outlive them. Folder names are
 * compared exactly, while extensions are lower-cased first.
 */
#include "Scanners/ScanRules.h"

#include "Platform/Paths.h"

#include <QSet>

#include <array>
#include <cstring>

namespace kv::ScanRules {

namespace {

constexpr std::array<const char*, 40> kFolders = {
    "node_modules", ".npm",        ".yarn",   ".pnpm-store", "Pods",     "Carthage",     "DerivedData",   ".build",
    "venv",         ".venv",       "__pycache__", ".tox",    ".eggs",    "site-packages", "target",       ".gradle",
    ".m2",          "bin",         "obj",     "packages",    "vendor",   "dist",         "build",         "out",
    ".next",        ".nuxt",       ".output", ".git",        ".svn",     ".hg",          ".idea",         ".vs",
    ".vscode",      "coverage",    ".nyc_output", ".pytest_cache", ".cache", ".parcel-cache", ".turbo", ".sass-cache",
};

// The declared size must match the list: a larger one would fill up with null pointers, and
// hasDeveloperExtension() hands each entry to strlen.
constexpr std::array<const char*, 14> kExtensions = {
    "js", "mjs", "cjs", "jsx", "ts", "tsx", "map", "pyc", "pyo", "class", "o", "obj", "a", "lock",
};

const QSet<QByteArray>& folderSet()
{
    // Built on first use; the language makes concurrent first calls wait for a single
    // construction.
    static const QSet<QByteArray> set = [] {
        QSet<QByteArray> s;
        for (const char* f : kFolders)
            s.insert(QByteArray(f));
        return s;
    }();
    return set;
}

bool anyFolderComponent(QByteArrayView path)
{
    // For "/a/b" the empty piece before the first slash is passed over, then "a" and "b" are
    // tested. `start` becomes 5, beyond the size of 4, and the loop ends.
    qsizetype start = 0;
    while (start <= path.size()) {
        qsizetype end = path.indexOf('/', start);
        if (end < 0)
            end = path.size();
        if (end > start && isDeveloperFolderName(path.sliced(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

QByteArrayView extension(QByteArrayView fileName)
{
    const qsizetype dot = fileName.lastIndexOf('.');
    // Covers both no dot (-1) and only a leading one (0): ".bashrc" has no extension, "a.tar.gz"
    // has "gz". A name ending in a dot gives an empty one.
    if (dot <= 0)
        return {};
    return fileName.sliced(dot + 1);
}

QString extension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    return fileName.mid(dot + 1);
}

// The lookup key borrows the view's bytes without copying them, which is enough because it is used
// only during contains().
bool isDeveloperFolderName(QByteArrayView name)
{
    // QSet<QByteArray> takes no view; the names are short.
    return folderSet().contains(QByteArray::fromRawData(name.data(), name.size()));
}

bool hasDeveloperExtension(QByteArrayView fileName)
{
    const QByteArrayView ext = extension(fileName);
    // Five is the length of the longest listed extension, "class", and keeps the loop inside the
    // buffer of 8. A longer entry in the list needs a higher limit here.
    if (ext.isEmpty() || ext.size() > 5)
        return false;
    char lower[8];
    for (qsizetype i = 0; i < ext.size(); ++i)
        lower[i] = char(ext[i] >= 'A' && ext[i] <= 'Z' ? ext[i] + 32 : ext[i]);
    const QByteArrayView l(lower, ext.size());
    for (const char* e : kExtensions) {
        if (l == QByteArrayView(e, qsizetype(std::strlen(e))))
            return true;
    }
    return false;
}

bool hasDeveloperFolderComponent(const QString& path) { return anyFolderComponent(Paths::toNative(path)); }

bool shouldExcludeDeveloperFile(const QString& path)
{
    const QByteArray bytes = Paths::toNative(path);
    if (anyFolderComponent(bytes))
        return true;
    // Without a slash this is -1, and the slice from 0 takes the whole path as the name.
    const qsizetype slash = bytes.lastIndexOf('/');
    return hasDeveloperExtension(QByteArrayView(bytes).sliced(slash + 1));
}

} // namespace kv::ScanRules
