/*
 * Turns a predicate into a compiled tree and finds which of its text terms hold for a document.
 * compile() collects the text terms through add(); build() must run once after the last of them,
 * because matching and stored answers rely on the scanner and keys it makes. match() and
 * matchAscii() give one hit per term, indexed by the number a compiled node keeps in `term`.
 * answersOf() packs such hits into bytes and answersFrom() reads them back, which can spare a new
 * reading of the text.
 */
#include "Search/PredicateEvaluation.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

namespace kv::metadata {

namespace {

bool isPlainLiteral(QStringView s) { return !s.contains(u'*') && !s.contains(u'?'); }

// Each stored answer is a record of whether it holds (one byte), the length
// of its key (two bytes) and the key, the term's mode and folded text.
template <typename F>
void forEachAnswer(QByteArrayView stored, F&& f)
{
    // A key of 5 bytes makes a record of 8, so the next one starts at i + 8. A record cut short at
    // the end stops the walk.
    for (qsizetype i = 0; i + 3 <= stored.size();) {
        quint16 len;
        // The length may lie at an odd address, so it is copied out rather than read in place.
        std::memcpy(&len, stored.data() + i + 1, 2);
        if (i + 3 + len > stored.size())
            return;
        f(stored.sliced(i + 3, len), stored[i] == '1');
        i += 3 + len;
    }
}

} // namespace

int TextTerms::add(const QString& folded, Mode mode)
{
    // Equal terms share one number, so each is matched and stored once however often the predicate
    // repeats it.
    for (int i = 0; i < terms.size(); ++i)
        if (terms[i].mode == mode && terms[i].folded == folded)
            return i;
    terms.push_back({folded, mode});
    return int(terms.size() - 1);
}

void TextTerms::build()
{
    for (int i = 0; i < terms.size(); ++i) {
        hasLike = hasLike || terms[i].mode == Mode::Like;
        // These never reach the scanner: LIKE patterns are matched against the whole text, and
        // empty terms are settled after the scan.
        if (terms[i].mode == Mode::Like || terms[i].folded.isEmpty())
            continue;
        // The same text sought both as a substring and as a word is one scanner key that leads to
        // two terms.
        qsizetype k = scannerKeys.indexOf(terms[i].folded);
        if (k < 0) {
            scannerKeys << terms[i].folded;
            termsOfKey.emplace_back();
            k = scannerKeys.size() - 1;
        }
        termsOfKey[size_t(k)].push_back(i);
    }
    scanner.emplace(scannerKeys);
    // The mode is part of the key, since "tax" may hold as a substring of "taxi" and yet not as a
    // word.
    for (const Term& t : std::as_const(terms))
        answerKeys << char('0' + int(t.mode)) + t.folded.toUtf8();
}

// True only when every term has a stored answer; otherwise `hits` is partly filled and must not be
// used. If a key is stored twice, its first answer counts.
bool TextTerms::answersFrom(QByteArrayView stored, std::vector<char>& hits) const
{
    hits.assign(size_t(terms.size()), 0);
    std::vector<char> known(size_t(terms.size()), 0);
    qsizetype found = 0;
    forEachAnswer(stored, [&](QByteArrayView key, bool hit) {
        for (qsizetype t = 0; t < answerKeys.size(); ++t)
            if (!known[size_t(t)] && answerKeys[t] == key) {
                known[size_t(t)] = 1;
                hits[size_t(t)] = hit;
                ++found;
            }
    });
    return found == terms.size();
}

QByteArray TextTerms::answersOf(const std::vector<char>& hits, QByteArrayView earlier) const
{
    QByteArray out;
    const auto append = [&](QByteArrayView key, bool hit) {
        // A record that would pass the limit is left out whole, though a shorter one after it may
        // still fit.
        if (out.size() + 3 + key.size() > kMaxAnswerBytes)
            return;
        const quint16 len = quint16(key.size());
        out.append(hit ? '1' : '0').append(reinterpret_cast<const char*>(&len), 2).append(key);
    };
    // This query's own terms go first, so earlier answers get only the space left. Empty `hits`,
    // as matchAscii() returns for an empty document, are stored as "does not hold" for each term.
    for (qsizetype t = 0; t < answerKeys.size(); ++t)
        append(answerKeys[t], !hits.empty() && hits[size_t(t)]);
    forEachAnswer(earlier, [&](QByteArrayView key, bool hit) {
        if (!answerKeys.contains(key))
            append(key, hit);
    });
    return out;
}

// Which terms hold for a plain-text document of ASCII alone, matched on
// its bytes piece by piece as they are read into `buffer` (kept from one
// document to the next); its length goes to `chars`. Nothing when the
// file holds anything else, is cut at `maxChars`, or a LIKE pattern
// needs the whole text: the caller then reads it the general way.
std::optional<std::vector<char>> TextTerms::matchAscii(int fd, qsizetype maxChars, QByteArray& buffer,
                                            qsizetype* chars) const
{
    if (hasLike)
        return std::nullopt;
    constexpr qsizetype kPiece = 64 * 1024;
    // With a longest keyword of 6 bytes, one that ends on the first byte of a new piece has 5
    // bytes in the old one; the sixth byte kept is the one before it, needed for the word
    // boundary.
    const qsizetype keep = scanner->longest();
    if (buffer.size() < keep + kPiece)
        buffer.resize(keep + kPiece);
    std::vector<char> hits(size_t(terms.size()), 0);
    // Whole-word hits that end a piece wait for the byte after them:
    // the term, and whether their last byte is a word character.
    std::vector<std::pair<int, bool>> waiting;
    qsizetype carried = 0, total = 0;
    int state = 0;
    for (;;) {
        char* data = buffer.data();
        const ssize_t n = ::read(fd, data + carried, size_t(kPiece));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        if (!QtPrivate::isAscii(QLatin1StringView(data + carried, n)))
            return std::nullopt;
        total += n;
        // In ASCII one byte is one UTF-16 unit, so the byte count compares directly with maxChars;
        // a text of exactly that length is still taken.
        if (total > maxChars)
            return std::nullopt;
        // data[carried] is the first new byte. After a waiting "tax", a space makes it a whole
        // word and an "i" does not.
        for (const auto& [t, lastIsWord] : waiting)
            if (lastIsWord != isAsciiWordCharacter(data[carried]))
                hits[size_t(t)] = 1;
        waiting.clear();
        const qsizetype end = carried + n;
        // The scan resumes at the new bytes with the state reached so far, so the carried bytes
        // serve only to look back.
        state = scanner->scanAscii(QByteArrayView(data, end), carried, state,
                                   [&](int key, qsizetype from, qsizetype to) {
            for (int t : termsOfKey[size_t(key)]) {
                if (hits[size_t(t)])
                    continue;
                if (terms[t].mode == Mode::Substring) {
                    hits[size_t(t)] = 1;
                    continue;
                }
                // A word boundary on both sides, as isWordBoundary() has it.
                const bool before = from > 0 && isAsciiWordCharacter(data[from - 1]);
                // A boundary needs a word character on exactly one side. The start of the text
                // counts as a non-word character, so "-tax" right there has no boundary before its
                // hyphen.
                if (before == isAsciiWordCharacter(data[from]))
                    continue;
                const bool last = isAsciiWordCharacter(data[to - 1]);
                if (to == end)
                    waiting.emplace_back(t, last);
                else if (last != isAsciiWordCharacter(data[to]))
                    hits[size_t(t)] = 1;
            }
        });
        // The last bytes stay in front of the next piece, for keywords
        // across the two and the word boundary before them.
        const qsizetype kept = std::min(keep, end);
        std::memmove(data, data + end - kept, size_t(kept));
        carried = kept;
    }
    // The end of the text also counts as a non-word character, so only a term ending in a word
    // character has its boundary here.
    for (const auto& [t, lastIsWord] : waiting)
        if (lastIsWord)
            hits[size_t(t)] = 1;
    *chars = total;
    // An empty document gives an empty vector, distinct from nullopt, which sends the caller to
    // the general way.
    if (total == 0)
        return std::vector<char>();
    for (int i = 0; i < terms.size(); ++i)
        if (terms[i].folded.isEmpty())
            hits[size_t(i)] = terms[i].mode == Mode::Substring;
    return hits;
}

// Which terms hold for a text (folded where needsFolding says so).
std::vector<char> TextTerms::match(QStringView text) const
{
    std::vector<char> hits(size_t(terms.size()), 0);
    scanner->scan(text, [&](int key, qsizetype start, qsizetype end) {
        for (int t : termsOfKey[size_t(key)]) {
            if (hits[size_t(t)])
                continue;
            // An occurrence that fails does not rule out a later one: in "taxi tax" the word "tax"
            // is found at the second place.
            if (terms[t].mode == Mode::Substring ||
                (isWordBoundary(text, start) && isWordBoundary(text, end)))
                hits[size_t(t)] = 1;
        }
    });
    // Terms the scanner was not given are settled here; an empty substring holds and an empty word
    // does not.
    for (int i = 0; i < terms.size(); ++i) {
        if (terms[i].mode == Mode::Like)
            hits[size_t(i)] = likeMatch(text, terms[i].folded);
        else if (terms[i].folded.isEmpty())
            hits[size_t(i)] = terms[i].mode == Mode::Substring;
    }
    return hits;
}

CompiledPredicate CompiledPredicate::compile(const MetadataPredicate& p, TextTerms& terms)
{
    CompiledPredicate n;
    n.kind = p.kind();
    using K = MetadataPredicate::Kind;
    switch (p.kind()) {
    case K::NameLike: {
        n.folded = foldCaseAndDiacritics(p.argument());
        const bool lead = n.folded.startsWith(u'*');
        // The size check keeps a lone "*" from counting as both ends: it becomes a Suffix with an
        // empty literal. "*tax*" gives Contains with "tax", and "*.pdf" gives Suffix with ".pdf".
        const bool trail = n.folded.size() > (lead ? 1 : 0) && n.folded.endsWith(u'*');
        n.literal = n.folded.mid(lead ? 1 : 0, n.folded.size() - (lead ? 1 : 0) - (trail ? 1 : 0));
        // A wildcard left inside, as in "a*b", keeps the default shape.
        if (isPlainLiteral(n.literal))
            n.shape = lead ? (trail ? Shape::Contains : Shape::Suffix) : (trail ? Shape::Prefix : Shape::Exact);
        break;
    }
    case K::TextContains:
        n.term = terms.add(foldCaseAndDiacritics(p.argument()), TextTerms::Mode::Substring);
        break;
    case K::TextEquals:
        n.term = terms.add(foldCaseAndDiacritics(p.argument()), TextTerms::Mode::Word);
        break;
    case K::TextLike: {
        const QString f = foldCaseAndDiacritics(p.argument());
        const QStringView inner = QStringView(f).mid(1, std::max<qsizetype>(0, f.size() - 2));
        // "*tax*" is the same as containing "tax", so it goes to the scanner. One true LIKE term
        // would set hasLike and shut matchAscii() out for the whole set.
        if (f.size() >= 2 && f.startsWith(u'*') && f.endsWith(u'*') && isPlainLiteral(inner))
            n.term = terms.add(inner.toString(), TextTerms::Mode::Substring);
        else
            n.term = terms.add(f, TextTerms::Mode::Like);
        break;
    }
    case K::And:
    case K::Or: {
        bool allSuffixes = p.kind() == K::Or;
        for (const MetadataPredicate& sub : p.subpredicates()) {
            n.children.push_back(compile(sub, terms));
            const CompiledPredicate& c = n.children.back();
            const QStringView rest = QStringView(c.folded).mid(1);
            // Only "*." followed by a plain ending without another dot qualifies: "*.pdf" does,
            // "*.tar.gz" does not. One child that fails turns the suffix list off for the whole
            // Or.
            if (c.kind != K::NameLike || !c.folded.startsWith(QLatin1String("*.")) || !isPlainLiteral(rest) ||
                rest.lastIndexOf(u'.') != 0)
                allSuffixes = false;
        }
        // "*.pdf" or "*.PNG" leaves ".pdf" and ".png", dot included; patterns that fold to the
        // same ending are listed once.
        if (allSuffixes)
            for (const CompiledPredicate& c : n.children)
                if (!n.suffixes.contains(c.folded.mid(1)))
                    n.suffixes << c.folded.mid(1);
        break;
    }
    }
    return n;
}

} // namespace kv::metadata
