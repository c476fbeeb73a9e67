/*
 * Supplies the comparison table's themes, export sizes and default rows, and turns a table into
 * JSON, HTML and a file name. Themes and sizes are plain enumerations described by switch
 * functions, with all() fixing their order and fromLabel() searching it. The JSON side pairs
 * encoders with decoders that check the structure and return an error text instead of a partial
 * table. The HTML side builds a style sheet around the theme's colour and then one block per row,
 * escaping the table's text on the way. The functions keep no state between calls.
 */
#include "Affiliate/ComparisonTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kv {

namespace TableThemes {

// This order defines the theme index used by the builder's model: 0 is Blue, 6 is Dark. A theme
// missing here would get index -1 there and could not be found by fromLabel().
QList<TableTheme> all()
{
    return {TableTheme::Blue, TableTheme::Teal, TableTheme::Green, TableTheme::Purple,
            TableTheme::Orange, TableTheme::Pink, TableTheme::Dark};
}

// The label is also the stored name of the theme: encodeTable() writes it and decodeTable() looks
// it up. Changing one makes tables saved under the old label fail to decode.
QString label(TableTheme theme)
{
    switch (theme) {
    case TableTheme::Blue: return QStringLiteral("Ocean Blue");
    case TableTheme::Teal: return QStringLiteral("Teal Fresh");
    case TableTheme::Green: return QStringLiteral("Forest Green");
    case TableTheme::Purple: return QStringLiteral("Royal Purple");
    case TableTheme::Orange: return QStringLiteral("Sunset Orange");
    case TableTheme::Pink: return QStringLiteral("Rose Pink");
    case TableTheme::Dark: return QStringLiteral("Midnight Dark");
    }
    // Reached only by a value outside the enumeration. Leaving out a default case lets compilers
    // warn when a new theme is not handled.
    return {};
}

QString pageColor(TableTheme theme)
{
    switch (theme) {
    case TableTheme::Blue: return QStringLiteral("#007AFF");
    case TableTheme::Teal: return QStringLiteral("#00C7BE");
    case TableTheme::Green: return QStringLiteral("#34C759");
    case TableTheme::Purple: return QStringLiteral("#AF52DE");
    case TableTheme::Orange: return QStringLiteral("#FF9500");
    case TableTheme::Pink: return QStringLiteral("#FF2D55");
    case TableTheme::Dark: return QStringLiteral("#1E1E1E");
    }
    return {};
}

// Parses the same "#RRGGBB" text that the page uses, so the two forms of a theme's colour cannot
// drift apart.
QColor primaryColor(TableTheme theme) { return QColor(pageColor(theme)); }

// The inverse of label(). The comparison is exact, including case, so "ocean blue" finds nothing.
std::optional<TableTheme> fromLabel(const QString& text)
{
    for (TableTheme t : all()) {
        if (label(t) == text)
            return t;
    }
    return std::nullopt;
}

} // namespace TableThemes

namespace ExportSizes {

// As with the themes, the position here is the index the builder's model exposes, from 0 for Auto
// to 7 for Wide.
QList<ExportSize> all()
{
    return {ExportSize::Auto,    ExportSize::Youtube,  ExportSize::InstagramSquare, ExportSize::InstagramPortrait,
            ExportSize::Twitter, ExportSize::Facebook, ExportSize::Linkedin,        ExportSize::Wide};
}

// The pixel sizes inside these texts are typed by hand and have to be kept equal to targetWidth()
// and targetHeight(). The builder's model also compares against the Auto label to decide whether
// to show a caption.
QString label(ExportSize size)
{
    switch (size) {
    case ExportSize::Auto: return QStringLiteral("Auto (Best Fit)");
    case ExportSize::Youtube: return QStringLiteral("YouTube Thumbnail (1280\u00d7720)");
    case ExportSize::InstagramSquare: return QStringLiteral("Instagram Square (1080\u00d71080)");
    case ExportSize::InstagramPortrait: return QStringLiteral("Instagram Portrait (1080\u00d71350)");
    case ExportSize::Twitter: return QStringLiteral("Twitter/X (1200\u00d7675)");
    case ExportSize::Facebook: return QStringLiteral("Facebook (1200\u00d7630)");
    case ExportSize::Linkedin: return QStringLiteral("LinkedIn (1200\u00d7627)");
    case ExportSize::Wide: return QStringLiteral("Wide Banner (1920\u00d7600)");
    }
    return {};
}

int targetWidth(ExportSize size)
{
    switch (size) {
    case ExportSize::Auto: return 1000;
    case ExportSize::Youtube: return 1280;
    case ExportSize::InstagramSquare:
    case ExportSize::InstagramPortrait: return 1080;
    case ExportSize::Twitter:
    case ExportSize::Facebook:
    case ExportSize::Linkedin: return 1200;
    case ExportSize::Wide: return 1920;
    }
    return 1000;
}

// Auto yields 0, which is no usable height, so a caller has to single that size out before working
// with the number.
int targetHeight(ExportSize size)
{
    switch (size) {
    case ExportSize::Auto: return 0;
    case ExportSize::Youtube: return 720;
    case ExportSize::InstagramSquare: return 1080;
    case ExportSize::InstagramPortrait: return 1350;
    case ExportSize::Twitter: return 675;
    case ExportSize::Facebook: return 630;
    case ExportSize::Linkedin: return 627;
    case ExportSize::Wide: return 600;
    }
    return 0;
}

std::optional<ExportSize> fromLabel(const QString& text)
{
    for (ExportSize s : all()) {
        if (label(s) == text)
            return s;
    }
    return std::nullopt;
}

// For the fixed sizes this is 35% of targetWidth(): 1280 gives 448, 1080 gives 378, 1200 gives 420
// and 1920 gives 672. Auto does not follow the ratio, so a new fixed size needs its own number
// worked out here.
int featureWidth(ExportSize size)
{
    switch (size) {
    case ExportSize::Auto: return 300;
    case ExportSize::Youtube: return 448;
    case ExportSize::InstagramSquare:
    case ExportSize::InstagramPortrait: return 378;
    case ExportSize::Twitter:
    case ExportSize::Facebook:
    case ExportSize::Linkedin: return 420;
    case ExportSize::Wide: return 672;
    }
    return 300;
}

// For the fixed sizes this is 30% of targetWidth(), for example 384 of 1280. One feature width and
// two value widths come to 95% of the target: 448 + 2 x 384 = 1216 of 1280, leaving 64 pixels.
int valueWidth(ExportSize size)
{
    switch (size) {
    case ExportSize::Auto: return 250;
    case ExportSize::Youtube: return 384;
    case ExportSize::InstagramSquare:
    case ExportSize::InstagramPortrait: return 324;
    case ExportSize::Twitter:
    case ExportSize::Facebook:
    case ExportSize::Linkedin: return 360;
    case ExportSize::Wide: return 576;
    }
    return 250;
}

} // namespace ExportSizes

// The price row comes last, where the builder's addFeature() expects it: features added later are
// inserted in front of it.
QList<ComparisonRow> ComparisonTableData::defaultRows()
{
    const auto row = [](const QString& f, RowValue a, RowValue b) {
        ComparisonRow r;
        r.feature = f;
        r.kestrelvaultValue = a;
        r.competitorValue = b;
        return r;
    };
    return {
        row(QStringLiteral("Persona-Based Scanning"), RowValue::check(), RowValue::cross()),
        row(QStringLiteral("Flickdeck\u2122 Gamification"), RowValue::check(), RowValue::cross()),
        row(QStringLiteral("Tetherfold\u2122 Technology"), RowValue::check(), RowValue::cross()),
        row(QStringLiteral("Smart Scan Curator"), RowValue::check(), RowValue::check()),
        row(QStringLiteral("Real-Time Deep Search"), RowValue::check(), RowValue::cross()),
        row(QStringLiteral("Price / Value"), RowValue::textValue(QStringLiteral("Lifetime")),
            RowValue::textValue(QStringLiteral("Subscription"))),
    };
}

namespace ComparisonCoding {

namespace {

// A value becomes an object with a single key naming its kind, such as {"check":{}} or
// {"text":{"_0":"Lifetime"}}. valueFrom() relies on exactly this shape, so the two have to change
// together.
QJsonObject valueObject(const RowValue& v)
{
    switch (v.kind) {
    case RowValue::Kind::Check: return QJsonObject{{QStringLiteral("check"), QJsonObject{}}};
    case RowValue::Kind::Cross: return QJsonObject{{QStringLiteral("cross"), QJsonObject{}}};
    case RowValue::Kind::Text:
        return QJsonObject{{QStringLiteral("text"), QJsonObject{{QStringLiteral("_0"), v.text}}}};
    }
    return {};
}

// Reads back what valueObject() writes, and reports the first mismatch as an error text.
Result<RowValue, QString> valueFrom(const QJsonValue& json)
{
    using R = Result<RowValue, QString>;
    if (!json.isObject())
        return R::failure(QStringLiteral("Expected to decode Dictionary<String, Any> but found something else instead."));
    const QJsonObject o = json.toObject();
    // Counts only the three known keys. {"check":{},"cross":{}} gives 2 and {} gives 0, and both
    // are refused, while an unknown extra key beside one known key is ignored.
    int found = 0;
    for (const char* key : {"check", "cross", "text"})
        found += o.contains(QLatin1String(key)) ? 1 : 0;
    if (found != 1)
        return R::failure(QStringLiteral("Invalid number of keys found, expected one."));
    if (o.contains(QLatin1String("check")) || o.contains(QLatin1String("cross"))) {
        const bool check = o.contains(QLatin1String("check"));
        // The payload has to be an object, but what it contains is not looked at.
        if (!o.value(QLatin1String(check ? "check" : "cross")).isObject())
            return R::failure(QStringLiteral("Expected to decode Dictionary<String, Any> but found something else instead."));
        return R::success(check ? RowValue::check() : RowValue::cross());
    }
    const QJsonValue inner = o.value(QLatin1String("text"));
    // An empty string under "_0" is accepted; a missing one or one of another type is not.
    if (!inner.isObject() || !inner.toObject().value(QLatin1String("_0")).isString())
        return R::failure(QStringLiteral("No value associated with key \"_0\"."));
    return R::success(RowValue::textValue(inner.toObject().value(QLatin1String("_0")).toString()));
}

} // namespace

QByteArray encodeValue(const RowValue& value)
{
    return QJsonDocument(valueObject(value)).toJson(QJsonDocument::Compact);
}

Result<RowValue, QString> decodeValue(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return Result<RowValue, QString>::failure(QStringLiteral("The data isn't valid JSON."));
    // For a valid document that is not an object, such as an array, object() is empty, so
    // valueFrom() reports the wrong number of keys.
    return valueFrom(doc.object());
}

// Themes are stored by label and cells through valueObject(). QJsonObject keeps its keys sorted,
// so the output order is competitorName, rows, theme, title, whatever the order written here.
QByteArray encodeTable(const ComparisonTableData& table)
{
    QJsonArray rows;
    for (const ComparisonRow& r : table.rows) {
        // QUuid prints lower-case digits, so the id is upper-cased for storage. Reading it back
        // works in either case and without braces.
        rows.append(QJsonObject{{QStringLiteral("id"), r.id.toString(QUuid::WithoutBraces).toUpper()},
                                {QStringLiteral("feature"), r.feature},
                                {QStringLiteral("kestrelvaultValue"), valueObject(r.kestrelvaultValue)},
                                {QStringLiteral("competitorValue"), valueObject(r.competitorValue)}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("title"), table.title},
                                     {QStringLiteral("competitorName"), table.competitorName},
                                     {QStringLiteral("theme"), TableThemes::label(table.theme)},
                                     {QStringLiteral("rows"), rows}})
        .toJson(QJsonDocument::Compact);
}

// Decoding is all or nothing: the first bad field or row returns its error and the rows read so
// far are dropped. Unknown keys are ignored and an empty "rows" array is accepted.
Result<ComparisonTableData, QString> decodeTable(const QByteArray& json)
{
    using R = Result<ComparisonTableData, QString>;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return R::failure(QStringLiteral("The data isn't valid JSON."));
    const QJsonObject o = doc.object();
    // Only the type is checked, so empty strings pass. The theme's text is tested separately
    // below, against the known labels.
    for (const char* key : {"title", "competitorName", "theme"}) {
        if (!o.value(QLatin1String(key)).isString())
            return R::failure(QStringLiteral("No string value associated with key \"%1\".").arg(QLatin1String(key)));
    }
    if (!o.value(QLatin1String("rows")).isArray())
        return R::failure(QStringLiteral("No array associated with key \"rows\"."));
    ComparisonTableData table;
    table.title = o.value(QLatin1String("title")).toString();
    table.competitorName = o.value(QLatin1String("competitorName")).toString();
    const auto theme = TableThemes::fromLabel(o.value(QLatin1String("theme")).toString());
    if (!theme)
        return R::failure(QStringLiteral("Cannot initialize TableTheme from invalid String value %1")
                              .arg(o.value(QLatin1String("theme")).toString()));
    table.theme = *theme;
    // Drops any rows a newly made table starts with, so that only the stored ones remain.
    table.rows.clear();
    for (const QJsonValue& item : o.value(QLatin1String("rows")).toArray()) {
        const QJsonObject r = item.toObject();
        if (!item.isObject() || !r.value(QLatin1String("id")).isString() || !r.value(QLatin1String("feature")).isString())
            return R::failure(QStringLiteral("A row lacks its \"id\" or \"feature\"."));
        ComparisonRow row;
        // QUuid does not report a parse error; malformed text yields a null id, which the next
        // check catches.
        row.id = QUuid(r.value(QLatin1String("id")).toString());
        if (row.id.isNull())
            return R::failure(QStringLiteral("Attempted to decode UUID from invalid UUID string."));
        row.feature = r.value(QLatin1String("feature")).toString();
        // A missing cell arrives as an undefined JSON value, which is not an object, so
        // valueFrom() refuses it like any other wrong type.
        auto a = valueFrom(r.value(QLatin1String("kestrelvaultValue")));
        if (!a)
            return R::failure(a.error());
        auto b = valueFrom(r.value(QLatin1String("competitorValue")));
        if (!b)
            return R::failure(b.error());
        row.kestrelvaultValue = a.value();
        row.competitorValue = b.value();
        table.rows.append(row);
    }
    return R::success(table);
}

} // namespace ComparisonCoding

namespace AffiliateAssetGenerator {

namespace {

// Turns <, >, & and double quotes into entities. The title, feature names, competitor name and
// cell texts pass through here, since a name like "A < B" would otherwise be read as markup.
QString escaped(const QString& text) { return text.toHtmlEscaped(); }

// The class names "yes" and "no" are styled in styleSheet(), so a rename has to be made in both
// places. Only the text kind carries user input and needs escaping.
QString cellMarkup(const RowValue& v)
{
    switch (v.kind) {
    case RowValue::Kind::Check: return QStringLiteral("<div class=\"yes\">\u2714</div>");
    case RowValue::Kind::Cross: return QStringLiteral("<div class=\"no\">\u2716</div>");
    case RowValue::Kind::Text:
        return QStringLiteral("<span style=\"font-size: 1rem;\">") + escaped(v.text) + QStringLiteral("</span>");
    }
    return {};
}

// The style sheet, one rule per entry: selector, then its declarations.
struct Rule {
    // Null when the rule has no comment line above it.
    const char* comment;
    const char* selector;
    // Given without the closing semicolon, which styleSheet() adds when it writes them out.
    QStringList declarations;
};

// Expects `primary` as a CSS colour such as "#007AFF"; it is inserted as it stands into the
// --primary variable, through which the other rules pick up the theme.
QString styleSheet(const QString& primary)
{
    // Order counts, since later rules win over earlier ones of equal weight. The grid columns "2fr
    // 1.5fr 1.5fr" appear in both .table-header and .row and must stay equal for the header to
    // line up: in a 1000-pixel container with 20 pixels of padding on each side, they share 960 as
    // 384, 288 and 288. The .row:last-child rule works only while the rows are the container's
    // last children.
    const QList<Rule> rules{
        {nullptr, ":root",
         {"--primary: " + primary, "--accent: #4CD984", "--bg: #F9FAFB", "--text-main: #1F2937",
          "--text-sub: #8E8E93", "--border: #E5E7EB"}},
        {nullptr, "body",
         {"font-family: 'Inter', -apple-system, BlinkMacSystemFont, \"Segoe UI\", Roboto, sans-serif",
          "background: var(--bg)", "color: var(--text-main)", "margin: 0", "padding: 40px 20px", "display: flex",
          "justify-content: center"}},
        {nullptr, ".comparison-container",
         {"max-width: 1000px", "width: 100%", "background: white", "border-radius: 20px",
          "box-shadow: 0 10px 40px rgba(0,0,0,0.05)", "overflow: hidden", "border: 1px solid var(--border)"}},
        {nullptr, ".table-header",
         {"display: grid", "grid-template-columns: 2fr 1.5fr 1.5fr", "background: #FAFAFA",
          "border-bottom: 2px solid var(--border)", "padding: 20px", "align-items: center"}},
        {nullptr, ".header-cell",
         {"text-align: center", "font-weight: 700", "color: var(--text-sub)", "font-size: 0.9rem",
          "letter-spacing: 0.02em"}},
        {nullptr, ".header-cell.main",
         {"color: var(--primary)", "font-size: 1.2rem", "display: flex", "flex-direction: column", "gap: 5px",
          "align-items: center"}},
        {nullptr, ".logo-badge",
         {"background: var(--primary)", "color: white", "padding: 4px 12px", "border-radius: 99px",
          "font-size: 0.8rem", "font-weight: 600"}},
        {nullptr, ".row",
         {"display: grid", "grid-template-columns: 2fr 1.5fr 1.5fr", "padding: 20px",
          "border-bottom: 1px solid var(--border)", "align-items: center", "transition: background 0.2s"}},
        {nullptr, ".row:hover", {"background: #F8FAFC"}},
        {nullptr, ".row:last-child", {"border-bottom: none"}},
        {nullptr, ".feature-cell", {"display: flex", "flex-direction: column", "gap: 4px"}},
        {nullptr, ".feature-title",
         {"font-weight: 600", "font-size: 1rem", "color: var(--text-main)", "padding-left: 10px"}},
        {nullptr, ".check-cell",
         {"text-align: center", "display: flex", "justify-content: center", "align-items: center",
          "font-size: 1.2rem"}},
        {nullptr, ".yes",
         {"color: var(--accent)", "background: rgba(16, 185, 129, 0.1)", "width: 32px", "height: 32px",
          "border-radius: 50%", "display: flex", "align-items: center", "justify-content: center"}},
        {nullptr, ".no", {"color: #EF4444", "opacity: 0.5"}},
        {nullptr, ".highlight-col",
         {"background: rgba(0, 122, 255, 0.03); /* Always subtle blue tint for consistency or use var(--primary) "
          "opacity */",
          "border-left: 1px solid var(--primary)", "border-right: 1px solid var(--primary)", "position: relative"}},
        {nullptr, ".row .highlight-col", {"font-weight: 600", "color: var(--primary)"}},
        {"/* Ensure all columns show - no hiding */", ".comparison-container", {"min-width: 600px"}},
    };
    QStringList blocks;
    for (const Rule& rule : rules) {
        QString block;
        if (rule.comment)
            block += QStringLiteral("        ") + QLatin1String(rule.comment) + QLatin1Char('\n');
        // Selectors are indented by 8 spaces and declarations by 12, to sit inside the page's
        // style element.
        block += QStringLiteral("        ") + QLatin1String(rule.selector) + QStringLiteral(" {\n");
        for (const QString& d : rule.declarations) {
            // The tint's declaration carries its trailing comment after the ";".
            block += QStringLiteral("            ") + d + (d.endsWith(QLatin1String("*/")) ? QString() : QStringLiteral(";")) +
                     QLatin1Char('\n');
        }
        block += QStringLiteral("        }");
        blocks << block;
    }
    // Joining puts a blank line between rules and none after the last.
    return blocks.join(QStringLiteral("\n\n"));
}

} // namespace

// Assembles the page from top to bottom: head with style sheet, header row, then the table rows.
// The theme's colour goes in twice, through the style sheet and inline on the badge. A table
// without rows still gives a complete page with just its header.
QString generateComparisonTableHTML(const ComparisonTableData& data)
{
    const QString color = TableThemes::pageColor(data.theme);
    QStringList rows;
    for (const ComparisonRow& r : data.rows) {
        // The three texts are filled in by a single arg() call on purpose. Chained calls would
        // scan text already inserted, so a feature named "Top %2" would have its "%2" replaced by
        // the cell markup.
        rows << QStringLiteral("<div class=\"row\">\n"
                               "    <div class=\"feature-cell\">\n"
                               "        <div class=\"feature-title\">%1</div>\n"
                               "    </div>\n"
                               "    <div class=\"check-cell highlight-col\">%2</div>\n"
                               "    <div class=\"check-cell\">%3</div>\n"
                               "</div>")
                    .arg(escaped(r.feature), cellMarkup(r.kestrelvaultValue), cellMarkup(r.competitorValue));
    }
    QString page;
    // Only a size hint to avoid repeated reallocation: six rows reserve 6000 + 6 x 300 = 7800
    // characters, and a longer page still grows as needed.
    page.reserve(6000 + rows.size() * 300);
    page += QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n    <meta charset=\"UTF-8\">\n"
                           "    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n"
                           "    <title>");
    page += escaped(data.title);
    page += QStringLiteral("</title>\n    <style>\n");
    page += styleSheet(color);
    page += QStringLiteral("\n    </style>\n</head>\n<body>\n\n    <div class=\"comparison-container\">\n"
                           "        <!-- Header -->\n        <div class=\"table-header\">\n"
                           "            <div class=\"header-cell\" style=\"text-align:left; padding-left:10px;\">Feature</div>\n"
                           "            <div class=\"header-cell main\">\n"
                           "                <span class=\"logo-badge\" style=\"font-size: 1.1rem; background-color: ");
    page += color;
    page += QStringLiteral(";\">Kestrelvault\u2122</span>\n            </div>\n            <div class=\"header-cell\">");
    page += escaped(data.competitorName);
    page += QStringLiteral("</div>\n        </div>\n\n        <!-- Rows -->\n        ");
    page += rows.join(QLatin1Char('\n'));
    // Nothing may be put between the rows and this closing tag without losing the borderless last
    // row.
    page += QStringLiteral("\n\n    </div>\n\n</body>\n</html>");
    return page;
}

// The date comes from the caller, so the result depends on the arguments alone. `extension` is
// passed without its dot.
QString generateFileName(const QString& competitorName, const QString& extension, const QDate& date)
{
    QString name = competitorName;
    // Slashes and backslashes would otherwise act as folder separators in the path. "Disk Usage
    // Analyzer" becomes "DiskUsageAnalyzer", so the file name starts with
    // "KestrelvaultVsDiskUsageAnalyzer_"; an empty name leaves "KestrelvaultVs_".
    for (const char* c : {" ", "/", "\\", ":"})
        name.remove(QLatin1String(c));
    return QStringLiteral("KestrelvaultVs") + name + QLatin1Char('_') + date.toString(QStringLiteral("yyyy-MM-dd")) +
           QLatin1Char('.') + extension;
}

} // namespace AffiliateAssetGenerator

} // namespace kv
