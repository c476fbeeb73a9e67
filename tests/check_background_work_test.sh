#!/usr/bin/env bash
# scripts/check-background-work.sh on a small tree: quiet on a clean one (work
# through runInBackground on a WorkerPool of its own, a comment naming
# QtConcurrent::run, a listed long-lived writer, QThread's static questions,
# includes, Background.h itself, and file work handed to a worker); on a
# planted copy of each kind of work done by hand, and of file work on the
# window's thread (direct, or through a helper of ours), it fails naming each.
set -uo pipefail
check="$(cd "$(dirname "$0")/.." && pwd)/scripts/check-background-work.sh"
tree=$(mktemp -d)
files=$(mktemp -d)
trap 'rm -rf "$tree" "$files"' EXIT
mkdir -p "$tree/src/Platform" "$tree/src/Scanners" "$tree/src/Search"
printf 'template <typename W> void runInBackground(W w) { (void)QtConcurrent::run(w); }\n' \
    > "$tree/src/Platform/Background.h"
cat > "$tree/src/Scanners/ScanViewModel.cpp" <<'CPP'
// Never QtConcurrent::run by hand, nor Qt::QueuedConnection.
void ScanViewModel::start()
{
    const Latest::Ticket scan = m_scan.next();
    runInBackground(this, [scan] { return walk(&scan.superseded()); },
                    scan.ifCurrent([this](QList<Found> found) { show(found); }));
}
CPP
printf 'void UserDefaults::start() { m_writer = std::thread([this] { writerLoop(); }); }\n' \
    > "$tree/src/Platform/UserDefaults.cpp"
cat > "$tree/src/Scanners/Pooled.h" <<'CPP'
#include <QThreadPool>
#include <QThread>
class Pooled { WorkerPool m_pool; void go(QThreadPool& other); };
CPP
cat > "$tree/src/Scanners/Pooled.cpp" <<'CPP'
void Pooled::go()
{
    runInBackground(m_pool, this, [] { return QThread::idealThreadCount(); }, [](int) {});
    QThread::msleep(1);
}
CPP

fail=0
if ! out=$(bash "$check" "$tree"); then echo "clean tree refused: $out"; fail=1; fi

cat >> "$tree/src/Scanners/ScanViewModel.cpp" <<'CPP'
void ScanViewModel::rescan()
{
    QPointer<ScanViewModel> self(this);
    (void)QtConcurrent::run([self] {
        auto found = walk(nullptr);
        QMetaObject::invokeMethod(
            qApp, [self, found] { if (self) self->show(found); },
            Qt::QueuedConnection);
    });
}
CPP
printf 'void other() { (void)QtConcurrent::run([] { scan(); }); }\n' > "$tree/src/Search/SearchService.cpp"
cat >> "$tree/src/Scanners/Pooled.cpp" <<'CPP'
void Pooled::more()
{
    QThreadPool::globalInstance()->start([] { scan(); });
    m_pool.start([] { scan(); });
    m_pool.tryStart([] { scan(); });
}
int planted; static QThreadPool spare;
class Job : public QRunnable { void run() override {} };
class Worker : public QThread { void run() override {} };
void spawn()
{
    QThread* t = QThread::create([] { scan(); });
    std::thread([] { scan(); }).detach();
    std::jthread j([] { scan(); });
    auto f = std::async(std::launch::async, [] { return scan(); });
}
CPP
if out=$(bash "$check" "$tree"); then echo "hand-made work passed: $out"; fail=1; fi
for want in "src/Scanners/ScanViewModel.cpp:11: (void)QtConcurrent::run([self]" \
            "src/Scanners/ScanViewModel.cpp:15: QMetaObject::invokeMethod( qApp, [self, found]" \
            "src/Search/SearchService.cpp:1: (void)QtConcurrent::run([] { scan()" \
            "src/Scanners/Pooled.cpp:8: QThreadPool::globalInstance()->start(" \
            "src/Scanners/Pooled.cpp:9: m_pool.start(" \
            "src/Scanners/Pooled.cpp:10: m_pool.tryStart(" \
            "src/Scanners/Pooled.cpp:12: static QThreadPool spare" \
            "src/Scanners/Pooled.cpp:13: class Job : public QRunnable" \
            "src/Scanners/Pooled.cpp:14: class Worker : public QThread" \
            "src/Scanners/Pooled.cpp:17: QThread* t = QThread::create(" \
            "src/Scanners/Pooled.cpp:18: std::thread([] { scan()" \
            "src/Scanners/Pooled.cpp:19: std::jthread j(" \
            "src/Scanners/Pooled.cpp:20: auto f = std::async("; do
    grep -qF "$want" <<<"$out" || { echo "missing: $want"; echo "$out"; fail=1; }
done
# QThread::create's line holds two hits, each reported.
[ "$(grep -c '^src/' <<<"$out")" -eq 14 ] || { echo "unexpected lines:"; echo "$out"; fail=1; }

# File work: a service of the window's thread that hands its removals to a
# worker passes; the same work done in place, or through a helper, does not.
mkdir -p "$files/src/Platform" "$files/src/Cleanup"
cp "$tree/src/Platform/Background.h" "$files/src/Platform/"
cat > "$files/src/Cleanup/Junk.h" <<'CPP'
class JunkService : public QObject
{
    Q_OBJECT
public:
    static QString dispose(const QString& path);
    void clean(const QString& path);
private:
    WorkerPool m_pool;
};
class JunkViewModel : public QObject { Q_OBJECT };
CPP
cat > "$files/src/Cleanup/Junk.cpp" <<'CPP'
namespace {
bool wipe(const QString& path) { return PermanentDelete::remove(path).gone(); }
}
QString JunkService::dispose(const QString& path)
{
    return Trash::moveToTrash(path).ok() ? QString() : QStringLiteral("{");
}
void JunkService::clean(const QString& path)
{
    // Never Trash::moveToTrash(path) here.
    runInBackground(m_pool, this, [path] { return dispose(path) + wipe(path); },
                    [this](const QString& error) { show(error); });
}
CPP
if ! out=$(bash "$check" "$files"); then echo "file work on a worker refused: $out"; fail=1; fi
cat >> "$files/src/Cleanup/Junk.cpp" <<'CPP'
void JunkService::cleanNow(const QString& path)
{
    if (dispose(path).isEmpty())
        show({});
    const auto emptied = Trash::empty();
}
void JunkViewModel::remove(const QString& path)
{
    JunkService::dispose(path);
    QDir(path).removeRecursively();
    wipe(path);
}
CPP
if out=$(bash "$check" "$files"); then echo "file work on the window's thread passed: $out"; fail=1; fi
for want in "src/Cleanup/Junk.cpp:16: JunkService::cleanNow: if (dispose(path).isEmpty()) show({})" \
            "src/Cleanup/Junk.cpp:18: JunkService::cleanNow: const auto emptied = Trash::empty()" \
            "src/Cleanup/Junk.cpp:22: JunkViewModel::remove: JunkService::dispose(path)" \
            "src/Cleanup/Junk.cpp:23: JunkViewModel::remove: QDir(path).removeRecursively()" \
            "src/Cleanup/Junk.cpp:24: JunkViewModel::remove: wipe(path)"; do
    grep -qF "$want" <<<"$out" || { echo "missing: $want"; echo "$out"; fail=1; }
done
[ "$(grep -c '^src/' <<<"$out")" -eq 5 ] || { echo "unexpected lines:"; echo "$out"; fail=1; }
[ $fail -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $fail
