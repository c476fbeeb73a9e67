/*
 * Builds predicate trees and writes them out as text. The name and text factories go through
 * term(), which makes a leaf holding a kind and an argument, while andOf() and orOf() make inner
 * nodes that hold their children by value. usesText() and description() then walk the tree by
 * recursion, choosing by kind.
 */
#include "Search/MetadataPredicate.h"

#include <QStringList>

#include <algorithm>

namespace kv {

namespace {

QString quoted(const QString& s)
{
    QString escaped = s;
    // Backslashes are doubled first: were quotes escaped first, the backslashes added for them
    // would be doubled too, and a"b would become a\\"b instead of a\"b.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

MetadataPredicate MetadataPredicate::nameLike(const QString& pattern) { return term(Kind::NameLike, pattern); }
MetadataPredicate MetadataPredicate::textLike(const QString& pattern) { return term(Kind::TextLike, pattern); }
MetadataPredicate MetadataPredicate::textEquals(const QString& word) { return term(Kind::TextEquals, word); }
MetadataPredicate MetadataPredicate::textContains(const QString& text) { return term(Kind::TextContains, text); }

MetadataPredicate MetadataPredicate::term(Kind kind, const QString& argument)
{
    MetadataPredicate p;
    p.m_valid = true;
    p.m_kind = kind;
    p.m_argument = argument;
    return p;
}

MetadataPredicate MetadataPredicate::andOf(const QList<MetadataPredicate>& subpredicates)
{
    MetadataPredicate p;
    // An empty list gives an invalid predicate, which startQuery() refuses to run.
    p.m_valid = !subpredicates.isEmpty();
    p.m_kind = Kind::And;
    p.m_subpredicates = subpredicates;
    return p;
}

MetadataPredicate MetadataPredicate::orOf(const QList<MetadataPredicate>& subpredicates)
{
    // Validity and children follow the same rule as for And; only the kind differs.
    MetadataPredicate p = andOf(subpredicates);
    p.m_kind = Kind::Or;
    return p;
}

bool MetadataPredicate::usesText() const
{
    switch (m_kind) {
    case Kind::NameLike: return false;
    case Kind::TextLike:
    case Kind::TextEquals:
    case Kind::TextContains: return true;
    case Kind::And:
    case Kind::Or:
        // One text term anywhere below is enough, so an Or of a name and a text counts as using
        // text.
        return std::any_of(m_subpredicates.begin(), m_subpredicates.end(),
                           [](const MetadataPredicate& p) { return p.usesText(); });
    }
    return false;
}

QString MetadataPredicate::description() const
{
    switch (m_kind) {
    case Kind::NameLike: return QStringLiteral("kMDItemFSName LIKE[cd] ") + quoted(m_argument);
    case Kind::TextLike: return QStringLiteral("kMDItemTextContent LIKE[cd] ") + quoted(m_argument);
    case Kind::TextEquals: return QStringLiteral("kMDItemTextContent ==[cd] ") + quoted(m_argument);
    case Kind::TextContains: return QStringLiteral("kMDItemTextContent CONTAINS[cd] ") + quoted(m_argument);
    case Kind::And:
    case Kind::Or: {
        QStringList parts;
        for (const MetadataPredicate& p : m_subpredicates) {
            // A compound child gets parentheses even when it is an And within an And, so the
            // output shows the tree's nesting.
            const bool compound = p.m_kind == Kind::And || p.m_kind == Kind::Or;
            parts << (compound ? QLatin1Char('(') + p.description() + QLatin1Char(')') : p.description());
        }
        return parts.join(m_kind == Kind::And ? QLatin1String(" AND ") : QLatin1String(" OR "));
    }
    }
    return {};
}

} // namespace kv
