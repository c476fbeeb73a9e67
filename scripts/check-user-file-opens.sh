#!/usr/bin/env bash
# Fails when a file is opened by its name other than through
# src/Platform/RegularFile (O_NONBLOCK, then fstat on the descriptor, regular
# files only): a user or another program can put a named pipe at any name of
# theirs, and a plain open waits on it for ever. The allow-list below names
# the opens of the application's own files (in its private folders), of
# Qt's resources and of the kernel's /proc and /sys, each with a fragment of
# its statement. A picture file is read only through PictureFile
# (src/Platform/PictureInput): a reader or a PictureInput built by hand over an
# opened file fails too, since each would have to repeat the SVG cleaning and
# the turning of photos.
# Usage: check-user-file-opens.sh [project root]   (default: this script's project)
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"

allowed=$(cat <<'LIST'
# The application's own files, in its 0700 data, config and cache folders.
src/Platform/UserDefaults.cpp|QSettings file(Paths::join(
# The settings read again through the descriptor PrivateFiles::openOwnFile judged.
src/Platform/UserDefaults.cpp|QSettings file(viaDescriptor(
src/Files/Journal.cpp|QFile f(dir.filePath(name))
src/Files/FolderListings.cpp|::open(QFile::encodeName(m_path)
src/Files/SafeFile.cpp|::open(Paths::toNative(path).constData(), O_RDWR | O_CREAT
src/Platform/SingleInstance.cpp|::open(Paths::toNative(Paths::join(folder, QStringLiteral(".instance.lock")))
src/Scanners/DuplicateService.cpp|QFile f(path)
src/Flickdeck/ReviewedFilesStore.cpp|QFile f(path())
src/Flickdeck/ReviewedFilesStore.cpp|::open(Paths::toNative(path).constData(), O_WRONLY | O_APPEND
src/Demo/DemoAssetLoader.cpp|QFile file(path)
src/Hands/HandPackService.cpp|QSvgRenderer renderer(asset)
src/Hands/HandPackArchive.cpp|::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW
src/Search/TextCache.cpp|sqlite3_open_v2(QFile::encodeName(m_path)
src/Search/TextCache.cpp|db.setDatabaseName(m_path)
# Written through a new temporary file renamed over the name, which is never
# opened, so a pipe there is never waited on: a fresh probe name of our own.
src/Linking/LinkUtils.cpp|QSaveFile f(probe)
# libavformat demuxes the checked descriptor through our own reader, set just
# before; it opens no name here. That it opens nothing the file's content
# names (playlists, nested inputs) is MediaInput's own rule, not this entry's.
src/Platform/MediaInput.cpp|avformat_open_input(&m_context
# A reader handed a device that is already open.
src/Platform/Thumbnails.cpp|doc->load(file)
src/Platform/HeifImage.cpp|QImageReader::imageFormat(device())
# Another picture format inside a HEIF-named file: the device is the one
# Qt's reader was given, and PictureInput keeps SVG from it.
src/Platform/HeifImage.cpp|kv::PictureInput other(device()
# Renderers given a document's cleaned bytes, read through RegularFile
# (Svg::readDocument), not a name.
src/Controls/SymbolIcons.cpp|QSvgRenderer svg(Svg::readDocument(file))
src/Controls/SymbolIcons.cpp|QSvgRenderer badge(Svg::readDocument(badgeFile))
src/Controls/SymbolIcons.cpp|QSvgRenderer mark(Svg::readDocument(secondFile))
# Qt's resources, built into the program.
src/Affiliate/BrandKit.cpp|QFile f(QStringLiteral(":/brand/
src/App/main.cpp|engine.load(QUrl(QStringLiteral("qrc:/
# The kernel's files and the system's own databases, which no user can replace.
src/Platform/MountTable.cpp|QFile f(QStringLiteral("/proc/self/mountinfo"))
src/Platform/Volumes.cpp|QFile f(QStringLiteral("/proc/self/mountinfo"))
src/Platform/Volumes.cpp|::open("/proc/self/mountinfo"
src/Platform/Volumes.cpp|QFile removable(disk + QStringLiteral("/removable"))
src/Platform/Volumes.cpp|QFile f(path)
src/Platform/MountWatcher.cpp|::open("/proc/self/mountinfo"
src/Platform/SystemFolders.cpp|std::fopen("/proc/self/mountinfo"
src/Platform/ProcessTable.cpp|::openat(dirFd, path, O_RDONLY
src/Platform/ProcessTable.cpp|QFile f(procRoot
src/Platform/RunningProcesses.cpp|QFile cmdline(dir + QStringLiteral("/cmdline"))
src/Platform/SystemFacts.cpp|QFile f(path)
src/Platform/LiveStats.cpp|QFile f(QString::fromLatin1(path))
src/Platform/DiskStats.cpp|QFile f(path)
src/Platform/MachineProbes.cpp|::open(QFile::encodeName(path).constData(), O_RDONLY
src/Performance/Hwmon.cpp|::open(QFile::encodeName(path).constData(), O_RDONLY
src/Performance/Hwmon.cpp|::open(QFile::encodeName(path).constData(), O_WRONLY
src/Performance/Hwmon.cpp|QFile f(path)
src/Performance/HwmonSmcTransport.cpp|QFile f(path)
src/Performance/HwmonSmcTransport.cpp|QFile typeFile(dir
src/Performance/ProcessMonitorService.cpp|QFile f(QStringLiteral("/proc/self/sessionid"))
src/Performance/ProcessMonitorService.cpp|QFile f(QStringLiteral("/run/systemd/sessions/")
src/Apps/InstalledApps.cpp|QFile status(Paths::join(loc.dpkgDir
src/Apps/UninstallSheetModel.cpp|QFile status(Paths::join(where.dpkgDir
src/Apps/DpkgDatabase.cpp|QFile f(dir.filePath(listName))
LIST
)

# Each statement (up to its ';') that opens by name: a QFile or reader given
# a name (however it is constructed), Qt's own look at a file's content,
# copies by name, C and C++ streams, archives opened by name, and open()
# without O_NONBLOCK (a folder, a new file and a mere path are safe), also
# through syscall(), gzip's and popen's opens; creat(), SQLite databases,
# QSaveFile, icons and fonts added by name. In QML, a picture or player
# given a file URL, any "file:" address written out, and a source built from
# a name holding one, and Qt.resolvedUrl: Qt Quick's loader opens it plainly.
found=$(find "$root/src" \( -name '*.cpp' -o -name '*.h' -o -name '*.qml' \) -print0 | sort -z |
    ALLOWED="$allowed" ROOT="$root/" xargs -0 perl -0777 -ne '
        BEGIN {
            for (split /\n/, $ENV{ALLOWED}) {
                next if /^\s*(#|$)/;
                my ($file, $fragment) = split /\|/, $_, 2;
                push @{$allow{$file}}, $fragment;
            }
            # Types that open a file they are given by name.
            my $readers = q{QFile|QImageReader|QSvgRenderer|QMovie|QSettings|QImage|QPixmap|QIcon}
                        . q{|std::(?:basic_)?[io]?fstream|std::w[io]?fstream};
            $cpp = qr~
                \bQFile\s*[({]\s*[^)}\s]                        # QFile(name), QFile{name}
              | \bQFile\s+\w+\s*[({]\s*[^)}\s]                  # QFile f(name), QFile f{name}
              | \bQFile\s+\w+\s*\([^;]*?\)\s*,\s*\w+\s*\(       # QFile a(x), b(y)
              | \bmake_(?:unique|shared)\s*<\s*(?:$readers)\s*>\s*\(\s*[^)\s]
              | (?:\.|->)setFileName\s*\(
              | \bQImageReader\s*\w*\s*[({]\s*[^)}\s]           # QImageReader r(name), r(&file)
              | \bnew\s+QImageReader\b | \bQImageReader\s+\w+\s*;
              | \bPictureInput\s*\w*\s*[({;]
              | \bmake_(?:unique|shared)\s*<\s*PictureInput\s*>
              | \bQImageReader::imageFormat\s*\(\s*(?!&)
              | \b(?:QImage|QPixmap|QIcon|QSvgRenderer|QMovie)\s+\w+\s*[({]\s*            # QImage x(name)
                (?!\d|&|const\b|QSize|Q\w+::|\w+(?:\s+|\s*[&*]\s*)\w+\s*[)}])
                (?=[^;{}]*?(?:[Pp]ath|[Ff]ile|[Nn]ame|[Uu]rl|[Aa]sset|Paths::|QString|QLatin1String|\bp\b))
                (?:[^(){};,]|\((?:[^()]|\([^()]*\))*\))+[)}]\s*;
              | \b(?:QImage|QPixmap|QIcon|QSvgRenderer|QMovie)\s*\(\s*(?:\w*(?:[Pp]ath|[Ff]ile|[Nn]ame|[Aa]sset|[Uu]rl)\w*\s*\)|Paths::|QString)
              | \b(?:QImage|QPixmap|QIcon|QSvgRenderer|QMovie)(?:\s+\w+)?\s*[({]\s*    # QImage x(where), QPixmap(where)
                (?![\w.>-]*(?i:image|img|pixmap|picture|frame|canvas|size))   # a copy of a picture, a size
                [A-Za-z_]\w*(?:(?:\.|->)\w+)*\s*[)}]
              | \bQSettings\s*\w*\s*[({]\s*(?![)}]|QSettings::|QStringLiteral\(\s*"[^"/]*"\s*\)\s*,\s*QStringLiteral)[^)};]*[,)}]
              | (?:\.|->)load\s*\(\s*(?!\)|&|std::memory_order)[^)]
              | \bmimeTypeForFile\s*\((?![^;]*MatchExtension)
              | \bmimeTypeForUrl\s*\(
              | \b(?:std::)?(?:basic_)?w?[io]?fstream\b | \bstd::(?:basic_)?w?filebuf\b
              | \b(?:fopen|freopen|gzopen|gzopen64|popen)\s*\(
              | \bsyscall\s*\(\s*(?:SYS|__NR)_(?:open|openat|openat2|creat|open_by_handle_at)\b
                (?![^;]*(?:O_NONBLOCK|O_DIRECTORY|O_EXCL|O_PATH))
              | \bavformat_open_input\s*\((?![^;]*CUSTOM)
              | \bopenWithoutTouching\s*\((?![^;]*O_NONBLOCK)
              | (?<![\w>.])::open(?:64|at|at64)?\s*\((?![^;]*(?:O_NONBLOCK|O_DIRECTORY|O_EXCL|O_PATH))
              | (?<![\w>.:])open(?:64|at|at64)?\s*\((?=[^;]*\bO_[A-Z])(?![^;]*(?:O_NONBLOCK|O_DIRECTORY|O_EXCL|O_PATH))
              | \b(?:std::)?(?:filesystem|fs)::copy(?:_file)?\s*\(
              | \bcopy_file\s*\(
              | \bQFile::copy\s*\(
              | \barchive_read_open_file\w*\s*\(
              | (?<![\w>.:])creat(?:64)?\s*\(
              | \bsqlite3_open\w*\s*\( | (?:\.|->)setDatabaseName\s*\(
              | \bQSaveFile\s*\w*\s*[({]\s*[^)}\s] | (?:\.|->)addFile\s*\( | \baddApplicationFont\s*\(
            ~x;
            $qml = qr~
                \bsource\s*[:=][^\n]*(?:["\x27]file:|\bfileUrl\s*\(|\bfromLocalFile\s*\()
              | ["\x27]file:
              | \bQt\.resolvedUrl\s*\(
            ~x;
        }
        my $file = $ARGV;
        $file =~ s/^\Q$ENV{ROOT}\E//;
        next if $file =~ m{^src/Platform/(RegularFile|FileDates|PictureInput)\.(cpp|h)$};
        my $text = $_;
        # Comments say nothing; blank them out, keeping the lines and strings.
        $text =~ s{("(?:[^"\\\n]|\\.)*")|(//[^\n]*|/\*.*?\*/)}{
            defined $1 ? $1 : do { (my $c = $2) =~ s/[^\n]/ /g; $c } }gse;
        my $pattern = $file =~ /\.qml$/ ? $qml : $cpp;
        # A name that holds a file address ("property string scheme:
        # "file://"", "var scheme = "file:""): a source built from it opens
        # that file too.
        if ($file =~ /\.qml$/) {
            my @names = $text =~ m{\b(?:property\s+\w+\s+|(?:var|let|const)\s+)(\w+)\s*[:=]\s*["\x27]file:}g;
            if (@names) {
                my $held = join "|", map { quotemeta } @names;
                $pattern = qr~$qml | \bsource\s*[:=][^\n]*\b(?:$held)\b~x;
            }
        }
        while ($text =~ m{$pattern}g) {
            my $at = $-[0];
            my $statement = substr($text, $at);
            $statement =~ s/[;\n].*//s if $file =~ /\.qml$/;
            $statement =~ s/;.*//s;
            # The statement as written, from the start of its line.
            my $lineStart = rindex($text, "\n", $at) + 1;
            my $line = 1 + (substr($text, 0, $at) =~ tr/\n//);
            my $shown = substr($text, $lineStart, $at - $lineStart) . $statement;
            $shown =~ s/\s+/ /g;
            $shown =~ s/^ //;
            next if grep { index($shown, $_) >= 0 } @{$allow{$file} // []};
            next if $shown =~ /QStringLiteral\(":\//;
            print "$file:$line: $shown\n";
        }
    ') || { echo "check-user-file-opens: the scan itself failed"; exit 2; }
if [ -n "$found" ]; then
    echo "$found"
    echo "check-user-file-opens: files opened by name outside src/Platform/RegularFile, or pictures read other than through PictureFile (open them through these; only the application's own files may be listed in this script)"
    exit 1
fi
echo "check-user-file-opens: every open by name goes through RegularFile or is listed"
