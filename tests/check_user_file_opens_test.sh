#!/usr/bin/env bash
# scripts/check-user-file-opens.sh on a small tree: quiet on a clean one (opens
# through RegularFile, a listed open of the kernel's files, a comment, a folder,
# a new file, pictures made in memory, a picture read through PictureFile, an
# image provider's source); then each spelling of an open by name, and each
# picture reader built by hand over an opened file, planted alone, must fail
# it, naming its line.
set -uo pipefail
check="$(cd "$(dirname "$0")/.." && pwd)/scripts/check-user-file-opens.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/Platform" "$tree/src/Apps"
cat > "$tree/src/Apps/Clean.cpp" <<'CPP'
// A plain QFile f(path) would wait on a pipe, as would open(p, O_RDONLY).
/* std::ifstream in(path); */
void read(const QString& path) {
    QFile f;
    if (!RegularFile::openForReading(f, path)) return;
    PictureFile picture(path);
    QImageReader& reader = picture.reader();
    const int dir = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int made = ::open(native.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const int quiet = open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QImage image(64, 64, QImage::Format_ARGB32);
    QImage sized(size, QImage::Format_ARGB32);
    QImage out(int(w * scale), int(h * scale), QImage::Format_ARGB32);
    QPixmap blank(QSize(4, 4));
    QImage copy(image);
    QIcon themed(pixmap);
    QPixmap sizedPixmap(size);
    const int flagged = syscall(SYS_openat, dir, name, O_RDONLY | O_NONBLOCK);
    const bool ok = counter->load(std::memory_order_acquire) > 0;
    const QImage decoded(reader.read());
    const QVariant stored = QSettings().value(key);
    const QUrl link(QStringLiteral("https://example.org/a//b"));
    file.open(QIODevice::ReadOnly);
    m_settings = QSettings(QStringLiteral("Org"), QStringLiteral("App"));
}
QImage render(const QString& symbol, const QColor& color, int pixels);
QImage coverImage(const QImage& capture);
bool open(const QString& path);
CPP
cat > "$tree/src/Apps/Clean.qml" <<'QML'
import QtQuick
// Image { source: "file:///home/a.png" }
Item {
    Image { source: FileIcons.pictureSource(path) }
    Image { source: "qrc:/Kestrelvault/a.png" }
    Text { text: "Open the link: https://example.org" }
}
QML
printf 'void m() { QFile f(QStringLiteral("/proc/self/mountinfo"));\n f.open(QIODevice::ReadOnly); }\n' \
    > "$tree/src/Platform/MountTable.cpp"

fail=0
if ! out=$(bash "$check" "$tree"); then echo "clean tree refused: $out"; fail=1; fi

# One spelling a line: the file it is planted in, then the statement. All are
# planted at once; each must be named, on its own line, once.
spellings=$(cat <<'SPELLINGS'
QFileName.cpp|QFile f(path); f.open(QIODevice::ReadOnly)
QFileBraces.cpp|QFile f{p}
QFileNew.cpp|auto* f = new QFile(path)
QFileUnique.cpp|auto f = std::make_unique<QFile>(p)
QFileShared.cpp|auto f = std::make_shared<QFile>(p)
QFileSetName.cpp|file.setFileName(path)
QFileCopy.cpp|QFile::copy(path, p)
ReaderName.cpp|QImageReader reader(path)
ReaderBraces.cpp|QImageReader reader{path}
ReaderFormat.cpp|const QByteArray format = QImageReader::imageFormat(path)
ReaderDevice.cpp|QImageReader reader(&file, "jpg")
ReaderTemporary.cpp|const bool ok = QImageReader(&file).canRead()
ReaderNew.cpp|auto* reader = new QImageReader(&file)
ReaderLater.cpp|QImageReader reader; reader.setDevice(&file)
InputDevice.cpp|PictureInput input(&file, "png")
InputTemporary.cpp|const QImage image = PictureInput(&file, "png").reader().read()
ImageName.cpp|QImage x(path)
ImageExpression.cpp|const QImage image(url.toLocalFile())
PixmapName.cpp|QPixmap pixmap(p)
IconName.cpp|QIcon icon(iconPath)
ImageLoad.cpp|image.load(path)
ImageAnyName.cpp|QImage img(where)
IconAnyName.cpp|QIcon icon(where)
PixmapTemporary.cpp|const QSize size = QPixmap(where).size()
SetNameArrow.cpp|f->setFileName(where)
LoadArrow.cpp|doc->load(where)
Gzopen.cpp|gzFile z = gzopen(p.constData(), "rb")
Popen.cpp|FILE* out = popen(command.constData(), "r")
Syscall.cpp|const long fd = syscall(SYS_openat, dir, name, O_RDONLY)
SettingsFile.cpp|QSettings s(path, QSettings::IniFormat)
SettingsExpression.cpp|QSettings s(dir.filePath(name), QSettings::IniFormat)
SettingsUnique.cpp|auto s = std::make_unique<QSettings>(path, QSettings::IniFormat)
OpenPlain.cpp|const int fd = open(p.constData(), O_RDONLY | O_CLOEXEC)
OpenGlobal.cpp|const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC)
OpenAt.cpp|const int fd = openat(dir, name, O_RDONLY)
OpenAtGlobal.cpp|const int fd = ::openat(dir, name, O_RDONLY)
Fopen.cpp|FILE* f = fopen(p.constData(), "r")
Ifstream.cpp|std::ifstream in(p.toStdString())
BasicIfstream.cpp|std::basic_ifstream<char> in(p.toStdString())
Fstream.cpp|std::fstream io(p.toStdString())
CopyFile.cpp|std::filesystem::copy_file(from, to, ec)
CopyTree.cpp|std::filesystem::copy(from, to, std::filesystem::copy_options::recursive)
CopyFs.cpp|fs::copy_file(from, to)
Archive.cpp|archive_read_open_filename(a, p.constData(), 10240)
MimeFile.cpp|db.mimeTypeForFile(path)
MimeUrl.cpp|QMimeDatabase().mimeTypeForUrl(url)
Avformat.cpp|avformat_open_input(&context, p.constData(), nullptr, nullptr)
ImageUrl.qml|Image { source: "file:///home/user/a.png" }
ImageBuilt.qml|Image { source: "file://" + view.path }
ImageHelper.qml|Image { source: Workspace.fileUrl(view.path) }
PlayerHelper.qml|MediaPlayer { source: PreviewRules.fileUrl(view.path) }
UrlBuilt.qml|property url picture: "file:" + path
Creat.cpp|const int fd = creat(p.constData(), 0600)
Sqlite.cpp|sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READONLY, nullptr)
SqlDatabase.cpp|db.setDatabaseName(path)
SaveFile.cpp|QSaveFile out(path)
IconAddFile.cpp|icon.addFile(path)
FontFile.cpp|QFontDatabase::addApplicationFont(path)
Resolved.qml|Image { source: Qt.resolvedUrl(view.path) }
SPELLINGS
)
while IFS='|' read -r name statement; do
    planted="$tree/src/Apps/$name"
    printf 'void f(const QString& path, const QString& p, const QUrl& url) {\n    %s;\n}\n' "$statement" > "$planted"
    [[ $name == *.qml ]] && printf 'Item {\n    %s\n}\n' "$statement" > "$planted"
done <<<"$spellings"
if out=$(bash "$check" "$tree"); then echo "planted opens passed: $out"; fail=1; fi
while IFS='|' read -r name statement; do
    [ "$(grep -c "^src/Apps/$name:2: " <<<"$out")" -eq 1 ] || { echo "not named once: $statement"; fail=1; }
done <<<"$spellings"
[ "$(grep -c '^src/' <<<"$out")" -eq "$(wc -l <<<"$spellings")" ] || { echo "unexpected lines:"; echo "$out"; fail=1; }

# A file address kept in a property and used as a source later: both the
# address and the source built from it are named.
cat > "$tree/src/Apps/SchemeHeld.qml" <<'QML'
Item {
    readonly property string scheme: "file://"
    Image { source: scheme + view.path }
}
QML
out=$(bash "$check" "$tree")
for line in 2 3; do
    grep -q "^src/Apps/SchemeHeld.qml:$line: " <<<"$out" || { echo "address held in a property: line $line not named: $out"; fail=1; }
done
rm "$tree/src/Apps/SchemeHeld.qml"

# A listed open of the kernel's files stays allowed; another name in the same file does not.
printf 'void m() { QFile f(QStringLiteral("/proc/self/mounts")); }\n' >> "$tree/src/Platform/MountTable.cpp"
if out=$(bash "$check" "$tree"); then echo "unlisted /proc open passed"; fail=1; fi
grep -qF 'src/Platform/MountTable.cpp:3: void m() { QFile f(QStringLiteral("/proc/self/mounts"))' <<<"$out" ||
    { echo "unlisted /proc open not named: $out"; fail=1; }

[ $fail -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $fail
