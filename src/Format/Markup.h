#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace kv::Markup {

// The one way a text from outside (a name, a path, an excerpt) enters styled
// or rich text: every character reads as itself, so no tag, entity or
// <img src> in it takes effect. Line breaks stay line breaks and runs of
// spaces keep each space. `before` is what precedes `text` where it is
// part of a longer text (a space after a space is kept too).
QString escaped(const QString& text, QChar before = u'\n');

// `text` escaped, with each range (start, length) wrapped in a span of the
// CSS `style`; ranges in order, not overlapping.
QString marked(const QString& text, const QList<QPair<int, int>>& ranges, const QString& style);

} // namespace kv::Markup
