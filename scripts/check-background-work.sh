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
# It also fails on file work done on the window's thread: a call to an
# engine that copies, moves to the Trash or deletes a tree (Trash,
# PermanentDelete, TreeCopy, removeRecursively), or to a helper of ours
# that makes one, from a member of a class that publishes state (a Q_OBJECT
# class, whose members run on the window's thread) outside the work handed to
# runInBackground, forkJoin or parallelFor. Moving one folder to the Trash of
# another drive copies it there, and deleting a Trash item of many files
# takes minutes: the window would stand frozen meanwhile.
# The allow-lists below name the few that are not such work, or not yet
# moved, each as a file pattern and a fragment of its statement.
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
# (at quit), so writes never wait on the window's thread. The settings also
# have one reader per file, waited for a bounded time and then let go: a read
# stalled on a drive that does not answer holds neither the window nor the quit.
src/Platform/UserDefaults.*|std::thread
# The start's own file work and the single-instance lock: each on a thread of
# its own that the window waits for a bounded time and then lets go, so a
# folder of ours on a drive that does not answer holds neither the window
# nor the quit.
src/Platform/StartupWork.cpp|std::thread
src/Platform/SingleInstance.cpp|std::thread
src/Search/TextCache.*|std::thread
LIST
)

allowed_file_work=$(cat <<'LIST'
# Stored, and handed to runInBackground when the Trash is emptied.
src/App/DiskUsageCompactModel.cpp|return Trash::empty()
# At quit, once the migration's worker is done and the event loop has ended
# (nothing is left to answer): the copies no link reaches yet must not
# outlive the run. Bounded by MigrationService::quitDiscardBudgetMs; what it
# does not reach keeps its journal record and goes at the next start.
src/Drives/MigrationService.cpp|discardCopies(m_items, QDeadlineTimer(quitDiscardBudgetMs))
# At the first use of the service, before any screen shows hands or an
# import starts (were it on a worker, an import started meanwhile would have its
# working folder taken for an interrupted one): an import cut short by a crash is
# finished or undone. Bounded: one working folder per cut-short import, in
# our own data folder, each holding at most two packs of the archive
# reader's limits (512 entries, 64 MB), deleted in place, never copied.
src/Hands/HandPackService.cpp|recoverInterruptedImports()
LIST
)

# Reads the C++ files named on standard input (NUL-separated) and prints
# "file:line: Class::member: statement" for each file work on the window's thread.
filework_scan=$(cat <<'PERL'
# Reads every C++ file of src/ (paths on standard input, NUL-separated) and
# prints "file:line: statement" for file work that runs on the window's
# thread. ROOT and ALLOWED come from the environment.
use strict;
use warnings;
local $/ = "\0";
my @files = map { chomp; $_ } <STDIN>;
my @allow;
for (split /\n/, $ENV{ALLOWED} // "") {
    next if /^\s*(#|$)/;
    my ($pattern, $fragment) = split /\|/, $_, 2;
    (my $re = quotemeta $pattern) =~ s/\\\*/[^\/]*/g;
    push @allow, [qr/^$re$/, $fragment];
}
# Comments, string and character literals say nothing: blanked, keeping lines.
sub plain {
    my ($text) = @_;
    $text =~ s{(//[^\n]*|/\*.*?\*/|"(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*')}{ (my $c = $1) =~ s/[^\n]/ /g; $c }gse;
    $text =~ s{^([ \t]*#[^\n]*)}{ " " x length $1 }gme;
    return $text;
}
my (%text, %qobject, %static);
for my $f (@files) {
    open my $h, "<", $f or next;
    local $/;
    $text{$f} = plain(<$h>);
    close $h;
    next unless $f =~ /\.h$/;
    # Classes that publish state: their members run on the window's thread.
    my @classes = $text{$f} =~ m!\bclass\s+(\w+)\b[^;{]*\{[^{}]*?\bQ_OBJECT\b!g;
    $qobject{$_} = 1 for @classes;
    for my $name ($text{$f} =~ m!\bstatic\b[^;{}()]*?\b(\w+)\s*\(!g) {
        $static{"${_}::$name"} = 1 for @classes;
    }
}
# The engines that copy, move to the Trash or delete whole trees.
my $engine = qr!\b(?:Trash\s*::\s*(?:moveToTrash|deleteFromTrash|empty)|PermanentDelete\s*::\s*(?:remove|removeAt)
                  |TreeCopy\s*::\s*(?:copy|removeTree)|QFile\s*::\s*moveToTrash)\s*\(|\.\s*removeRecursively\s*\(!x;
# Every function defined at the top of a file: [file, class, name, body start, body].
my @functions;
for my $f (@files) {
    next unless $f =~ /\.cpp$/;
    my $t = $text{$f};
    while ($t =~ m!(?:\A|(?<=[;{}]))\s*(?:[\w:<>,*&\s]*?\s)?(?:(\w+)\s*::\s*)?(~?\w+)\s*(\((?:[^()]++|(?-1))*\))
                    \s*(?:const\b\s*)?(?:noexcept\b\s*)?(?:override\b\s*)?(?::[^;{]*(?:\{[^{}]*\}[^;{]*)*)?
                    (\{(?:[^{}]++|(?-1))*\})!gsx) {
        push @functions, [$f, $1 // "", $2, $-[4], $4];
    }
}
sub inside_worker {
    # True when the call at `at` in `body` is an argument of runInBackground,
    # forkJoin or parallelFor: its work runs on a worker.
    my ($body, $at) = @_;
    my $depth = 0;
    for (my $i = $at - 1; $i >= 0; $i--) {
        my $c = substr($body, $i, 1);
        if ($c eq ")") { $depth++ }
        elsif ($c eq "(") {
            if ($depth > 0) { $depth--; next }
            return 1 if substr($body, 0, $i) =~ /\b(?:runInBackground|forkJoin|parallelFor)\s*(?:<[^()]*>)?\s*\z/;
        }
    }
    return 0;
}
# Helpers (free functions of a file, static members, members of plain
# classes) that do file work themselves, found anew until none is added.
my %helpers;   # "file\0name" for free functions, "Class::name" for members
my $changed = 1;
while ($changed) {
    $changed = 0;
    for my $fn (@functions) {
        my ($f, $class, $name, $start, $body) = @$fn;
        next if $class ne "" && $qobject{$class} && !$static{"${class}::$name"};
        my $key = $class ne "" ? "${class}::$name" : "$f\0$name";
        next if $helpers{$key};
        my $calls = helper_calls($f, $class);
        if ($body =~ $engine || ($calls && $body =~ $calls)) { $helpers{$key} = 1; $changed = 1 }
    }
}
sub helper_calls {
    my ($f, $class) = @_;
    my @alts;
    for my $key (keys %helpers) {
        if ($key =~ /^(\w+)::(\w+)$/) {
            push @alts, "\\b$1\\s*::\\s*$2\\s*\\(";
            push @alts, "(?<![\\w:.>])$2\\s*\\(" if $1 eq $class;
        } elsif ($key =~ /^\Q$f\E\0(\w+)$/) {
            push @alts, "(?<![\\w:.>])$1\\s*\\(";
        }
    }
    return @alts ? qr/@{[join "|", @alts]}/ : undef;
}
my $root = $ENV{ROOT};
for my $fn (@functions) {
    my ($f, $class, $name, $start, $body) = @$fn;
    next unless $class ne "" && $qobject{$class} && !$static{"${class}::$name"};
    (my $file = $f) =~ s/^\Q$root\E//;
    next if $file =~ m{^src/(?:Files|Platform|Search)/};
    my $calls = helper_calls($f, $class);
    my $hits = $calls ? qr/$engine|$calls/ : $engine;
    while ($body =~ /$hits/g) {
        my $at = $-[0];
        next if inside_worker($body, $at);
        my $s = rindex($body, ";", $at);
        my $open = rindex($body, "{", $at);
        my $close = rindex($body, "}", $at);
        $s = $open if $open > $s;
        $s = $close if $close > $s;
        my $e = index($body, ";", $at);
        my $statement = substr($body, $s + 1, ($e < 0 ? length($body) : $e) - $s - 1);
        $statement =~ s/\s+/ /g;
        $statement =~ s/^ //;
        next if grep { $file =~ $_->[0] && index($statement, $_->[1]) >= 0 } @allow;
        my $line = 1 + (substr($text{$f}, 0, $start + $at) =~ tr/\n//);
        $statement = substr($statement, 0, 120) . " ..." if length($statement) > 120;
        print "$file:$line: ${class}::$name: $statement\n";
    }
}
PERL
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
filework=$(find "$root/src" \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
    ALLOWED="$allowed_file_work" ROOT="$root/" perl -e "$filework_scan") ||
    { echo "check-background-work: the scan for file work itself failed"; exit 2; }
status=0
if [ -n "$found" ]; then
    echo "$found"
    echo "check-background-work: work run or posted back by hand (use runInBackground, Mailbox and Latest from src/Platform/Background.h, a WorkerPool for a pool of one's own, or list it here with why)"
    status=1
fi
if [ -n "$filework" ]; then
    echo "$filework"
    echo "check-background-work: file work on the window's thread (hand it to runInBackground, with its result and progress back through a Mailbox, or list it here with why)"
    status=1
fi
[ $status -eq 0 ] || exit 1
echo "check-background-work: all work off the window's thread goes through Background.h"
