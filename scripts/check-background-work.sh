#!/usr/bin/env bash
# Fails on work handed to another thread, or posted back, by hand outside
# src/Platform/Background.h: a QtConcurrent::run, a Qt::QueuedConnection, the
# global thread pool, a start on a thread pool, a QRunnable, a QThread made or
# subclassed (its static questions such as idealThreadCount are fine), and a
# std::thread, std::jthread or std::async. A pool of one's own, handed to
# runInBackground, is fine when it is a WorkerPool (waited for as the
# application begins to go); a plain QThreadPool made here is reported.
# Work off the window's thread goes through runInBackground, progress back
# through a Mailbox, and "only the newest answer counts" through Latest, so
# that nothing lands on an object that is gone or on one that asked again;
# one computation spread over threads and joined before it returns goes
# through forkJoin or parallelFor.
# The allow-list below names the few that are not such work, each as a file
# pattern and a fragment of its statement.
# Usage: check-background-work.sh [project root]   (default: this script's project)
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"

allowed=$(cat <<'LIST'
# A failed window load ends the event loop once it runs: Qt's own start-up idiom.
src/App/main.cpp|&QQmlApplicationEngine::objectCreationFailed
# Deferred to the next turn of the event loop on the card's own thread, so a
# thumbnail name changing with the path is in place when the load starts.
src/Flickdeck/FlickdeckPreview.cpp|&FlickdeckPreviewModel::load, Qt::QueuedConnection
# Qt Quick's asynchronous image provider: each response is a runnable on the
# provider's own WorkerPool, which its destructor and the application's going
# wait for. Every picture provider derives from it.
src/Platform/Thumbnails.cpp|public QRunnable
src/Platform/Thumbnails.cpp|m_pool.start(r)
# Its finished() goes back to the thread that asked, which connects to it
# only after it has the response: Qt's own contract for the signal.
src/Platform/Thumbnails.cpp|&QQuickImageResponse::finished, Qt::QueuedConnection
# One long-lived writer each, fed by a queue and joined when its store goes
# (at quit), so writes never wait on the window's thread.
src/Platform/UserDefaults.*|std::thread
src/Search/TextCache.*|std::thread
LIST
)

# Each statement (up to its ';') that runs or posts by hand.
found=$(find "$root/src" \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
    ALLOWED="$allowed" ROOT="$root/" xargs -0 perl -0777 -ne '
        BEGIN {
            for (split /\n/, $ENV{ALLOWED}) {
                next if /^\s*(#|$)/;
                my ($pattern, $fragment) = split /\|/, $_, 2;
                (my $re = quotemeta $pattern) =~ s/\\\*/[^\/]*/g;
                push @allow, [qr/^$re$/, $fragment];
            }
        }
        my $file = $ARGV;
        $file =~ s/^\Q$ENV{ROOT}\E//;
        next if $file =~ m{^src/Platform/Background\.(?:h|cpp)\z};
        my $text = $_;
        # Comments say nothing; blank them out, keeping the lines.
        $text =~ s{(//[^\n]*|/\*.*?\*/)}{ (my $c = $1) =~ s/[^\n]/ /g; $c }gse;
        # An include names a header, not work.
        $text =~ s{^([ \t]*#[ \t]*include[^\n]*)}{ " " x length $1 }gme;
        # The names of thread pools declared here or in the header beside.
        my $decls = $text;
        (my $header = $ARGV) =~ s/\.cpp$/.h/;
        if ($header ne $ARGV && open my $h, "<", $header) { local $/; $decls .= <$h>; close $h }
        my %pools = map { $_ => 1 } $decls =~ m{\b(?:QThreadPool|WorkerPool)\s*[&*]?\s*(\w+)\s*[;=(\{),]}g;
        my $pool = join "|", map { quotemeta } sort keys %pools;
        my $starts = $pool eq "" ? qr/(?!)/ : qr{\b(?:$pool)\s*(?:\(\s*\))?\s*(?:\.|->)\s*(?:start|tryStart)\s*\(};
        my $quiet = qr{(?:idealThreadCount|currentThreadId|currentThread|isMainThread|msleep|usleep|sleep|yieldCurrentThread)\b};
        while ($text =~ m{\bQtConcurrent\s*::\s*run\b|\bQt\s*::\s*QueuedConnection\b
                          |\bQThreadPool\s*::\s*globalInstance\b|\bQThreadPool\s+\w+\s*[;(\{=]|\bnew\s+QThreadPool\b
                          |$starts|\bQRunnable\b
                          |\bQThread\b(?!\s*::\s*$quiet)|\bstd\s*::\s*(?:j?thread\b(?!\s*::\s*hardware_concurrency)|async\b)}gx) {
            my $at = $-[0];
            # The statement around the hit: back over whole brackets (a lambda
            # given before it) to the ; { or } that ends the one before, and
            # on to the next ;
            my ($start, $depth, $open) = ($at, 0, 0);
            while ($start > 0) {
                my $c = substr($text, $start - 1, 1);
                if ($c eq ")") { $depth++ }
                elsif ($c eq "}") { last if $depth == 0 && $open > 0; $depth++ }
                elsif ($c eq "(") { if ($depth > 0) { $depth-- } else { $open++ } }
                elsif ($c eq "{") { last if $depth == 0; $depth-- }
                elsif ($c eq ";") { last if $depth == 0 }
                $start--;
            }
            my $statement = substr($text, $start);
            my $end = index($statement, ";", $at - $start);
            $statement = substr($statement, 0, $end < 0 ? length($statement) : $end);
            my $line = 1 + (substr($text, 0, $at) =~ tr/\n//);
            $statement =~ s/\s+/ /g;
            $statement =~ s/^ //;
            next if grep { $file =~ $_->[0] && index($statement, $_->[1]) >= 0 } @allow;
            $statement = substr($statement, 0, 120) . " ..." if length($statement) > 120;
            print "$file:$line: $statement\n";
        }
    ') || { echo "check-background-work: the scan itself failed"; exit 2; }
if [ -n "$found" ]; then
    echo "$found"
    echo "check-background-work: work run or posted back by hand (use runInBackground, Mailbox and Latest from src/Platform/Background.h, a WorkerPool for a pool of one's own, or list it here with why)"
    exit 1
fi
echo "check-background-work: all work off the window's thread goes through Background.h"
