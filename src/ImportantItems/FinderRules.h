#pragma once

#include "Hygiene/ScatteredFile.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The important-items finder's rules, free of any screen state: its keyword
// tables, which found files it lists and in what order, how it groups and
// masks them, and the recent-extension list.
namespace kv::Finder {

enum class SmartCategory { everything, documents, presentations, images, media, archives, developer, custom };
inline constexpr std::array<SmartCategory, 8> allSmartCategories = {
    SmartCategory::everything, SmartCategory::documents, SmartCategory::presentations, SmartCategory::images,
    SmartCategory::media,      SmartCategory::archives,  SmartCategory::developer,     SmartCategory::custom};
QString rawValue(SmartCategory c);
QString symbol(SmartCategory c);

enum class AgeFilter { anyTime, last7Days, last30Days, last6Months, lastYear };
inline constexpr std::array<AgeFilter, 5> allAgeFilters = {AgeFilter::anyTime, AgeFilter::last7Days,
                                                           AgeFilter::last30Days, AgeFilter::last6Months,
                                                           AgeFilter::lastYear};
QString rawValue(AgeFilter a);
QString symbol(AgeFilter a);
// The oldest date a result may carry, counted back from `now` in calendar
// units; none for any time.
std::optional<QDateTime> cutoffDate(AgeFilter a, const QDateTime& now);

// The 13 general and 56 crypto watch keywords, in their fixed order.
const QStringList& defaultKeywords();
const QStringList& cryptoKeywords();
// The developer kinds: the chips, the scan's fallback and the result filter
// all use this one list.
const QStringList& developerExtensions();
// "Add Developer Pack": the kinds it appends to the recent extensions.
const QStringList& developerPack();
// Name fragments of system and project files, hidden while system files are.
const QStringList& noisePatterns();
// Extensions a result must have to stay under a category; none for
// everything and custom.
const QStringList& categoryExtensions(SmartCategory c);

// The keywords a list of one kind offers: the built-in ones, then the
// user's own of that kind, without the hidden ones (exact comparison).
QStringList keywordsOfKind(bool crypto, const QStringList& customOfKind, const QSet<QString>& hidden);

// Whether a watch keyword accounts for a result: a reason contains the
// keyword, or the keyword contains a reason, both lower-cased.
bool keywordMatches(const QString& keyword, const QSet<QString>& reasons);

struct FilterState {
    bool hideSystemFiles = true;
    QString userQuery;
    QSet<QString> selectedKeywords;
    SmartCategory smartCategory = SmartCategory::everything;
    AgeFilter ageFilter = AgeFilter::anyTime;
    QString customExtension;
    QDateTime now = QDateTime::currentDateTime();
};

// The listed results: the application's own files left out, then noise, typed text, selected keywords, category and
// age applied in that order; records of one path merged into the first;
// ordered by sortIndex (stable).
QList<ScatteredFile> filteredResults(const QList<ScatteredFile>& important, const FilterState& state);

// A keyword needs this many results to get a group of its own.
inline constexpr int kGroupThreshold = 11;

struct FileGroup {
    QString id;  // the keyword
    QList<ScatteredFile> files;  // in name order
};
struct GroupedStructure {
    QList<FileGroup> groups;        // by keyword, in plain text order
    QList<ScatteredFile> orphans;   // the individual items
};
// Places each result under the first of `keywords` (in that order) that
// accounts for it; keywords with fewer than kGroupThreshold results give
// theirs to the individual items.
GroupedStructure groupedStructure(const QList<ScatteredFile>& filtered, const QStringList& keywords);
// The same grouping as places in `filtered`, nothing copied.
struct GroupedIndices {
    struct Group {
        QString id;
        QList<qsizetype> files;
    };
    QList<Group> groups;
    QList<qsizetype> orphans;
};
GroupedIndices groupedIndices(const QList<ScatteredFile>& filtered, const QStringList& keywords);

// Names as a file browser orders them: letter case ignored, runs of digits
// by their value (File1, file2, File10).
bool nameLessThan(QStringView a, QStringView b);

// The masked form of a result name: the first three characters of the base
// name and at most five stars (all stars for a base of four or fewer), then
// everything from the first dot after the base.
QString maskedFilename(const QString& name);

// The tags a result row shows: the typed text alone; else the selected
// keywords found in its reasons, capitalised and sorted; else its one
// matched reason.
QStringList displayedReasons(const ScatteredFile& file, const QString& searchContext,
                             const QSet<QString>& activeKeywords);
// The same, with the active keywords' lower-case forms made once by the caller
// (in the set's order).
QStringList displayedReasons(const ScatteredFile& file, const QString& searchContext,
                             const QSet<QString>& activeKeywords, const QStringList& loweredKeywords);

struct SnippetRun {
    QString text;
    bool highlighted = false;
    bool operator==(const SnippetRun&) const = default;
};
// A snippet cut into runs, the occurrences of the file's reasons (but not
// "Contains Text") highlighted.
QList<SnippetRun> highlightedSnippet(const QString& text, const QSet<QString>& reasons);

// The recent custom extensions stored comma-joined: non-empty pieces, untrimmed.
QStringList savedExtensions(const QString& stored);
// The stored text after the user applied `extension`: put in front when
// new, ten at most; unchanged when empty or already listed.
QString savedExtensionsAfterSubmit(const QString& stored, const QString& extension);
// The stored text with the developer pack's missing kinds appended.
QString savedExtensionsWithDeveloperPack(const QString& stored);

// The extensions a scan is restricted to, if any.
std::optional<QStringList> allowedExtensions(SmartCategory category, const QString& customExtension,
                                             const QSet<QString>& activeDeveloperExtensions);
// A typed extension as the filter and the scan compare it: lower case, no dots.
QString normalisedExtension(const QString& typed);

} // namespace kv::Finder
