#!/usr/bin/env bash
# scripts/check-background-work.sh on a small tree: quiet on a clean one (work
# through runInBackground, a comment naming QtConcurrent::run, a listed
# gathering thread and Background.h itself); on a planted QtConcurrent::run in
# a view model and a queued invokeMethod it fails naming each.
set -uo pipefail
check="$(cd "$(dirname "$0")/.." && pwd)/scripts/check-background-work.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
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
printf 'void gather() { auto f = QtConcurrent::run([] { return facts(); }); }\n' \
    > "$tree/src/Search/MetadataGathering.cpp"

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
if out=$(bash "$check" "$tree"); then echo "hand-made work passed: $out"; fail=1; fi
for want in "src/Scanners/ScanViewModel.cpp:11: (void)QtConcurrent::run([self]" \
            "src/Scanners/ScanViewModel.cpp:15: QMetaObject::invokeMethod( qApp, [self, found]" \
            "src/Search/SearchService.cpp:1: (void)QtConcurrent::run([] { scan()"; do
    grep -qF "$want" <<<"$out" || { echo "missing: $want"; echo "$out"; fail=1; }
done
[ "$(grep -c '^src/' <<<"$out")" -eq 3 ] || { echo "unexpected lines:"; echo "$out"; fail=1; }
[ $fail -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $fail
