/*
 * Folds text for comparison and searches it by wildcard or for many keywords in one pass. Folding
 * is separate from matching, which compares UTF-16 units exactly, so text and pattern or keywords
 * have to be folded alike beforehand if case or accents are to be ignored. The scanner builds an
 * Aho-Corasick automaton once from its keywords and then runs each text through it unchanged. The
 * word-boundary test can be applied to the offsets it reports.
 */
#include "Platform/TextMatch.h"

#include <array>
#include <deque>

namespace kv {

namespace {

bool isAscii(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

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

// Writes as many units as it reads, so an offset in the result is valid in the input too. Pure
// ASCII, where only A to Z change, takes a shorter path.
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

// Splits letters from their accents, drops the marks and folds the rest: "É" becomes E plus
// U+0301, then "e". Lengths can change, so offsets in the result do not carry over to the input.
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
            // The last star takes one more unit and matching resumes behind it. For "*ab" on "aab"
            // the first try fails at index 1, so starT becomes 1 and "ab" matches from there.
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

// True where exactly one side of position i is a word character; beyond the ends of the text
// counts as non-word. In "a cat", 2 is a boundary and 3 is not.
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
        // -1 means no child while the keywords are inserted; after the build each slot holds the
        // next state.
        std::array<int, 128> ascii;
        std::vector<std::pair<char16_t, int>> other;
        // The node for the longest proper suffix of this node's text that is also a path from the
        // root.
        int fail = 0;
        std::vector<std::pair<int, int>> outputs;  // keyword index, length
        Node() { ascii.fill(-1); }
    };
    std::vector<Node> nodes;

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
            // No entry for this unit: the next shorter suffix is tried, down to the root.
            n = nodes[size_t(n)].fail;
        }
    }
};

KeywordScanner::KeywordScanner(const QStringList& keywords) : m_automaton(std::make_unique<Automaton>())
{
    m_count = keywords.size();
    auto& nodes = m_automaton->nodes;
    nodes.emplace_back();
    for (int k = 0; k < keywords.size(); ++k) {
        const QString& w = keywords[k];
        // An empty keyword is skipped but keeps its index, so hits still count by place in the
        // list.
        if (w.isEmpty())
            continue;
        int n = 0;
        for (QChar qc : w) {
            const char16_t c = qc.unicode();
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
        // A keyword given twice ends at one node and is reported under both indexes.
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
        // The failure node is shallower and so already finished: with "she" and "he", the node of
        // "she" takes over the hit for "he".
        const auto& inherited = nodes[size_t(f)].outputs;
        nodes[size_t(n)].outputs.insert(nodes[size_t(n)].outputs.end(), inherited.begin(), inherited.end());
        for (int c = 0; c < 128; ++c) {
            const int t = nodes[size_t(n)].ascii[size_t(c)];
            if (t < 0) {
                // The failure node's row is complete by now, so copying from it saves the walk at
                // scan time.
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
}

KeywordScanner::~KeywordScanner() = default;
KeywordScanner::KeywordScanner(KeywordScanner&&) noexcept = default;
KeywordScanner& KeywordScanner::operator=(KeywordScanner&&) noexcept = default;

void KeywordScanner::scan(QStringView text, const std::function<void(int, qsizetype, qsizetype)>& hit) const
{
    const Automaton& a = *m_automaton;
    int n = 0;
    const QChar* data = text.data();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        n = a.step(n, data[i].unicode());
        const auto& outputs = a.nodes[size_t(n)].outputs;
        if (outputs.empty())
            continue;
        // Overlapping hits are all reported, the longest first where they share an end, and the
        // end is exclusive: "ushers" with "she", "he" and "hers" gives 1 to 4, 2 to 4 and 2 to 6.
        for (const auto& [k, len] : outputs)
            hit(k, i + 1 - len, i + 1);
    }
}

} // namespace kv
