#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

namespace kv {

class RavaVozuvService;

// State and actions of the System Hygiene screen: the category tiles drawn
// from the engine's results, the scan action with its deep-search switch,
// the keyword field of the settings sheet, and the scans the screen starts
// on its own while demo data is shown.
class SystemHygieneViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList categoryTiles READ categoryTiles NOTIFY categoryTilesChanged)
    // The engine holds results of a scan like the screen's own. The finder's
    // searches share the engine, and their results are not the screen's to
    // show: with them, as with none, the screen offers "Scan for Files".
    Q_PROPERTY(bool hasResults READ hasResults NOTIFY categoryTilesChanged)
    Q_PROPERTY(bool useContentSearch READ useContentSearch WRITE setUseContentSearch NOTIFY useContentSearchChanged)
    Q_PROPERTY(QString newKeyword READ newKeyword WRITE setNewKeyword NOTIFY newKeywordChanged)
public:
    // The search the screen shows and starts, not owned.
    struct Services {
        RavaVozuvService* hygiene = nullptr;
        // The process-wide instance, as the window's screen uses it.
        static Services shared();
    };
    explicit SystemHygieneViewModel(QObject* parent = nullptr);
    SystemHygieneViewModel(const Services& services, QObject* parent);

    // One map per tile, in tile order: category (label), icon, color, fileCount,
    // totalSize, sizeText, enabled. The important category has no tile.
    QVariantList categoryTiles() const;
    bool hasResults() const;
    bool useContentSearch() const { return m_useContentSearch; }
    void setUseContentSearch(bool on);
    QString newKeyword() const { return m_newKeyword; }
    void setNewKeyword(const QString& text);

    // "Scan for Files": every category, no keywords, deep when switched on.
    Q_INVOKABLE void scanForFiles();
    // The screen came into view: with demo data and nothing found, scan.
    Q_INVOKABLE void appeared();
    // The settings sheet's add button: hands the field to the engine and clears it.
    Q_INVOKABLE void addKeyword();

signals:
    void categoryTilesChanged();
    void useContentSearchChanged();
    void newKeywordChanged();

private:
    void scanAll(bool includeContent);

    Services m_services;
    bool m_useContentSearch = false;
    QString m_newKeyword;
};

} // namespace kv
