#pragma once

#include <QString>

// File names as one line of text.
namespace kv::NameText {

// The mark that stands for a line break inside a name.
inline const QString lineBreakMark = QStringLiteral("⏎");

// `name` with every line break (LF, CR, and the Unicode line and paragraph
// separators) written as the mark, so a name stays whole on one line and two
// names that differ only after a break do not look alike; and, as readable()
// does, a byte that is not UTF-8 as U+FFFD, so that what a screen reader is
// given is what the list draws. For showing only: the name itself stays the
// way to the file.
QString oneLine(const QString& name);

// A name as text that leaves the program (a window title, what assistive
// technology reads): a byte that is not UTF-8, kept in the name as a lone
// surrogate (Paths::fromNative), becomes U+FFFD, the mark the lists draw,
// where an encoder would write "?".
QString readable(const QString& name);

// A name or path as typed over what oneLine(`original`) showed: each mark
// gives back what it stood for in `original` (a break, or a mark that was
// in the name itself), in order; a mark typed beyond them is a line feed.
// Each U+FFFD gives back the byte it stood for in the same way.
QString fromOneLine(const QString& shown, const QString& original);

} // namespace kv::NameText
