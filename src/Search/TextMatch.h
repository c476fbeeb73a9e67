#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace kv {

// Case folding alone, one code point for one (lengths and positions stay the
// same), as case-insensitive searches compare.
QString foldCase(QStringView s);
// Case and diacritic folding, as comparisons marked [cd] make them: letters
// are case folded, decomposed, and their combining marks dropped ("Zoë" and
// "ZOE" fold alike). Lengths may change.
QString foldCaseAndDiacritics(QStringView s);

// LIKE with the wildcards * (any run) and ? (one character), over the whole
// text. Both sides must already be folded the same way.
bool likeMatch(QStringView text, QStringView pattern);

// A word character as regular expressions see it (\w): letters, marks,
// digits and connector punctuation such as "_".
bool isWordCharacter(QChar c);
// True where a regular-expression word boundary (\b) lies before position `i`.
bool isWordBoundary(QStringView text, qsizetype i);
// isWordCharacter() for one byte of ASCII text.
inline bool isAsciiWordCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Finds many keywords in one pass over a text (Aho-Corasick). ASCII letters
// compare without regard to case, so a text of ASCII alone needs no folding;
// otherwise keywords and texts are compared as given: fold both the same way
// first.
class KeywordScanner {
public:
    explicit KeywordScanner(const QStringList& keywords);
    ~KeywordScanner();
    KeywordScanner(KeywordScanner&&) noexcept;
    KeywordScanner& operator=(KeywordScanner&&) noexcept;

    qsizetype size() const { return m_count; }
    // The length of the longest keyword.
    qsizetype longest() const { return m_longest; }
    // Every occurrence, overlapping ones included, in order of their end:
    // keyword index, start and end (one past the last unit) in `text`.
    void scan(QStringView text, const std::function<void(int, qsizetype, qsizetype)>& hit) const;
    // The same for a text of ASCII alone met piece by piece, as it is read:
    // scans text[from, size) on from `state` (0 at the start of the text) and
    // returns the state to go on with. text[0, from) must end with the last
    // longest() bytes met before (or all of them, when fewer): hits report
    // only keywords ending in the new part, at positions in `text`.
    int scanAscii(QByteArrayView text, qsizetype from, int state,
                  const std::function<void(int, qsizetype, qsizetype)>& hit) const;

private:
    template <typename Char>
    int scanRange(const Char* data, qsizetype from, qsizetype size, int state,
                  const std::function<void(int, qsizetype, qsizetype)>& hit) const;

    struct Automaton;
    std::unique_ptr<Automaton> m_automaton;
    qsizetype m_count = 0;
    qsizetype m_longest = 0;
};

} // namespace kv
