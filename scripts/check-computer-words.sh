#!/usr/bin/env bash
# Fails when a text that reaches the screen names the Mac or macOS: every
# string literal of the QML views and of the C++ sources is read (comment
# lines are not). Names that merely contain the letters ("BlinkMacSystemFont")
# and the System Junk rule that recognises macOS installer bundles by their
# own name are the known exceptions.
# Usage: check-computer-words.sh [project root]
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root" || exit 2
find src -type f \( -name '*.qml' -o -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
    xargs -0 perl -ne '
        BEGIN { $bad = 0 }
        next if m{^\s*(//|\*|/\*)};
        while (/"((?:[^"\\]|\\.)*)"/g) {
            my $s = $1;
            next if $s =~ /BlinkMacSystemFont|Install macOS|macOS Installer/;
            if ($s =~ /\bMacs?\b|\bmacOS\b|\biMac|\bMacBook|\bCmd\+|\x{2318}|\xe2\x8c\x98|\b(?:in|Reveal in|Open in|Show in) Finder\b/) {
                print "Names the Mac: $ARGV:$.: \"$s\"\n"; $bad = 1;
            }
        }
        close ARGV if eof;
        END { print "No text names the Mac or macOS.\n" unless $bad; exit $bad }'
