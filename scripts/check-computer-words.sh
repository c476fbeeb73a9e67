#!/usr/bin/env bash
# Fails when a text that reaches the screen, or is drawn into a picture the
# application exports, names the Mac, macOS or the Mac's own search index
# (Spotlight; the debug log is read too): every string literal of the
# QML views (single- and double-quoted) and of the C++ sources is read
# (comment lines are not), in any letter case, since legends and captions are
# often set in capitals. Names that merely contain the letters
# ("BlinkMacSystemFont"), the System Junk rule that recognises macOS installer
# bundles by their own name and the installer-name pattern of the swipe
# review ("...|mac|macos") are the known exceptions.
# Usage: check-computer-words.sh [project root]
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root" || exit 2
find src -type f \( -name '*.qml' -o -name '*.js' -o -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
    xargs -0 perl -CSD -ne '
        BEGIN { $bad = 0 }
        next if m{^\s*(//|\*|/\*)};
        my @texts;
        while (/"((?:[^"\\]|\\.)*)"/g) { push @texts, $1 }
        # QML and JavaScript quote texts with either mark; C++ single quotes are characters.
        if ($ARGV =~ /\.(?:qml|js)$/) { while (/\x27((?:[^\x27\\]|\\.)*)\x27/g) { push @texts, $1 } }
        for my $s (@texts) {
            next if $s =~ /BlinkMacSystemFont|Install macOS|macOS Installer|\|mac\|macos\)/;
            if ($s =~ /\bmacs?\b|\bmacos\b|\bmacintosh|\bimac|\bmacbook|\bcmd\+|\x{2318}|\b(?:in|Reveal in|Open in|Show in) Finder\b|\bspotlight\b/i) {
                print "Names the Mac: $ARGV:$.: \"$s\"\n"; $bad = 1;
            }
        }
        close ARGV if eof;
        END { print "No text names the Mac or macOS.\n" unless $bad; exit $bad }'
