#pragma once

#include <QString>
#include <QStringView>

// The plain order of texts: character by character by Unicode scalar value,
// after canonical composition, never by locale rules and never numerically
// ("B" before "a", "file10" before "file2", "😀" after "！"). Every list that
// sorts names, keywords or labels as plain text sorts through here.
namespace kv::TextOrder {

// `text` canonically composed: what the comparison reads. A list that sorts
// many times works the keys out once.
QString key(const QString& text);

// Negative, zero or positive as `a` orders before, with or after `b`; both
// are keys already. UTF-16 code units would put U+E000 and above after
// every character beyond the first 65,536.
int compareKeys(QStringView a, QStringView b);

// The same on texts as they come.
int compare(const QString& a, const QString& b);
inline bool lessThan(const QString& a, const QString& b) { return compare(a, b) < 0; }

} // namespace kv::TextOrder
