#include "Format/TextOrder.h"

#include <algorithm>

namespace kv::TextOrder {

namespace {

// Where two texts first differ, code units and scalar values disagree only
// when a surrogate meets a unit from U+E000 up: lift surrogates above those.
// A lone surrogate (a name that is not UTF-8) keeps a fixed place too.
char32_t rank(char16_t u)
{
    if (u >= 0xE000)
        return u - 0x800;
    if (u >= 0xD800)
        return u + 0x2000;
    return u;
}

} // namespace

QString key(const QString& text) { return text.normalized(QString::NormalizationForm_C); }

int compareKeys(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x != y)
            return rank(x) < rank(y) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int compare(const QString& a, const QString& b) { return compareKeys(key(a), key(b)); }

} // namespace kv::TextOrder
