#pragma once

#include "Affiliate/ComparisonTable.h"

#include <QAbstractListModel>
#include <QImage>
#include <QStringList>
#include <QVariantList>

namespace kv {

// The comparison builder's table and its take-out actions. The rows are the
// list model; every edit regenerates the page (`html`).
class ComparisonBuilderModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY tableChanged)
    Q_PROPERTY(QString competitorName READ competitorName WRITE setCompetitorName NOTIFY tableChanged)
    Q_PROPERTY(int themeIndex READ themeIndex WRITE setThemeIndex NOTIFY tableChanged)
    Q_PROPERTY(int exportSizeIndex READ exportSizeIndex WRITE setExportSizeIndex NOTIFY exportSizeChanged)
    Q_PROPERTY(QString targetCaption READ targetCaption NOTIFY exportSizeChanged)
    Q_PROPERTY(QString html READ html NOTIFY tableChanged)
    Q_PROPERTY(int count READ count NOTIFY tableChanged)
    Q_PROPERTY(QVariantList themes READ themes CONSTANT)
    Q_PROPERTY(QStringList exportSizes READ exportSizes CONSTANT)
    Q_PROPERTY(QStringList presetFeatures READ presetFeatures CONSTANT)
    Q_PROPERTY(QStringList presetCompetitors READ presetCompetitors CONSTANT)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        FeatureRole,
        KestrelvaultChoiceRole,
        KestrelvaultTextRole,
        CompetitorChoiceRole,
        CompetitorTextRole,
    };

    explicit ComparisonBuilderModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const ComparisonTableData& table() const { return m_data; }
    void setTable(const ComparisonTableData& data);
    ExportSize exportSize() const { return m_exportSize; }

    QString title() const { return m_data.title; }
    void setTitle(const QString& t);
    QString competitorName() const { return m_data.competitorName; }
    void setCompetitorName(const QString& name);
    int themeIndex() const;
    void setThemeIndex(int index);
    int exportSizeIndex() const;
    void setExportSizeIndex(int index);
    QString targetCaption() const;
    QString html() const { return m_html; }
    int count() const { return int(m_data.rows.size()); }
    QVariantList themes() const;
    QStringList exportSizes() const;
    static QStringList presetFeatures();
    static QStringList presetCompetitors();

    Q_INVOKABLE void addFeature(const QString& name);
    Q_INVOKABLE void moveRowUp(int index);
    Q_INVOKABLE void moveRowDown(int index);
    Q_INVOKABLE void deleteRow(int index);
    Q_INVOKABLE void setFeature(int index, const QString& feature);
    // column 0 is the product's cell, 1 the competitor's; choice 0 check,
    // 1 cross, 2 text ("Value" unless `customText` holds one).
    Q_INVOKABLE void setChoice(int index, int column, int choice, const QString& customText = {});
    Q_INVOKABLE void setText(int index, int column, const QString& text);
    Q_INVOKABLE void reset();

    Q_INVOKABLE QString generateFileName(const QString& extension) const;
    Q_INVOKABLE void copyHTMLToClipboard();
    // Write the page or the picture to `path` (a path or a file URL). True
    // when the whole file was written; the view then reveals it.
    Q_INVOKABLE bool exportHTML(const QString& path);
    // The picture is made first, from the table as it is when "Export PNG"
    // is pressed, and the file name asked for after: `renderPicture` makes
    // it (false when there is none, and nothing is asked), `exportPNG`
    // writes it (making it then if none is held), `dropPicture` lets a
    // cancelled one go.
    Q_INVOKABLE bool renderPicture();
    Q_INVOKABLE bool exportPNG(const QString& path);
    Q_INVOKABLE void dropPicture() { m_picture = QImage(); }
    // The picture of the table at the chosen size, two pixels per point.
    QImage snapshot() const;

signals:
    void tableChanged();
    void exportSizeChanged();
    // Played after "Copy HTML".
    void copied();

private:
    void changed();
    RowValue& cell(int index, int column);

    ComparisonTableData m_data;
    ExportSize m_exportSize = ExportSize::Auto;
    QString m_html;
    QImage m_picture;
};

} // namespace kv
