#pragma once

#include "Platform/Result.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace kv {

// One cell of a comparison table: a tick, a cross or a free text.
struct RowValue {
    enum class Kind { Check, Cross, Text };
    Kind kind = Kind::Check;
    QString text;

    static RowValue check() { return {Kind::Check, {}}; }
    static RowValue cross() { return {Kind::Cross, {}}; }
    static RowValue textValue(const QString& s) { return {Kind::Text, s}; }

    friend bool operator==(const RowValue& a, const RowValue& b)
    {
        return a.kind == b.kind && (a.kind != Kind::Text || a.text == b.text);
    }
};

struct ComparisonRow {
    QUuid id = QUuid::createUuid();
    QString feature;
    RowValue kestrelvaultValue;
    RowValue competitorValue;

    friend bool operator==(const ComparisonRow&, const ComparisonRow&) = default;
};

enum class TableTheme { Blue, Teal, Green, Purple, Orange, Pink, Dark };

namespace TableThemes {
QList<TableTheme> all();
QString label(TableTheme theme);
// "#007AFF" and so on: the colour the page uses.
QString pageColor(TableTheme theme);
QColor primaryColor(TableTheme theme);
std::optional<TableTheme> fromLabel(const QString& label);
} // namespace TableThemes

enum class ExportSize { Auto, Youtube, InstagramSquare, InstagramPortrait, Twitter, Facebook, Linkedin, Wide };

namespace ExportSizes {
QList<ExportSize> all();
QString label(ExportSize size);
int targetWidth(ExportSize size);
int targetHeight(ExportSize size);
std::optional<ExportSize> fromLabel(const QString& label);
// The snapshot's first column and each value column, in points.
int featureWidth(ExportSize size);
int valueWidth(ExportSize size);
} // namespace ExportSizes

struct ComparisonTableData {
    QString title = QStringLiteral("Feature Comparison");
    QString competitorName = QStringLiteral("Competitor");
    TableTheme theme = TableTheme::Blue;
    QList<ComparisonRow> rows = defaultRows();

    static QList<ComparisonRow> defaultRows();
    friend bool operator==(const ComparisonTableData&, const ComparisonTableData&) = default;
};

namespace ComparisonCoding {
QByteArray encodeTable(const ComparisonTableData& table);
Result<ComparisonTableData, QString> decodeTable(const QByteArray& json);
QByteArray encodeValue(const RowValue& value);
Result<RowValue, QString> decodeValue(const QByteArray& json);
} // namespace ComparisonCoding

namespace AffiliateAssetGenerator {

// The self-contained page of the table. What the user typed is escaped, so
// that a "<" or "&" in a cell shows as typed instead of breaking the page.
QString generateComparisonTableHTML(const ComparisonTableData& data);

// "KestrelvaultVs<competitor without spaces, slashes, backslashes and
// colons>_<yyyy-MM-dd>.<ext>".
QString generateFileName(const QString& competitorName, const QString& extension, const QDate& date);

} // namespace AffiliateAssetGenerator

} // namespace kv
