#include "Search/TextMatch.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <deque>

namespace kv {

namespace {

bool isAscii(QStringView s) { return QtPrivate::isAscii(s); }

QString asciiLower(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        d[i] = QChar(c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c);
    }
    return out;
}

} // namespace

QString foldCase(QStringView s)
{
    if (isAscii(s))
        return asciiLower(s);
    QString out(s.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < s.size();) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(s[i], s[i + 1]));
            d[i] = QChar(QChar::highSurrogate(folded));
            d[i + 1] = QChar(QChar::lowSurrogate(folded));
            i += 2;
        } else {
            d[i] = QChar(QChar::toCaseFolded(s[i].unicode()));
            ++i;
        }
    }
    return out;
}

QString foldCaseAndDiacritics(QStringView s)
{
    if (isAscii(s))
        return asciiLower(s);
    const QString decomposed = s.toString().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed[i];
        const QChar::Category cat = c.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing)
            continue;
        out.append(c);
    }
    return foldCase(out);
}

bool likeMatch(QStringView text, QStringView pattern)
{
    // Greedy matching with one back-track point per star: linear for the
    // usual patterns ("*.jpg", "*passport*").
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starT = t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool isWordCharacter(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
    if (c.isSurrogate())
        return true;  // letters outside the basic plane
    return c.isLetterOrNumber() || c.isMark() || c.category() == QChar::Punctuation_Connector ||
           u == 0x200C || u == 0x200D;
}

bool isWordBoundary(QStringView text, qsizetype i)
{
    const bool before = i > 0 && isWordCharacter(text[i - 1]);
    const bool after = i < text.size() && isWordCharacter(text[i]);
    return before != after;
}

// Nodes keep a dense table for ASCII units (resolved through the failure links
// at build time, so the scan never backtracks on them) and a short list for
// the rest.
struct KeywordScanner::Automaton {
    struct Node {
        std::array<int, 128> ascii;
        std::vector<std::pair<char16_t, int>> other;
        int fail = 0;
        std::vector<std::pair<int, int>> outputs;  // keyword index, length
        Node() { ascii.fill(-1); }
    };
    std::vector<Node> nodes;
    // The ASCII transitions of every node in one table, and which nodes end a
    // keyword: what the scan reads for nearly every character.
    std::vector<int> asciiNext;
    std::vector<char> ends;

    int child(int n, char16_t c) const
    {
        if (c < 128)
            return nodes[size_t(n)].ascii[c];
        for (const auto& [k, v] : nodes[size_t(n)].other)
            if (k == c)
                return v;
        return -1;
    }
    int step(int n, char16_t c) const
    {
        if (c < 128)
            return nodes[size_t(n)].ascii[c];  // complete after build
        while (true) {
            const int next = child(n, c);
            if (next >= 0)
                return next;
            if (n == 0)
                return 0;
            n = nodes[size_t(n)].fail;
        }
    }
};

KeywordScanner::KeywordScanner(const QStringList& keywords) : m_automaton(std::make_unique<Automaton>())
{
    m_count = keywords.size();
    for (const QString& w : keywords)
        m_longest = std::max(m_longest, w.size());
    auto& nodes = m_automaton->nodes;
    nodes.emplace_back();
    for (int k = 0; k < keywords.size(); ++k) {
        const QString& w = keywords[k];
        if (w.isEmpty())
            continue;
        int n = 0;
        for (QChar qc : w) {
            const char16_t c = qc.unicode() >= 'A' && qc.unicode() <= 'Z' ? char16_t(qc.unicode() + 32) : qc.unicode();
            int next = m_automaton->child(n, c);
            if (next < 0) {
                next = int(nodes.size());
                nodes.emplace_back();
                if (c < 128)
                    nodes[size_t(n)].ascii[c] = next;
                else
                    nodes[size_t(n)].other.emplace_back(c, next);
            }
            n = next;
        }
        nodes[size_t(n)].outputs.emplace_back(k, int(w.size()));
    }
    // Breadth-first: failure links, inherited outputs, and the ASCII table
    // completed into a full transition function.
    std::deque<int> queue;
    for (int c = 0; c < 128; ++c) {
        int& t = nodes[0].ascii[size_t(c)];
        if (t < 0)
            t = 0;
        else
            queue.push_back(t);
    }
    for (const auto& [c, t] : nodes[0].other)
        queue.push_back(t);
    while (!queue.empty()) {
        const int n = queue.front();
        queue.pop_front();
        const int f = nodes[size_t(n)].fail;
        const auto& inherited = nodes[size_t(f)].outputs;
        nodes[size_t(n)].outputs.insert(nodes[size_t(n)].outputs.end(), inherited.begin(), inherited.end());
        for (int c = 0; c < 128; ++c) {
            const int t = nodes[size_t(n)].ascii[size_t(c)];
            if (t < 0) {
                nodes[size_t(n)].ascii[size_t(c)] = nodes[size_t(f)].ascii[size_t(c)];
            } else {
                nodes[size_t(t)].fail = n == 0 ? 0 : nodes[size_t(f)].ascii[size_t(c)];
                queue.push_back(t);
            }
        }
        for (const auto& [c, t] : nodes[size_t(n)].other) {
            nodes[size_t(t)].fail = m_automaton->step(f, c);
            if (nodes[size_t(t)].fail == t)
                nodes[size_t(t)].fail = 0;
            queue.push_back(t);
        }
    }
    m_automaton->asciiNext.resize(nodes.size() * 128);
    m_automaton->ends.resize(nodes.size());
    for (size_t n = 0; n < nodes.size(); ++n) {
        // An ASCII capital goes where its small letter goes.
        for (char16_t c = 'A'; c <= 'Z'; ++c)
            nodes[n].ascii[c] = nodes[n].ascii[c + 32];
        std::copy(nodes[n].ascii.begin(), nodes[n].ascii.end(), m_automaton->asciiNext.begin() + qsizetype(n * 128));
        m_automaton->ends[n] = !nodes[n].outputs.empty();
    }
}

KeywordScanner::~KeywordScanner() = default;
KeywordScanner::KeywordScanner(KeywordScanner&&) noexcept = default;
KeywordScanner& KeywordScanner::operator=(KeywordScanner&&) noexcept = default;

void KeywordScanner::scan(QStringView text, const std::function<void(int, qsizetype, qsizetype)>& hit) const
{
    scanRange(text.utf16(), 0, text.size(), 0, hit);
}

int KeywordScanner::scanAscii(QByteArrayView text, qsizetype from, int state,
                              const std::function<void(int, qsizetype, qsizetype)>& hit) const
{
    return scanRange(reinterpret_cast<const uchar*>(text.data()), from, text.size(), state, hit);
}

template <typename Char>
int KeywordScanner::scanRange(const Char* data, qsizetype from, qsizetype size, int startState,
                              const std::function<void(int, qsizetype, qsizetype)>& hit) const
{
    const Automaton& a = *m_automaton;
    const int* next = a.asciiNext.data();
    const char* ends = a.ends.data();

    // Each step waits on the table lookup of the step before, so one walk
    // through the text leaves the processor mostly idle. Longer texts are cut
    // into four stretches walked side by side; each stretch starts early by
    // the longest keyword less one, so that it sees every keyword ending in
    // it, and reports only those. Hits of later stretches wait until the
    // earlier ones are done, which keeps them in order. The first stretch
    // goes on from the state given; the last one's state is where the text
    // stands at its end.
    constexpr int kStreams = 4;
    const qsizetype length = size - from;
    const qsizetype lead = std::max<qsizetype>(0, m_longest - 1);
    const bool split = length >= 512 && length / kStreams > lead;
    const int streams = split ? kStreams : 1;
    qsizetype own[kStreams + 1];
    qsizetype pos[kStreams];
    int state[kStreams] = {};
    state[0] = startState;
    for (int k = 0; k <= streams; ++k)
        own[k] = from + length * k / streams;
    pos[0] = from;
    for (int k = 1; k < streams; ++k)
        pos[k] = std::max<qsizetype>(from, own[k] - lead);
    std::vector<std::tuple<int, qsizetype, qsizetype>> later[kStreams];
    const auto report = [&](int k, qsizetype i) {
        for (const auto& [keyword, len] : a.nodes[size_t(state[k])].outputs) {
            if (k > 0 && i + 1 <= own[k])
                continue;  // the stretch before reports it
            if (k == 0)
                hit(keyword, i + 1 - len, i + 1);
            else
                later[k].emplace_back(keyword, i + 1 - len, i + 1);
        }
    };
    const auto step = [&](int k, qsizetype i) {
        const auto c = char16_t(data[i]);
        state[k] = c < 128 ? next[size_t(state[k]) * 128 + c] : a.step(state[k], c);
        if (ends[size_t(state[k])])
            report(k, i);
    };
    qsizetype common = own[1] - pos[0];
    for (int k = 1; k < streams; ++k)
        common = std::min(common, own[k + 1] - pos[k]);
    if (streams == kStreams) {
        for (qsizetype t = 0; t < common; ++t) {
            step(0, pos[0] + t);
            step(1, pos[1] + t);
            step(2, pos[2] + t);
            step(3, pos[3] + t);
        }
    } else {
        common = 0;
    }
    for (int k = 0; k < streams; ++k) {
        for (qsizetype i = pos[k] + common; i < own[k + 1]; ++i)
            step(k, i);
        if (k > 0)
            for (const auto& [keyword, start, end] : later[k])
                hit(keyword, start, end);
    }
    return state[streams - 1];
}

} // namespace kv
