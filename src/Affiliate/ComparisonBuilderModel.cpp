/*
 * Holds one comparison table as an editable list model and keeps the HTML page made from it in
 * step. An edit checks its input, changes the table with the notification Qt expects for that kind
 * of change, and ends in changed(), which rebuilds the page and then signals. The export size
 * lives outside the table, so changing it leaves the page alone and affects only the caption and
 * the picture. HTML exports use the stored page, while the PNG export uses a picture held since
 * renderPicture() or renders one on the spot.
 */
#include "Affiliate/ComparisonBuilderModel.h"

#include "Affiliate/TableSnapshot.h"
#include "Files/SafeFile.h"
#include "Marketing/PngEncoder.h"
#include "Platform/Workspace.h"
#include "Platform/Paths.h"

#include <QDate>

#include <utility>

namespace kv {

namespace {

// The numbers are the ones setChoice() accepts, so a view can pass back what it read: 0 check, 1
// cross, 2 for anything else, which is text.
int choiceOf(const RowValue& v) { return v.kind == RowValue::Kind::Check ? 0 : v.kind == RowValue::Kind::Cross ? 1 : 2; }

} // namespace

ComparisonBuilderModel::ComparisonBuilderModel(QObject* parent) : QAbstractListModel(parent)
{
    // Built here so that html() already matches the initial table before any edit has called
    // changed().
    m_html = AffiliateAssetGenerator::generateComparisonTableHTML(m_data);
}

int ComparisonBuilderModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has no children, so a valid parent has to report 0 rows.
    return parent.isValid() ? 0 : int(m_data.rows.size());
}

QVariant ComparisonBuilderModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_data.rows.size())
        return {};
    const ComparisonRow& r = m_data.rows[index.row()];
    switch (role) {
    case IdRole: return r.id.toString(QUuid::WithoutBraces);
    case FeatureRole: return r.feature;
    case KestrelvaultChoiceRole: return choiceOf(r.kestrelvaultValue);
    case KestrelvaultTextRole: return r.kestrelvaultValue.text;
    case CompetitorChoiceRole: return choiceOf(r.competitorValue);
    case CompetitorTextRole: return r.competitorValue.text;
    }
    return {};
}

QHash<int, QByteArray> ComparisonBuilderModel::roleNames() const
{
    return {{IdRole, "rowId"},
            {FeatureRole, "feature"},
            {KestrelvaultChoiceRole, "kestrelvaultChoice"},
            {KestrelvaultTextRole, "kestrelvaultText"},
            {CompetitorChoiceRole, "competitorChoice"},
            {CompetitorTextRole, "competitorText"}};
}

// The page is rebuilt before the signal goes out, because `html` is announced by tableChanged and
// its readers fetch it at once.
void ComparisonBuilderModel::changed()
{
    m_html = AffiliateAssetGenerator::generateComparisonTableHTML(m_data);
    emit tableChanged();
}

// Replaces the whole table, so views are told to drop their rows through a model reset. The chosen
// export size and a held picture are left as they are.
void ComparisonBuilderModel::setTable(const ComparisonTableData& data)
{
    beginResetModel();
    m_data = data;
    endResetModel();
    changed();
}

void ComparisonBuilderModel::setTitle(const QString& t)
{
    // Returning on an equal value saves a rebuild of the page and keeps a two-way bound text field
    // from signalling in circles.
    if (t == m_data.title)
        return;
    m_data.title = t;
    changed();
}

void ComparisonBuilderModel::setCompetitorName(const QString& name)
{
    if (name == m_data.competitorName)
        return;
    m_data.competitorName = name;
    changed();
}

// The index is the position in TableThemes::all(), the same order in which themes() lists them for
// the view.
int ComparisonBuilderModel::themeIndex() const { return int(TableThemes::all().indexOf(m_data.theme)); }

void ComparisonBuilderModel::setThemeIndex(int index)
{
    const auto themes = TableThemes::all();
    // The range is checked first, since `themes[index]` is read in the same condition.
    if (index < 0 || index >= themes.size() || themes[index] == m_data.theme)
        return;
    m_data.theme = themes[index];
    changed();
}

int ComparisonBuilderModel::exportSizeIndex() const { return int(ExportSizes::all().indexOf(m_exportSize)); }

void ComparisonBuilderModel::setExportSizeIndex(int index)
{
    const auto sizes = ExportSizes::all();
    if (index < 0 || index >= sizes.size() || sizes[index] == m_exportSize)
        return;
    m_exportSize = sizes[index];
    emit exportSizeChanged();
}

QString ComparisonBuilderModel::targetCaption() const
{
    if (ExportSizes::label(m_exportSize) == QLatin1String("Auto (Best Fit)"))
        return {};
    return QStringLiteral("Target: %1\u00d7%2 px")
        .arg(ExportSizes::targetWidth(m_exportSize))
        .arg(ExportSizes::targetHeight(m_exportSize));
}

QVariantList ComparisonBuilderModel::themes() const
{
    QVariantList list;
    for (TableTheme t : TableThemes::all())
        list.append(QVariantMap{{QStringLiteral("name"), TableThemes::label(t)},
                                {QStringLiteral("color"), TableThemes::primaryColor(t)}});
    return list;
}

QStringList ComparisonBuilderModel::exportSizes() const
{
    QStringList list;
    for (ExportSize s : ExportSizes::all())
        list << ExportSizes::label(s);
    return list;
}

QStringList ComparisonBuilderModel::presetFeatures()
{
    return {QStringLiteral("Persona-Based Scanning"), QStringLiteral("Flickdeck\u2122 Gamification"),
            QStringLiteral("Tetherfold\u2122 Technology"), QStringLiteral("Farsift\u2122 File Recovery"),
            QStringLiteral("Tidyloom\u2122 Organization"), QStringLiteral("Smart Scan Curator"),
            QStringLiteral("Real-Time Deep Search"), QStringLiteral("Price / Value"),
            QStringLiteral("Native Linux Design"), QStringLiteral("Privacy Focused"),
            QStringLiteral("No Subscription"), QStringLiteral("One-Time Purchase"),
            QStringLiteral("AI-Powered Analysis"), QStringLiteral("External Drive Support")};
}

QStringList ComparisonBuilderModel::presetCompetitors()
{
    return {QStringLiteral("BleachBit"), QStringLiteral("Stacer"),   QStringLiteral("Disk Usage Analyzer"),
            QStringLiteral("Filelight"), QStringLiteral("QDirStat"), QStringLiteral("ncdu"),
            QStringLiteral("Czkawka"),   QStringLiteral("Sweeper")};
}

// The price row is meant to stay last: "Price / Value" is appended with text values, while another
// feature starts as check against cross and goes in front of the first row whose name contains
// "Price". With six rows and the price at index 5, a new feature takes index 5 and the price moves
// to 6. Without a price row the feature is appended.
void ComparisonBuilderModel::addFeature(const QString& name)
{
    ComparisonRow row;
    row.feature = name;
    qsizetype at = m_data.rows.size();
    if (name == QLatin1String("Price / Value")) {
        row.kestrelvaultValue = RowValue::textValue(QStringLiteral("Lifetime"));
        row.competitorValue = RowValue::textValue(QStringLiteral("Subscription"));
    } else {
        row.kestrelvaultValue = RowValue::check();
        row.competitorValue = RowValue::cross();
        for (qsizetype i = 0; i < m_data.rows.size(); ++i) {
            if (m_data.rows[i].feature.contains(QLatin1String("Price"))) {
                at = i;
                break;
            }
        }
    }
    // Qt requires the begin call before the data changes and the end call after it, or attached
    // views lose track of their rows.
    beginInsertRows({}, int(at), int(at));
    m_data.rows.insert(at, row);
    endInsertRows();
    changed();
}

void ComparisonBuilderModel::moveRowUp(int index)
{
    if (index < 1 || index >= m_data.rows.size())
        return;
    // Swapping with the neighbour above equals moving the row in front of it, so the destination
    // is index - 1.
    beginMoveRows({}, index, index, {}, index - 1);
    m_data.rows.swapItemsAt(index, index - 1);
    endMoveRows();
    changed();
}

void ComparisonBuilderModel::moveRowDown(int index)
{
    if (index < 0 || index >= m_data.rows.size() - 1)
        return;
    // Qt counts the destination in the order before the move and puts the row in front of it.
    // Moving row 1 below row 2 therefore needs 3; a destination of index + 1 would mean no move,
    // which beginMoveRows() refuses.
    beginMoveRows({}, index, index, {}, index + 2);
    m_data.rows.swapItemsAt(index, index + 1);
    endMoveRows();
    changed();
}

void ComparisonBuilderModel::deleteRow(int index)
{
    if (index < 0 || index >= m_data.rows.size())
        return;
    beginRemoveRows({}, index, index);
    m_data.rows.removeAt(index);
    endRemoveRows();
    changed();
}

void ComparisonBuilderModel::setFeature(int index, const QString& feature)
{
    if (index < 0 || index >= m_data.rows.size() || m_data.rows[index].feature == feature)
        return;
    m_data.rows[index].feature = feature;
    emit dataChanged(this->index(index), this->index(index), {FeatureRole});
    changed();
}

// Returns a reference into the table, so assigning to it edits the cell. Nothing is checked here:
// callers must have validated the row, and a column other than 0 yields the competitor's cell.
RowValue& ComparisonBuilderModel::cell(int index, int column)
{
    ComparisonRow& r = m_data.rows[index];
    return column == 0 ? r.kestrelvaultValue : r.competitorValue;
}

// Input outside the known rows, columns or choices is ignored. Choosing text on a cell that
// already holds text does nothing, even with a `customText`; setText() is the way to replace it.
void ComparisonBuilderModel::setChoice(int index, int column, int choice, const QString& customText)
{
    if (index < 0 || index >= m_data.rows.size() || column < 0 || column > 1)
        return;
    RowValue next;
    switch (choice) {
    case 0: next = RowValue::check(); break;
    case 1: next = RowValue::cross(); break;
    case 2:
        // An existing text stays when the text option is chosen again.
        if (cell(index, column).kind == RowValue::Kind::Text)
            return;
        next = RowValue::textValue(customText.isEmpty() ? QStringLiteral("Value") : customText);
        break;
    default: return;
    }
    if (cell(index, column) == next)
        return;
    cell(index, column) = next;
    // No roles are named, which tells views that any may have changed: a new choice can alter both
    // the choice and the text of a cell.
    emit dataChanged(this->index(index), this->index(index));
    changed();
}

// Builds a text value whatever the cell held before, so calling this on a check or cross turns the
// cell into text.
void ComparisonBuilderModel::setText(int index, int column, const QString& text)
{
    if (index < 0 || index >= m_data.rows.size() || column < 0 || column > 1)
        return;
    const RowValue next = RowValue::textValue(text);
    if (cell(index, column) == next)
        return;
    cell(index, column) = next;
    emit dataChanged(this->index(index), this->index(index));
    changed();
}

// Going through setTable() gives views the model reset and rebuilds the page.
void ComparisonBuilderModel::reset() { setTable(ComparisonTableData()); }

QString ComparisonBuilderModel::generateFileName(const QString& extension) const
{
    return AffiliateAssetGenerator::generateFileName(m_data.competitorName, extension, QDate::currentDate());
}

void ComparisonBuilderModel::copyHTMLToClipboard()
{
    Workspace::setPasteboardText(m_html);
    emit copied();
}

bool ComparisonBuilderModel::exportHTML(const QString& path)
{
    const QString file = Paths::fromUrlOrPath(path);
    if (file.isEmpty())
        return false;
    // UTF-8 has to stay in step with the charset that the page declares in its head.
    return SafeFile::replaceWhole(file, m_html.toUtf8()).ok();
}

QImage ComparisonBuilderModel::snapshot() const { return renderTableSnapshot(m_data, m_exportSize, 2.0); }

bool ComparisonBuilderModel::renderPicture()
{
    // A picture still held from an earlier call is replaced, also when the new one is null.
    m_picture = snapshot();
    return !m_picture.isNull();
}

bool ComparisonBuilderModel::exportPNG(const QString& path)
{
    const QString file = Paths::fromUrlOrPath(path);
    if (file.isEmpty())
        return false;
    // The held picture is taken out, so the next export cannot write an outdated one. It is used
    // up even if encoding or writing then fails, whereas an empty path returns above and leaves it
    // in place.
    const QImage image = m_picture.isNull() ? snapshot() : std::exchange(m_picture, QImage());
    if (image.isNull())
        return false;
    const auto png = PngEncoder::encode(image);
    if (!png)
        return false;
    return SafeFile::replaceWhole(file, png.value()).ok();
}

} // namespace kv
