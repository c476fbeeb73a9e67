#pragma once

#include <QList>
#include <QString>

namespace kv {

// A predicate over the two attributes our index knows: the file name
// (kMDItemFSName) and the text content (kMDItemTextContent). Every comparison
// ignores case and diacritics ([cd]).
class MetadataPredicate {
public:
    enum class Kind { NameLike, TextLike, TextEquals, TextContains, And, Or };

    MetadataPredicate() = default;
    // kMDItemFSName LIKE[cd] pattern, with * and ? as wildcards.
    static MetadataPredicate nameLike(const QString& pattern);
    // kMDItemTextContent LIKE[cd] pattern.
    static MetadataPredicate textLike(const QString& pattern);
    // kMDItemTextContent ==[cd] word: the word occurs in the text as a whole
    // word (regular-expression word boundaries on both sides).
    static MetadataPredicate textEquals(const QString& word);
    // kMDItemTextContent CONTAINS[cd] text.
    static MetadataPredicate textContains(const QString& text);
    static MetadataPredicate andOf(const QList<MetadataPredicate>& subpredicates);
    static MetadataPredicate orOf(const QList<MetadataPredicate>& subpredicates);

    bool isValid() const { return m_valid; }
    Kind kind() const { return m_kind; }
    const QString& argument() const { return m_argument; }
    const QList<MetadataPredicate>& subpredicates() const { return m_subpredicates; }
    // Whether evaluating it may need the file's text.
    bool usesText() const;
    // As the platform writes predicates: kMDItemFSName LIKE[cd] "*.pdf" AND
    // (kMDItemFSName LIKE[cd] "*tax*" OR kMDItemTextContent LIKE[cd] "*tax*").
    QString description() const;

private:
    static MetadataPredicate term(Kind kind, const QString& argument);

    bool m_valid = false;
    Kind m_kind = Kind::NameLike;
    QString m_argument;
    QList<MetadataPredicate> m_subpredicates;
};

} // namespace kv
