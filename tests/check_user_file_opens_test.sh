#!/usr/bin/env bash
# scripts/check-user-file-opens.sh on a small tree: quiet on a clean one (opens
# through RegularFile, a listed open of the kernel's files, a comment, a folder
# and a new file); on each planted plain open it fails naming it.
set -uo pipefail
check="$(cd "$(dirname "$0")/.." && pwd)/scripts/check-user-file-opens.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/Platform" "$tree/src/Apps"
cat > "$tree/src/Apps/Clean.cpp" <<'CPP'
// A plain QFile f(path) would wait on a pipe.
void read(const QString& path) {
    QFile f;
    if (!RegularFile::openForReading(f, path)) return;
    QImageReader reader(&f, "png");
    const int dir = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int made = ::open(native.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    QImage image(64, 64, QImage::Format_ARGB32);
}
CPP
printf 'void m() { QFile f(QStringLiteral("/proc/self/mountinfo"));\n f.open(QIODevice::ReadOnly); }\n' \
    > "$tree/src/Platform/MountTable.cpp"

fail=0
if ! out=$(bash "$check" "$tree"); then echo "clean tree refused: $out"; fail=1; fi

cat > "$tree/src/Apps/Plain.cpp" <<'CPP'
void a(const QString& path) { QFile f(path); f.open(QIODevice::ReadOnly); }
void b(const QString& path) { QImageReader reader(path); }
void c(const QByteArray& p) { const int fd = ::open(p.constData(),
                                                    O_RDONLY | O_CLOEXEC); }
void d(const QString& path) { db.mimeTypeForFile(path); }
void e(const QString& path) { QIcon icon(iconPath); }
CPP
printf 'void m() { QFile f(QStringLiteral("/proc/self/mounts")); }\n' >> "$tree/src/Platform/MountTable.cpp"
if out=$(bash "$check" "$tree"); then echo "plain opens passed: $out"; fail=1; fi
for want in "src/Apps/Plain.cpp:1: void a(const QString& path) { QFile f(path)" \
            "src/Apps/Plain.cpp:2: void b(const QString& path) { QImageReader reader(path)" \
            "src/Apps/Plain.cpp:3: void c(const QByteArray& p) { const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC)" \
            "src/Apps/Plain.cpp:5: void d(const QString& path) { db.mimeTypeForFile(path)" \
            "src/Apps/Plain.cpp:6: void e(const QString& path) { QIcon icon(iconPath)" \
            'src/Platform/MountTable.cpp:3: void m() { QFile f(QStringLiteral("/proc/self/mounts"))'; do
    grep -qF "$want" <<<"$out" || { echo "missing: $want"; echo "$out"; fail=1; }
done
[ "$(grep -c '^src/' <<<"$out")" -eq 6 ] || { echo "unexpected lines:"; echo "$out"; fail=1; }
[ $fail -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $fail
