/*
 * Pins down the preview's decision rules as plain calls from strings to values, with no window or
 * file involved. A URL is reduced to its extension, which then picks one viewer for the pane and
 * another for the expanded preview. Further tests fix how matched tags are thinned out and
 * filtered, which search term wins, and how a viewer's identity string is put together.
 */
#include "ImportantItems/PreviewRules.h"

#include <gtest/gtest.h>

using namespace kv::PreviewRules;

TEST(PreviewRules, ViewerChoiceByLowerCasedExtension)
{
    struct Case {
        const char* url;
        PaneViewer pane;
        ExpandedViewer expanded;
    };
    // The two choices often differ: a .docx is a thumbnail in the pane but text when expanded.
    // Archives and names without a usual extension fall back to the card.
    const Case cases[] = {
        {"file:///d/Scan.PDF", PaneViewer::pdf, ExpandedViewer::pdf},
        {"file:///d/Notes.TXT", PaneViewer::text, ExpandedViewer::text},
        {"file:///d/song.MP3", PaneViewer::media, ExpandedViewer::media},
        {"file:///d/clip.mov", PaneViewer::media, ExpandedViewer::media},
        {"file:///d/Report.docx", PaneViewer::thumbnail, ExpandedViewer::text},
        {"file:///d/Old.doc", PaneViewer::thumbnail, ExpandedViewer::text},
        {"file:///d/Letter.rtf", PaneViewer::text, ExpandedViewer::text},
        {"file:///d/Photo.heic", PaneViewer::thumbnail, ExpandedViewer::image},
        {"file:///d/Photo.JPG", PaneViewer::thumbnail, ExpandedViewer::image},
        {"file:///d/Budget.numbers", PaneViewer::thumbnail, ExpandedViewer::quickLook},
        {"file:///d/backup.zip", PaneViewer::thumbnail, ExpandedViewer::card},
        {"file:///d/logs.tar.gz", PaneViewer::thumbnail, ExpandedViewer::card},
        {"file:///d/README", PaneViewer::thumbnail, ExpandedViewer::card},
        {"file:///d/.bashrc", PaneViewer::thumbnail, ExpandedViewer::card},
        {"file:///d/My%20Tax.Pdf", PaneViewer::pdf, ExpandedViewer::pdf},
    };
    for (const Case& c : cases) {
        // Takes the URL still percent-encoded and in its original case; "My%20Tax.Pdf" must come
        // out as a PDF.
        const QString ext = extensionOf(QString::fromUtf8(c.url));
        EXPECT_EQ(paneViewerFor(ext), c.pane) << c.url;
        EXPECT_EQ(expandedViewerFor(ext), c.expanded) << c.url;
    }
    // Only the last suffix counts, so the archive check has to know "gz" by itself.
    EXPECT_EQ(extensionOf(QStringLiteral("file:///d/logs.tar.gz")), QStringLiteral("gz"));
    EXPECT_TRUE(isArchiveExtension(QStringLiteral("gz")));
    EXPECT_TRUE(isAudioExtension(extensionOf(QStringLiteral("/d/song.MP3"))));
    EXPECT_FALSE(isAudioExtension(QStringLiteral("mov")));
}

TEST(PreviewRules, FolderIsToldByTrailingSlashOnly)
{
    EXPECT_TRUE(isFolderUrl(QStringLiteral("file:///home/u/Taxes/")));
    EXPECT_FALSE(isFolderUrl(QStringLiteral("file:///home/u/Taxes")));
    // The local path is decoded and loses the trailing slash, so the folder test must be made on
    // the URL.
    EXPECT_EQ(localPath(QStringLiteral("file:///home/u/My%20Taxes/")), QStringLiteral("/home/u/My Taxes"));
}

TEST(PreviewRules, DeduplicateTagsDropsContainedAndSorts)
{
    // "tax" is dropped because "Tax Return" contains it when case is ignored.
    EXPECT_EQ(deduplicateTags({"tax", "Tax Return", "passport"}), (QStringList{"Tax Return", "passport"}));
    // Equal lengths: the first in the set's order survives.
    EXPECT_EQ(deduplicateTags({"tax", "TAX"}), QStringList{"tax"});
    EXPECT_EQ(deduplicateTags({"TAX", "tax"}), QStringList{"TAX"});
    // Ignoring case in the sort would put "bank" before "Contains Text", so this order rules that
    // out.
    EXPECT_EQ(deduplicateTags({"visa", "Contains Text", "bank"}), (QStringList{"Contains Text", "bank", "visa"}));
    EXPECT_TRUE(deduplicateTags({}).isEmpty());
}

TEST(PreviewRules, DisplayedTagsFollowSelectedKeywordsUnlessQueryTyped)
{
    const QStringList reasons{"passport scan", "visa"};
    // "Passport" matches inside "passport scan" whatever the case; "visa" is unrelated and goes.
    EXPECT_EQ(displayedTags(reasons, {}, {"Passport"}), QStringList{"passport scan"});
    // A typed query switches the keyword filter off, even though "invoice" matches neither tag.
    EXPECT_EQ(displayedTags(reasons, QStringLiteral("invoice"), {"Passport"}), (QStringList{"passport scan", "visa"}));
    // A keyword related to no tag shows them all instead of leaving the list empty.
    EXPECT_EQ(displayedTags(reasons, {}, {"iban"}), (QStringList{"passport scan", "visa"}));
    EXPECT_EQ(displayedTags(reasons, {}, {}), (QStringList{"passport scan", "visa"}));
    // A keyword longer than the tag that contains it also relates them.
    EXPECT_EQ(displayedTags(reasons, {}, {"Visa Card"}), QStringList{"visa"});
}

TEST(PreviewRules, SearchTermAndIdentity)
{
    // The first non-empty source wins, in argument order: "tax" over "invoice", and the list only
    // when both strings are empty.
    EXPECT_EQ(paneSearchTerm("tax", "invoice", {"bank"}), QStringLiteral("tax"));
    EXPECT_EQ(paneSearchTerm({}, "invoice", {"bank"}), QStringLiteral("invoice"));
    EXPECT_EQ(paneSearchTerm({}, {}, {"Contains Text"}), QStringLiteral("Contains Text"));
    EXPECT_TRUE(paneSearchTerm({}, {}, {}).isEmpty());
    // The dash after the URL stays even without a term. The suffix is appended as given and brings
    // its own dash, so pane and expanded viewers of one file get different identities.
    EXPECT_EQ(viewerIdentity("file:///a.pdf", {}), QStringLiteral("file:///a.pdf-"));
    EXPECT_EQ(viewerIdentity("file:///a.pdf", "tax", "-expanded"), QStringLiteral("file:///a.pdf-tax-expanded"));
}
