#pragma once

#include "Hygiene/ScatteredFile.h"
#include "Search/DocumentText.h"
#include "Search/MetadataQuery.h"
#include "Search/TextCache.h"
#include "Platform/Paths.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <optional>

namespace kv {

// Fixed lists of the scattered-file engine.
namespace RavaVozuvLists {
// The 30 built-in keywords, in their fixed order.
const QStringList& defaultSmartKeywords();
// Keywords longer than four characters that still match as whole words only.
const QStringList& wholeWordKeywords();
// Path parts whose files are never reported (case-sensitive substrings).
const QStringList& skippedPathParts();
// Kinds whose text is searched for keywords.
const QStringList& contentCheckExtensions();
} // namespace RavaVozuvLists

// Length in user-perceived characters ("é" made of two code points is one).
int characterCount(const QString& s);
// Whether a keyword must match as a whole word: at most four characters, or
// one of the whole-word keywords.
bool isWholeWordKeyword(const QString& keyword);
// Each word's first letter in upper case, the rest in lower case ("W-2", "Tax Return").
QString capitalizedKeyword(const QString& keyword);
// A name that holds "stem" or "stems" as a word of its own ("Vocal Stem 2.wav",
// "drums_stem.mp3"), not inside another word ("system.wav").
bool isStemName(const QString& fileName);

struct PathMatch {
    bool matched = false;
    QStringList keywords;  // in list order, as spelled in the list
};
// Keywords found anywhere in the path, ignoring case; `ignored` are skipped.
PathMatch isPotentiallyImportantSync(const QString& path, const QStringList& activeKeywords,
                                     const QStringList& ignored);

struct ContentCheck {
    QSet<QString> matched;            // capitalized keywords
    QHash<QString, QString> snippets; // capitalized keyword -> "...excerpt..."
    int hits = 0;
    bool searched = false;  // the kind is one whose text is searched
    bool readable = true;   // false: the text could not be read (see error)
    bool truncated = false; // the text was searched only up to the cap
    QString error;
};
// The keyword search over one text.
ContentCheck checkTextForKeywords(const QString& text, const QStringList& keywords);
// The same over a file's text, read through `texts`.
ContentCheck checkContentForKeywordsSync(TextCache& texts, const QString& path, const QStringList& keywords,
                                         qsizetype maxChars = kDocumentTextDefaultMaxChars);

enum class ResultSource { spotlight, content };
QString resultSourceName(ResultSource source);

struct ClassifyContext {
    QStringList keywords;
    QHash<QString, QStringList> keywordIgnoreList;
    QSet<QString> ignoreList;
    std::optional<QStringList> vipExtensions;
    ResultSource source = ResultSource::spotlight;
    // The user's home folder: the skipped path parts are looked for below it.
    QString home = Paths::home();
    // The folders where applications keep the user's settings, caches and
    // data; what lies there is the applications' own (see classifyResults).
    QStringList applicationDataFolders = {Paths::dataHome(), Paths::configHome(), Paths::cacheHome(),
                                          Paths::stateHome()};
    qsizetype maxChars = kDocumentTextDefaultMaxChars;
    // Where document texts are read through.
    TextCache* texts = &TextCache::shared();
};

// Hands out one shared copy of each distinct reason set. Even a set of one
// keyword takes about 1.4 KB (its table starts with room for 48 entries),
// and a search's results mostly share a handful of sets: 100,000 results
// held one each. A set changed later is copied then, as any Qt container.
class ReasonSets {
public:
    void share(QSet<QString>& reasons);

private:
    QSet<QSet<QString>> m_sets;
};

struct Classification {
    QList<ScatteredFile> files;  // one per path, in the order first met
    QList<QPair<QString, QString>> unreadable;  // path, why its text could not be read
    QStringList truncated;
};
// Sorts gathered items into categories with their reasons, matches and snippets.
// A hidden file, and a file the applications keep for themselves (in the
// application data folders, the system's trees or an application folder in
// /opt), is left out unless its extension or name is a VIP one.
Classification classifyResults(const QList<MetadataItem>& items, const ClassifyContext& context);

// Size from which a movie is a full-length movie: 500 MiB.
inline constexpr qint64 kFullLengthMovieBytes = 524'288'000;

} // namespace kv
