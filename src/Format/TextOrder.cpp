#include "Format/TextOrder.h"

#include <algorithm>
#include <utility>
#include <vector>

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

namespace {

// Qt puts a run of combining marks in canonical order by moving each mark
// back past those of a higher class one step at a time: a name of thousands
// of marks out of order took a quarter of a second. Canonical order is a
// stable sort of each run by combining class, so long runs are sorted here
// first (the same order results) and Qt's pass finds them in order.
QString withLongMarkRunsOrdered(const QString& text)
{
    constexpr qsizetype kLongRun = 16;
    // No combining mark lies below U+0300.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x300; }))
        return text;
    QString out;
    std::vector<std::pair<int, char32_t>> run;
    const auto flush = [&](qsizetype end, qsizetype start) {
        if (qsizetype(run.size()) >= kLongRun) {
            std::stable_sort(run.begin(), run.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            if (out.isNull())
                out = text.left(start);
            for (const auto& [cls, cp] : run)
                out += QChar::fromUcs4(cp);
        } else if (!out.isNull()) {
            out += QStringView(text).mid(start, end - start);
        }
        run.clear();
    };
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype at = i;
        char32_t cp = text[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            i += 2;
        } else {
            ++i;
        }
        const int cls = QChar::combiningClass(cp);
        if (cls == 0) {
            flush(at, runStart);
            if (!out.isNull())
                out += QStringView(text).mid(at, i - at);
            runStart = i;
        } else {
            run.emplace_back(cls, cp);
        }
    }
    flush(text.size(), runStart);
    return out.isNull() ? text : out;
}

} // namespace

QString key(const QString& text)
{
    return withLongMarkRunsOrdered(text).normalized(QString::NormalizationForm_C);
}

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
