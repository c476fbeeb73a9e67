/*
 * Checks the comparison table from its data to the written files: the generated HTML page, the
 * JSON coding of cells and tables, the theme and size lookups, the builder model's edits and the
 * PNG picture. The page tests compare with a stored fixture page or look for fragments, while the
 * builder tests edit a model and read the outcome back through its table and its page. Tests share
 * no state: each makes its own table or model, and those that write files use a temporary folder.
 * A fresh or reset model has six rows with the price row last, and many row indices below depend
 * on that.
 */
#include "Affiliate/ComparisonBuilderModel.h"
#include "Affiliate/ComparisonTable.h"
#include "Affiliate/TableSnapshot.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace kv;

namespace {

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a function returning void. If
// the file can't be opened, the failure is recorded and an empty string comes back, so the
// caller's comparison fails too.
QString expectedDefaultPage()
{
    // KV_AFFILIATE_FIXTURES has to be a string literal supplied by the build, since it is joined
    // to the file name at compile time.
    QFile f(QStringLiteral(KV_AFFILIATE_FIXTURES "/expected_default_table.html"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

// Keeps table order, so callers can check where a row landed with indexOf() and last().
QStringList features(const ComparisonBuilderModel& m)
{
    QStringList out;
    for (const auto& r : m.table().rows)
        out << r.feature;
    return out;
}

} // namespace

TEST(ComparisonPage, DefaultTableGivesThePageByteForByte)
{
    EXPECT_EQ(AffiliateAssetGenerator::generateComparisonTableHTML(ComparisonTableData()).toUtf8(),
              expectedDefaultPage().toUtf8());
}

TEST(ComparisonPage, TableWithoutRowsLeavesTheRowsSlotEmpty)
{
    ComparisonTableData empty;
    empty.rows.clear();
    // The expected page is cut out of the default fixture, so a change to the page's fixed parts
    // needs only the one fixture updated.
    QString expected = expectedDefaultPage();
    const QString head = QStringLiteral("        <!-- Rows -->\n        ");
    // The cut starts after the marker's eight spaces of indentation and stops before the blank
    // line that precedes the closing div, so that indentation stays behind on a line of its own.
    const qsizetype from = expected.indexOf(head) + head.size();
    const qsizetype to = expected.indexOf(QStringLiteral("\n\n    </div>\n\n</body>"));
    expected.remove(from, to - from);
    EXPECT_EQ(AffiliateAssetGenerator::generateComparisonTableHTML(empty), expected);
    // Guards the cut itself: had the markers not matched the fixture, the expected page would not
    // have this shape.
    EXPECT_TRUE(expected.contains(QStringLiteral("<!-- Rows -->\n        \n\n    </div>")));
}

TEST(ComparisonPage, ThemeAndTypedTextsGoWhereThePageSaysAndMarkupIsEscaped)
{
    ComparisonTableData t;
    t.title = QStringLiteral("");
    t.competitorName = QStringLiteral("Acme <Pro> & Co");
    t.theme = TableTheme::Dark;
    t.rows = {ComparisonRow{QUuid::createUuid(), QStringLiteral("<i>Fast</i> & safe"), RowValue::textValue(""),
                            RowValue::textValue(QStringLiteral("a<b"))}};
    const QString page = AffiliateAssetGenerator::generateComparisonTableHTML(t);
    EXPECT_TRUE(page.contains(QStringLiteral("--primary: #1E1E1E;")));
    EXPECT_TRUE(page.contains(QStringLiteral("background-color: #1E1E1E;\">Kestrelvault\u2122</span>")));
    EXPECT_TRUE(page.contains(QStringLiteral("rgba(0, 122, 255, 0.03)"))) << "the tint stays blue";
    EXPECT_TRUE(page.contains(QStringLiteral("<title></title>")));
    // With both < and & in the input, this also fixes the order of escaping: replacing & after <
    // would turn &lt; into &amp;lt;.
    EXPECT_TRUE(page.contains(QStringLiteral("<div class=\"header-cell\">Acme &lt;Pro&gt; &amp; Co</div>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<div class=\"feature-title\">&lt;i&gt;Fast&lt;/i&gt; &amp; safe</div>")));
    EXPECT_TRUE(page.contains(QStringLiteral("highlight-col\"><span style=\"font-size: 1rem;\"></span></div>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<span style=\"font-size: 1rem;\">a&lt;b</span>")));
    // The badge is the one place left for the name here, as the title and the row's texts don't
    // contain it.
    EXPECT_EQ(page.count(QStringLiteral("Kestrelvault")), 1);
}

TEST(ComparisonCoding, CellsAndTablesRoundTripAndBadCellsFail)
{
    EXPECT_EQ(ComparisonCoding::encodeValue(RowValue::check()), "{\"check\":{}}");
    EXPECT_EQ(ComparisonCoding::encodeValue(RowValue::cross()), "{\"cross\":{}}");
    EXPECT_EQ(ComparisonCoding::encodeValue(RowValue::textValue("x")), "{\"text\":{\"_0\":\"x\"}}");

    // Two known keys are an error, and so is none. The unknown "note" key further down is skipped
    // without being counted, so only check, cross and text count towards the one allowed.
    const auto twoKeys = ComparisonCoding::decodeValue(R"({"check":{},"cross":{}})");
    ASSERT_FALSE(twoKeys.ok());
    EXPECT_EQ(twoKeys.error(), "Invalid number of keys found, expected one.");
    EXPECT_EQ(ComparisonCoding::decodeValue(R"({})").error(), "Invalid number of keys found, expected one.");
    EXPECT_EQ(ComparisonCoding::decodeValue(R"({"text":{"_0":"x"},"note":1})").value(), RowValue::textValue("x"));
    EXPECT_EQ(ComparisonCoding::decodeValue(R"({"cross":{"ignored":true}})").value(), RowValue::cross());
    // The value under a key must be an object, even for a check that carries nothing, and a text
    // must have its "_0" entry.
    EXPECT_FALSE(ComparisonCoding::decodeValue(R"({"check":true})").ok());
    EXPECT_FALSE(ComparisonCoding::decodeValue(R"({"text":{}})").ok());

    const ComparisonTableData table;
    const auto back = ComparisonCoding::decodeTable(ComparisonCoding::encodeTable(table));
    ASSERT_TRUE(back.ok()) << back.error().toStdString();
    EXPECT_EQ(back.value(), table);
    QByteArray json = ComparisonCoding::encodeTable(table);
    // The theme is stored by its label, and this relies on the default table using "Ocean Blue";
    // with another default theme the replacement would change nothing and the decoding would
    // succeed.
    json.replace("Ocean Blue", "Deep Blue");
    EXPECT_FALSE(ComparisonCoding::decodeTable(json).ok()) << "an unknown theme label";
}

TEST(ComparisonTable, ThemesAndExportSizesAreTheFixedTables)
{
    EXPECT_EQ(TableThemes::all().size(), 7);
    EXPECT_EQ(TableThemes::primaryColor(TableTheme::Orange), QColor(255, 149, 0));
    EXPECT_EQ(TableThemes::fromLabel("Rose Pink"), TableTheme::Pink);
    // Labels match exactly: the multiplication sign U+00D7 is part of the label, and the same text
    // with a plain "x" finds no size.
    EXPECT_EQ(ExportSizes::fromLabel(QString::fromUtf8("LinkedIn (1200\u00d7627)")), ExportSize::Linkedin);
    EXPECT_FALSE(ExportSizes::fromLabel("LinkedIn (1200x627)").has_value());
    EXPECT_EQ(ExportSizes::targetWidth(ExportSize::Wide), 1920);
    EXPECT_EQ(ExportSizes::featureWidth(ExportSize::Wide), 672);
    EXPECT_EQ(ExportSizes::valueWidth(ExportSize::Auto), 250);
}

TEST(ComparisonTable, SuggestedFileNamesDropSeparatorsFromTheCompetitor)
{
    // A fixed date keeps the expected names independent of the day the test runs.
    const QDate day(2025, 3, 7);
    // Spaces, slashes, backslashes and colons are dropped rather than replaced, so "Acme
    // Disk/Tool: 2" becomes "AcmeDiskTool2". A tab is not among them and stays.
    EXPECT_EQ(AffiliateAssetGenerator::generateFileName("Acme Disk/Tool: 2", "png", day),
              "KestrelvaultVsAcmeDiskTool2_2025-03-07.png");
    EXPECT_EQ(AffiliateAssetGenerator::generateFileName(" /\\: ", "html", day), "KestrelvaultVs_2025-03-07.html");
    EXPECT_EQ(AffiliateAssetGenerator::generateFileName("Tab\tName", "png", day), "KestrelvaultVsTab\tName_2025-03-07.png");
}

TEST(ComparisonBuilder, NewRowsGoAboveThePriceRowAndPriceRowsToTheEnd)
{
    ComparisonBuilderModel m;
    ComparisonTableData t;
    t.rows.clear();
    m.setTable(t);
    // With no rows to be placed against, the new row is simply the first. A price row starts with
    // two texts instead of the check and cross that "Privacy Focused" gets.
    m.addFeature("Price / Value");
    ASSERT_EQ(m.table().rows.size(), 1);
    EXPECT_EQ(m.table().rows[0].kestrelvaultValue, RowValue::textValue("Lifetime"));
    EXPECT_EQ(m.table().rows[0].competitorValue, RowValue::textValue("Subscription"));

    // The middle row decides the place. "A" leaves no row containing "Price", so the new row goes
    // last; "Best Price Guarantee" contains it, so the new row takes index 1 and pushes that row
    // down.
    for (const char* f : {"A", "Best Price Guarantee"}) {
        t.rows = {ComparisonRow{QUuid::createUuid(), "X", {}, {}}, ComparisonRow{QUuid::createUuid(), f, {}, {}},
                  ComparisonRow{QUuid::createUuid(), "price match", {}, {}}};
        m.setTable(t);
        m.addFeature("New Feature");
        if (QByteArray(f) == "A")
            EXPECT_EQ(features(m).last(), "New Feature") << "lower-case \"price\" attracts nothing";
        else
            EXPECT_EQ(features(m).indexOf("New Feature"), 1);
    }
    m.reset();
    m.addFeature("Price / Value");
    EXPECT_EQ(features(m).count("Price / Value"), 2);
    EXPECT_EQ(features(m).last(), "Price / Value");
    // After the second price row is added, the price rows stand at 5 and 6. A plain row goes above
    // the first of them, so it lands at 5.
    m.addFeature("Privacy Focused");
    EXPECT_EQ(features(m).indexOf("Privacy Focused"), 5);
    EXPECT_EQ(m.table().rows[5].kestrelvaultValue, RowValue::check());
    EXPECT_EQ(m.table().rows[5].competitorValue, RowValue::cross());
}

TEST(ComparisonBuilder, MovesAndDeletesStayInBoundsAndEveryEditRegeneratesThePage)
{
    ComparisonBuilderModel m;
    const QStringList before = features(m);
    // The six rows have indices 0 to 5, so these are the first row moved up, the last moved down
    // and an index one past the end; each must leave the order alone.
    m.moveRowUp(0);
    m.moveRowDown(5);
    m.deleteRow(6);
    EXPECT_EQ(features(m), before);
    m.moveRowDown(0);
    EXPECT_EQ(features(m)[1], before[0]);
    m.moveRowUp(1);
    EXPECT_EQ(features(m), before);
    for (int i = 0; i < 6; ++i)
        m.deleteRow(0);
    EXPECT_EQ(m.count(), 0);
    EXPECT_TRUE(m.html().contains("<!-- Rows -->\n        \n\n"));
    m.addFeature("New Feature");
    EXPECT_EQ(m.count(), 1);

    // A custom competitor name survives edits of everything else.
    m.setCompetitorName("My Rival");
    m.setThemeIndex(3);
    m.setExportSizeIndex(2);
    m.setTitle("T");
    m.addFeature("Privacy Focused");
    EXPECT_EQ(m.competitorName(), "My Rival");
    EXPECT_TRUE(m.html().contains("<div class=\"header-cell\">My Rival</div>"));
    // Theme index 3 shows in the page as this colour, so the page was regenerated after the theme
    // changed.
    EXPECT_TRUE(m.html().contains("#AF52DE"));

    m.reset();
    EXPECT_EQ(m.table().competitorName, "Competitor");
    EXPECT_EQ(m.exportSizeIndex(), 2) << "reset keeps the export size";
}

TEST(ComparisonBuilder, ValueChoicesFollowTheRowEditorRules)
{
    ComparisonBuilderModel m;
    // The arguments are row, column and choice: column 1 is the competitor's, and choices 0 and 2
    // are the tick and the text.
    m.setChoice(0, 1, 2);
    EXPECT_EQ(m.table().rows[0].competitorValue, RowValue::textValue("Value"));
    EXPECT_EQ(m.table().rows[0].kestrelvaultValue, RowValue::check()) << "the other column is untouched";
    m.setText(0, 1, "");
    EXPECT_EQ(m.table().rows[0].competitorValue, RowValue::textValue(""));
    m.setChoice(0, 1, 0);
    EXPECT_EQ(m.table().rows[0].competitorValue, RowValue::check());
    // Going from text to tick and back starts again from "Value"; the text typed before is not
    // remembered.
    m.setChoice(0, 1, 2);
    EXPECT_EQ(m.table().rows[0].competitorValue, RowValue::textValue("Value"));
    // A choice outside the list is ignored and the cell keeps its value.
    m.setChoice(0, 1, 7);
    EXPECT_EQ(m.table().rows[0].competitorValue, RowValue::textValue("Value"));
    m.setFeature(0, "");
    EXPECT_EQ(m.table().rows[0].feature, "");
    EXPECT_EQ(m.targetCaption(), "") << "no caption for the automatic size";
    m.setExportSizeIndex(6);
    EXPECT_EQ(m.targetCaption(), QString::fromUtf8("Target: 1200\u00d7627 px"));
}

TEST(ComparisonExport, PngIsTwiceTheTargetWidthAndFilesAreWrittenWhole)
{
    ComparisonBuilderModel m;
    struct Case {
        int sizeIndex;
        int width;
    };
    // Each width is twice the size's target: 1000, 1280 and 1920 become 2000, 2560 and 3840. The
    // model is left at index 7, which the later height and PNG width checks rely on.
    for (const Case& c : {Case{0, 2000}, Case{1, 2560}, Case{7, 3840}}) {
        m.setExportSizeIndex(c.sizeIndex);
        const QImage image = m.snapshot();
        EXPECT_EQ(image.width(), c.width);
        EXPECT_GT(image.height(), 400);
        // The badge's theme colour is drawn in the header.
        bool sawTheme = false;
        // Looks at every second pixel in the top quarter, where the header is, and stops at the
        // first exact match.
        for (int x = 0; x < image.width() && !sawTheme; x += 2)
            for (int y = 0; y < image.height() / 4 && !sawTheme; y += 2)
                sawTheme = QColor(image.pixel(x, y)) == QColor(0, 122, 255);
        EXPECT_TRUE(sawTheme) << c.sizeIndex;
    }
    ComparisonTableData empty;
    empty.rows.clear();
    const QImage headerOnly = renderTableSnapshot(empty, ExportSize::Auto);
    EXPECT_LT(headerOnly.height(), m.snapshot().height() / 2);

    QTemporaryDir dir;
    const QString html = dir.filePath(m.generateFileName("html"));
    ASSERT_TRUE(m.exportHTML(html));
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), m.html().toUtf8());
    const QString png = dir.filePath("t.png");
    // The PNG path is given as a file URL, while the HTML export above gets a plain path.
    ASSERT_TRUE(m.exportPNG(QUrl::fromLocalFile(png).toString()));
    EXPECT_EQ(QImage(png).width(), 2 * 1920);
    // A missing folder is not created; the export reports failure through its return value.
    EXPECT_FALSE(m.exportHTML(dir.filePath("missing/folder/t.html")));
}

// The cross is one mark at half opacity: where its strokes meet it is no
// darker than along a stroke, at every export size.
TEST(ComparisonExport, TheCrossIsOneHalfOpaqueMarkAtEverySize)
{
    ComparisonTableData table;
    table.rows = {ComparisonRow{QUuid::createUuid(), QStringLiteral("F"), RowValue::textValue(QStringLiteral("1")),
                                RowValue::cross()}};
    // #EF4444 at half opacity over the white row.
    const QColor expected(0xF7, 0xA1, 0xA1);
    // Allows a difference of 2 per channel, enough for rounding: half of 0x44 over white is 161.5,
    // for instance. A second half-opaque layer at the crossing would bring green from 161 down to
    // about 115, far outside it.
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
               std::abs(a.blue() - b.blue()) <= 2;
    };
    for (ExportSize size : ExportSizes::all()) {
        const QImage image = renderTableSnapshot(table, size).convertToFormat(QImage::Format_RGB32);
        // The cross is the only red in the picture.
        QRect box;
        // Grows a box around the red pixels. The cross's colour has red about 86 above green and
        // blue, well over the limit of 40, while greys and the blue badge don't pass.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c(image.pixel(x, y)); c.red() - c.green() > 40 && c.red() - c.blue() > 40)
                    box |= QRect(x, y, 1, 1);
        ASSERT_FALSE(box.isEmpty()) << ExportSizes::label(size).toStdString();
        const QPoint middle = box.center();
        const QColor crossing(image.pixel(middle));
        // The strokes are diagonals of the box, so a quarter of its size up and left of the middle
        // lies halfway along one arm, clear of the crossing.
        const QColor stroke(image.pixel(middle - QPoint(box.width() / 4, box.height() / 4)));
        EXPECT_TRUE(near(stroke, expected)) << ExportSizes::label(size).toStdString() << " "
                                            << stroke.name().toStdString();
        EXPECT_TRUE(near(crossing, stroke)) << ExportSizes::label(size).toStdString() << " "
                                            << crossing.name().toStdString() << " against "
                                            << stroke.name().toStdString();
    }
}

// A link at the chosen name, leading to a file elsewhere or to nothing: the
// export takes the link's place, and what the link led to is neither
// created nor changed.
TEST(ComparisonExport, AnExportOntoALinkReplacesTheLinkAndLeavesItsTargetAlone)
{
    ComparisonBuilderModel m;
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::function<bool(const QString&)> exportTo;
    };
    const Case cases[] = {
        {"table.html", [&](const QString& p) { return m.exportHTML(p); }},
        {"table.png", [&](const QString& p) { return m.exportPNG(QUrl::fromLocalFile(p).toString()); }},
    };
    for (const Case& c : cases) {
        for (const bool targetExists : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (targetExists ? " onto a file" : " onto nothing"));
            // Gives names such as "1-table.html" and "0-table.png", so the four runs don't collide
            // in the shared folder.
            const QString tag = QString::number(targetExists) + QLatin1Char('-') + QLatin1String(c.name);
            const QString target = dir.filePath("elsewhere-" + tag);
            if (targetExists) {
                QFile f(target);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("the user's own");
            }
            const QString link = dir.filePath(tag);
            // A link may be made to a target that doesn't exist, which gives the dangling case.
            ASSERT_TRUE(QFile::link(target, link));

            ASSERT_TRUE(c.exportTo(link));
            EXPECT_FALSE(QFileInfo(link).isSymLink()) << "the link stayed";
            EXPECT_GT(QFileInfo(link).size(), 0);
            if (targetExists) {
                QFile f(target);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll(), QByteArray("the user's own"));
            } else {
                // Following the dangling link while writing would have created this file.
                EXPECT_FALSE(QFileInfo::exists(target)) << "written through the link";
            }
        }
    }
}
