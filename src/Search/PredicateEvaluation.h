#pragma once

#include "Platform/Paths.h"
#include "Search/MetadataPredicate.h"
#include "Search/TextMatch.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <optional>
#include <vector>

// How a gathering evaluates its queries' predicates: names first, while the
// tree is walked, and the text only for the files whose answer waits on it.
namespace kv::metadata {

enum class Tri { False, True, Unknown };

// The text terms of every query of one gathering, matched in one pass.
struct TextTerms {
    enum class Mode { Substring, Word, Like };
    struct Term {
        QString folded;
        Mode mode;
    };
    QList<Term> terms;
    QStringList scannerKeys;                   // distinct strings for the scanner
    std::vector<std::vector<int>> termsOfKey;  // scanner key -> terms
    std::optional<KeywordScanner> scanner;
    bool hasLike = false;
    QList<QByteArray> answerKeys;               // term -> its key among cached answers

    // The index of the term, added when new.
    int add(const QString& folded, Mode mode);
    // Once every term is added: the scanner and the answers' keys.
    void build();

    // Answers kept with a document's text, for each term ever asked of it:
    // whether it holds, and the term's key. At most this many bytes are kept.
    static constexpr qsizetype kMaxAnswerBytes = 4096;
    // Fills `hits` from stored answers; true when every term of this
    // gathering is answered.
    bool answersFrom(QByteArrayView stored, std::vector<char>& hits) const;
    // This gathering's answers, then earlier ones for other terms while they fit.
    QByteArray answersOf(const std::vector<char>& hits, QByteArrayView earlier) const;

    // Which terms hold for a plain-text document of ASCII alone, matched on
    // its bytes piece by piece as they are read into `buffer` (kept from one
    // document to the next); its length goes to `chars`. Nothing when the
    // file holds anything else, is cut at `maxChars`, or a LIKE pattern
    // needs the whole text: the caller then reads it the general way.
    std::optional<std::vector<char>> matchAscii(int fd, qsizetype maxChars, QByteArray& buffer,
                                                qsizetype* chars) const;
    // The scanner takes ASCII text as it stands; LIKE patterns and other
    // texts are compared folded.
    bool needsFolding(QStringView text) const
    {
        return hasLike || !QtPrivate::isAscii(text);
    }
    // Which terms hold for a text (folded where needsFolding says so).
    std::vector<char> match(QStringView text) const;
};

// A predicate made ready for evaluation over folded names and text hits.
struct CompiledPredicate {
    MetadataPredicate::Kind kind = MetadataPredicate::Kind::NameLike;
    QString folded;             // name patterns
    // Name patterns with at most a star at either end need no general LIKE.
    enum class Shape { Exact, Suffix, Prefix, Contains, General } shape = Shape::General;
    QString literal;            // the pattern without those stars
    int term = -1;              // text terms
    QStringList suffixes;       // an OR of "*.ext" name patterns, as ".ext"

    bool hasSuffix(QStringView suffix) const
    {
        return !suffix.isEmpty() && std::any_of(suffixes.begin(), suffixes.end(),
                                                [&](const QString& s) { return QStringView(s) == suffix; });
    }
    std::vector<CompiledPredicate> children;

    // Ready for evaluation; its text terms join `terms`.
    static CompiledPredicate compile(const MetadataPredicate& p, TextTerms& terms);

    bool nameMatches(QStringView name) const
    {
        switch (shape) {
        case Shape::Exact: return name == literal;
        case Shape::Suffix: return name.endsWith(literal);
        case Shape::Prefix: return name.startsWith(literal);
        case Shape::Contains: return name.contains(literal);
        case Shape::General: break;
        }
        return likeMatch(name, folded);
    }

    // Evaluation with only the name known: Unknown when the text decides.
    Tri evalName(QStringView name, QStringView suffix) const
    {
        using K = MetadataPredicate::Kind;
        switch (kind) {
        case K::NameLike: return nameMatches(name) ? Tri::True : Tri::False;
        case K::TextLike:
        case K::TextEquals:
        case K::TextContains: return Tri::Unknown;
        case K::And: {
            Tri r = Tri::True;
            for (const CompiledPredicate& c : children) {
                const Tri t = c.evalName(name, suffix);
                if (t == Tri::False)
                    return Tri::False;
                if (t == Tri::Unknown)
                    r = Tri::Unknown;
            }
            return r;
        }
        case K::Or: {
            if (!suffixes.isEmpty())
                return hasSuffix(suffix) ? Tri::True : Tri::False;
            Tri r = Tri::False;
            for (const CompiledPredicate& c : children) {
                const Tri t = c.evalName(name, suffix);
                if (t == Tri::True)
                    return Tri::True;
                if (t == Tri::Unknown)
                    r = Tri::Unknown;
            }
            return r;
        }
        }
        return Tri::False;
    }

    // Evaluation with the text's term hits (no text: all false).
    bool eval(QStringView name, QStringView suffix, const std::vector<char>& hits) const
    {
        using K = MetadataPredicate::Kind;
        switch (kind) {
        case K::NameLike: return nameMatches(name);
        case K::TextLike:
        case K::TextEquals:
        case K::TextContains: return !hits.empty() && hits[size_t(term)];
        case K::And:
            return std::all_of(children.begin(), children.end(),
                               [&](const CompiledPredicate& c) { return c.eval(name, suffix, hits); });
        case K::Or:
            if (!suffixes.isEmpty())
                return hasSuffix(suffix);
            return std::any_of(children.begin(), children.end(),
                               [&](const CompiledPredicate& c) { return c.eval(name, suffix, hits); });
        }
        return false;
    }
};

inline QStringView suffixOf(QStringView foldedName)
{
    const qsizetype dot = foldedName.lastIndexOf(u'.');
    return dot < 0 ? QStringView() : foldedName.mid(dot);
}

// The name folded as the predicates compare it. Names are nearly always
// ASCII: those are folded into `buffer`, which keeps its storage from one
// name to the next.
inline QStringView foldedName(QByteArrayView name, QString& buffer)
{
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; });
    if (!ascii) {
        buffer = foldCaseAndDiacritics(Paths::fromNative(name.toByteArray()));
        return buffer;
    }
    buffer.resize(name.size());
    QChar* out = buffer.data();
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name[i];
        out[i] = QLatin1Char(c >= 'A' && c <= 'Z' ? char(c + 32) : c);
    }
    return buffer;
}

} // namespace kv::metadata
