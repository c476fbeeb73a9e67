#pragma once

#include <QObject>
#include <QSize>
#include <QStringList>
#include <QUrl>

namespace kv {

class MarketingRun;
class ScreenshotService;

// Small services of the marketing views: zoom steps, file names, copies,
// the export of the captures, starting the scripted run.
class MarketingTools : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList exportFormats READ exportFormatNames CONSTANT)
public:
    // The services the tools reach, none of them owned.
    struct Services {
        ScreenshotService* screenshots = nullptr;
        MarketingRun* run = nullptr;
        // The process-wide instances, as the views' singleton uses them.
        static Services shared();
    };
    static MarketingTools& shared();
    explicit MarketingTools(const Services& services, QObject* parent = nullptr);

    Q_INVOKABLE double fitScale(double imageWidth, double imageHeight, double areaWidth, double areaHeight) const;
    Q_INVOKABLE double zoomIn(double scale) const;
    Q_INVOKABLE double zoomOut(double scale) const;
    Q_INVOKABLE QString percentText(double scale) const;
    Q_INVOKABLE QString displayName(const QString& path) const;
    Q_INVOKABLE QSize imageSize(const QString& path) const;
    Q_INVOKABLE bool copyImage(const QString& path) const;
    // Copies `path` to `destination`; an existing file is replaced only
    // with `replace` (the user said so). Gives the error text, empty on
    // success.
    Q_INVOKABLE QString saveCopy(const QString& path, const QString& destination, bool replace = false) const;
    Q_INVOKABLE QString localPath(const QString& urlOrPath) const;
    // Posts "TriggerMarketingScreenshots".
    Q_INVOKABLE void postTrigger() const;
    Q_INVOKABLE bool startRun(QObject* navigator) const;
    // Exports this session's captures in the formats (raw values); ends with exportFinished.
    Q_INVOKABLE void exportAll(const QString& destination, const QStringList& formats);
    QStringList exportFormatNames() const;

signals:
    void exportFinished(const QString& message);

private:
    Services m_services;
};


} // namespace kv
