/*
 * Checks how the list of linked items is searched and sorted, and how saved search terms are kept
 * in one string. The filter and sort cases run the same five fixed rows through the library and
 * compare only the file names that come back, so a case fails on a wrong row or a wrong order
 * alike. The saved-term cases instead feed one stored string through a chain of calls, where each
 * expectation depends on the calls before it. No files are read, as the rows carry made-up paths.
 */
#include "Linking/LinkSearch.h"
#include "LinkTestSupport.h"

#include <gtest/gtest.h>

using namespace linktest;
using kv::LinkSortOrder;

namespace {

// Reduces rows to their names in the order given, so one comparison checks both which rows came
// back and how they are ordered.
QStringList names(const QList<kv::LinkedFile>& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out << r.fileName;
    return out;
}

// The values hold ties on purpose: song.mp3 and photos.zip share the size 4000, and song.mp3 and
// Old backup.tar share the date value 300. The list order then decides between them, so moving a
// row here changes the expected orders below. Report.pdf has "backup" in its destination only,
// which shows whether the destination is searched.
const QList<kv::LinkedFile>& fixture()
{
    static const QList<kv::LinkedFile> rows = {
        row("Report.pdf", "/u/Documents/Report.pdf", "/d/backup/Report.pdf", 500, 100),
        row("song.mp3", "/u/Music/Album/song.mp3", "/d/song.mp3", 4000, 300),
        row("photos.zip", "/u/Pictures/raw/photos.zip", "/d/photos.zip", 4000, 200),
        row("Old backup.tar", "/u/old/Old backup.tar", "/d/Old backup.tar", 100, 300),
        row("note-x.txt", "/u/notes/note-x.txt", "/d/note-x.txt", 10, 50),
    };
    return rows;
}

TEST(LinkSearchFilter, TermsMatchNameOrOriginalPathCaseBlind)
{
    // A row must match every plain term, and a leading minus drops the rows that match the rest of
    // the term. A minus alone is ignored: "u -" still gives five rows. In "--x" the first minus
    // excludes and "-x" is the text looked for, so only note-x.txt goes.
    const std::pair<QString, QStringList> cases[] = {
        {"", {"Report.pdf", "song.mp3", "photos.zip", "Old backup.tar", "note-x.txt"}},
        {"   ", {"Report.pdf", "song.mp3", "photos.zip", "Old backup.tar", "note-x.txt"}},
        {"PDF", {"Report.pdf"}},
        {"music mp3", {"song.mp3"}},                       // each term may match another field
        {"-backup", {"Report.pdf", "song.mp3", "photos.zip", "note-x.txt"}},   // destination is never searched
        {"photos -raw", {}},
        {"zip -raw", {}},
        {"u -", {"Report.pdf", "song.mp3", "photos.zip", "Old backup.tar", "note-x.txt"}},
        {"--x", {"Report.pdf", "song.mp3", "photos.zip", "Old backup.tar"}},
        {"d/backup", {}},
        {"old\tbackup", {}},                              // only the plain space separates terms
        {"  old   backup ", {"Old backup.tar"}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(names(kv::LinkSearch::filter(fixture(), text)), expected) << text.toStdString();
}

TEST(LinkSearchSort, SevenOrdersWithStableTies)
{
    // Broken: Report.pdf and note-x.txt.
    auto healthy = [](const kv::LinkedFile& f) { return !f.destinationPath.startsWith("/d/backup") && f.fileSize != 10; };
    // Under status the two unhealthy rows come first, and each group runs from newest to oldest:
    // dates 100 and 50, then 300, 300 and 200. Rows that tie keep the fixture's order in both
    // directions, so song.mp3 stands before photos.zip for sizeDesc and for sizeAsc.
    const std::pair<LinkSortOrder, QStringList> cases[] = {
        {LinkSortOrder::status, {"Report.pdf", "note-x.txt", "song.mp3", "Old backup.tar", "photos.zip"}},
        {LinkSortOrder::sizeDesc, {"song.mp3", "photos.zip", "Report.pdf", "Old backup.tar", "note-x.txt"}},
        {LinkSortOrder::sizeAsc, {"note-x.txt", "Old backup.tar", "Report.pdf", "song.mp3", "photos.zip"}},
        {LinkSortOrder::dateDesc, {"song.mp3", "Old backup.tar", "photos.zip", "Report.pdf", "note-x.txt"}},
        {LinkSortOrder::dateAsc, {"note-x.txt", "Report.pdf", "photos.zip", "song.mp3", "Old backup.tar"}},
        {LinkSortOrder::nameAsc, {"note-x.txt", "Old backup.tar", "photos.zip", "Report.pdf", "song.mp3"}},
        {LinkSortOrder::nameDesc, {"song.mp3", "Report.pdf", "photos.zip", "Old backup.tar", "note-x.txt"}},
    };
    for (const auto& [order, expected] : cases)
        EXPECT_EQ(names(kv::LinkSearch::sort(fixture(), order, healthy)), expected) << rawValue(order).toStdString();
}

TEST(LinkSearchSort, NamesCompareByTextNotNumbersAndEqualNamesKeepRegistryOrder)
{
    // "file10" sorts before "file2" because the character 1 is lower than 2. The two spellings of
    // alpha.mov count as equal, so they keep their list order even when descending, which means
    // nameDesc is not simply nameAsc reversed.
    const QList<kv::LinkedFile> rows = {row("file2", "/a", "/d"), row("Alpha.mov", "/b", "/d"),
                                        row("file10", "/c", "/d"), row("alpha.mov", "/e", "/d")};
    auto any = [](const kv::LinkedFile&) { return true; };
    EXPECT_EQ(names(kv::LinkSearch::sort(rows, LinkSortOrder::nameAsc, any)),
              (QStringList{"Alpha.mov", "alpha.mov", "file10", "file2"}));
    EXPECT_EQ(names(kv::LinkSearch::sort(rows, LinkSortOrder::nameDesc, any)),
              (QStringList{"file2", "file10", "Alpha.mov", "alpha.mov"}));
    // By scalar value: U+FF01 before U+1F600, though UTF-16 puts the emoji's
    // first unit (U+D83D) lower.
    const QList<kv::LinkedFile> wide = {row(QStringLiteral("😀.txt"), "/a", "/d"),
                                        row(QStringLiteral("！.txt"), "/b", "/d")};
    EXPECT_EQ(names(kv::LinkSearch::sort(wide, LinkSortOrder::nameAsc, any)),
              (QStringList{QStringLiteral("！.txt"), QStringLiteral("😀.txt")}));
    // With every row healthy the status order is newest first.
    EXPECT_EQ(names(kv::LinkSearch::sort(fixture(), LinkSortOrder::status, any)),
              names(kv::LinkSearch::sort(fixture(), LinkSortOrder::dateDesc, any)));
}

TEST(LinkSortOrderNames, RawValuesRoundTripAndNothingElseIsAccepted)
{
    for (LinkSortOrder o : kv::allLinkSortOrders)
        EXPECT_EQ(kv::linkSortOrderFromRaw(rawValue(o)), o);
    EXPECT_EQ(rawValue(LinkSortOrder::status), "Status (Healthy First)");
    EXPECT_FALSE(kv::linkSortOrderFromRaw("status").has_value());
    EXPECT_FALSE(kv::linkSortOrderFromRaw("Name (a-z)").has_value());
}

TEST(SavedSearchTerms, StoredJoinedByCommasUntrimmedAndCaseSensitive)
{
    using namespace kv::LinkSearch;
    // An empty string is the state with no saved terms. Toggling adds a missing term at the end
    // and takes out one that is there.
    QString stored;
    stored = toggleTerm(stored, "photos");
    EXPECT_EQ(stored, "photos");
    stored = toggleTerm(stored, "-raw");
    EXPECT_EQ(stored, "photos,-raw");
    EXPECT_TRUE(isTermSaved(stored, "photos"));
    EXPECT_FALSE(isTermSaved(stored, "Photos"));
    stored = toggleTerm(stored, "photos");
    EXPECT_EQ(stored, "-raw");

    // A term with a comma comes back as two terms and never reads as saved.
    stored = toggleTerm(stored, "a,b");
    EXPECT_EQ(savedTerms(stored), (QStringList{"-raw", "a", "b"}));
    EXPECT_FALSE(isTermSaved(stored, "a,b"));
    // Because "a,b" does not read as saved, the second toggle appends it again instead of removing
    // it. Removing "a" then takes out both of its copies.
    stored = toggleTerm(stored, "a,b");
    EXPECT_EQ(stored, "-raw,a,b,a,b");
    EXPECT_EQ(removeTerm(stored, "a"), "-raw,b,b");

    // The trailing blank makes "x " a term of its own, so it is added beside "x". Empty pieces
    // between commas are not terms.
    stored = toggleTerm("x", "x ");
    EXPECT_EQ(savedTerms(stored), (QStringList{"x", "x "}));
    EXPECT_TRUE(savedTerms(",,").isEmpty());
    // Canonically equal texts are the same term (precomposed and combining é).
    EXPECT_TRUE(isTermSaved(QString::fromUtf8("caf\u00e9"), QString::fromUtf8("cafe\u0301")));
}

} // namespace
