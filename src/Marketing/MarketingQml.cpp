/*
 * Backs the marketing views' buttons with small calls that mostly hand over to other parts: zoom
 * sums to PreviewZoom, picture reading to PictureFile, file writing to MarketingImages and
 * SafeFile. Copies finish before the call returns and report by return value. An export reports
 * through exportFinished instead, and a scripted run only has its start reported here. The
 * object's only state is the pair of service pointers it was built with; exportAll and startRun
 * use them unchecked, so both must be set.
 */
#include "Marketing/MarketingQml.h"

#include "Controls/FolderPickerModel.h"

#include "Marketing/FloatingCaptureWindowController.h"
#include "Marketing/MarketingImages.h"
#include "Marketing/MarketingRun.h"
#include "Marketing/PreviewZoom.h"
#include "Marketing/PrivacyScreenshotKit.h"
#include "Marketing/ScreenshotEditorModel.h"
#include "Marketing/ScreenshotService.h"
#include "Files/SafeFile.h"
#include "Platform/Console.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PictureInput.h"
#include "Platform/QmlSingleton.h"
#include "Platform/RegularFile.h"
#include "Platform/Paths.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlEngine>

#include <cerrno>

namespace kv {

MarketingTools::Services MarketingTools::Services::shared()
{
    return Services{&ScreenshotService::shared(), &MarketingRun::shared()};
}

MarketingTools& MarketingTools::shared()
{
    // Built on the first call. Its argument is evaluated first, so the MarketingRun instance
    // exists before this one and is destroyed after it.
    static MarketingTools instance(Services::shared());
    return instance;
}

MarketingTools::MarketingTools(const Services& services, QObject* parent) : QObject(parent), m_services(services) {}

double MarketingTools::fitScale(double iw, double ih, double aw, double ah) const
{
    return PreviewZoom::fitScale(QSizeF(iw, ih), QSizeF(aw, ah));
}
double MarketingTools::zoomIn(double scale) const { return PreviewZoom::zoomIn(scale); }
double MarketingTools::zoomOut(double scale) const { return PreviewZoom::zoomOut(scale); }
QString MarketingTools::percentText(double scale) const { return PreviewZoom::percentText(scale); }
QString MarketingTools::displayName(const QString& path) const { return PreviewZoom::displayName(path); }

QSize MarketingTools::imageSize(const QString& path) const
{
    return PictureFile(path).size();
}

bool MarketingTools::copyImage(const QString& path) const
{
    const QImage image = PictureFile(path).read();
    // A null image means nothing could be read; returning here leaves the clipboard's present
    // content in place.
    if (image.isNull())
        return false;
    QGuiApplication::clipboard()->setImage(image);
    return true;
}

QString MarketingTools::saveCopy(const QString& path, const QString& destination, bool replace) const
{
    // Logs the reason and hands the same text back, so each failing path below is a single return.
    const auto fail = [](const QString& why) {
        Console::line(QStringLiteral("Failed to save: ") + why);
        return why;
    };
    if (const QString problem = FolderPickerModel::saveProblem(destination); !problem.isEmpty())
        return fail(problem);
    QFile source;
    if (!RegularFile::openForReading(source, path))
        return fail(QStringLiteral("\u201c%1\u201d could not be read.").arg(QFileInfo(path).fileName()));
    // The raw bytes are copied without decoding, so format and quality stay as they are. All are
    // in memory before the destination is touched.
    const QByteArray bytes = source.readAll();
    // readAll has no error result of its own: without this check a read that broke off would be
    // saved as a short or empty copy.
    if (source.error() != QFileDevice::NoError)
        return fail(QStringLiteral("\u201c%1\u201d could not be read.").arg(QFileInfo(path).fileName()));
    const QString taken = QStringLiteral("A file named \u201c%1\u201d already exists.").arg(QFileInfo(destination).fileName());
    if (!replace) {
        // Whatever holds the name, a dangling link too, keeps it.
        int err = 0;
        // EEXIST gets the wording that names the taken file; other failures keep createNew's own
        // reason.
        if (auto made = MarketingImages::createNew(destination, bytes, &err); !made)
            return fail(err == EEXIST ? taken : made.error());
        return {};
    }
    // Whole or not at all, and in place of a link rather than through it.
    if (auto written = SafeFile::replaceWhole(destination, bytes); !written)
        return fail(QStringLiteral("The copy could not be written to %1: %2").arg(destination, written.error()));
    return {};
}

QString MarketingTools::localPath(const QString& urlOrPath) const { return Paths::fromUrlOrPath(urlOrPath); }

void MarketingTools::postTrigger() const
{
    // Each navigator registered through MarketingRun::attach answers this by starting the run on
    // itself, so no navigator is passed here.
    NotificationCenter::defaultCenter().post(Notifications::triggerMarketingScreenshots);
}

// False means a run was already under way; true means this one has begun, not that it is done.
bool MarketingTools::startRun(QObject* navigator) const { return m_services.run->start(navigator); }

void MarketingTools::exportAll(const QString& destination, const QStringList& formats)
{
    // Names that exportFormat doesn't know are dropped silently; the rest keep their order,
    // repeats included.
    QList<ScreenshotService::ExportFormat> list;
    for (const QString& raw : formats)
        if (auto f = ScreenshotService::exportFormat(raw))
            list << *f;
    ScreenshotService& s = *m_services.screenshots;
    s.exportAllToFolder(destination, list, s.sessionGeneratedFilenames(), [this, destination](const auto& c) {
        // The destination is filled in last, so a folder name containing "%2" is not mistaken for
        // a placeholder.
        QString message = QStringLiteral("Found %1 source files.\nExported %2 of %3 generated files to:\n%4")
                              .arg(c.found)
                              .arg(c.exported)
                              .arg(c.expected)
                              .arg(destination);
        if (!c.failures.isEmpty())
            message += QStringLiteral("\n\nNot written:\n") + c.failures.join(QLatin1Char('\n'));
        emit exportFinished(message);
    });
}

QStringList MarketingTools::exportFormatNames() const
{
    // These are the same raw values exportAll parses, so a view can pass its choices back
    // unchanged.
    QStringList names;
    for (auto f : ScreenshotService::allExportFormats())
        names << ScreenshotService::rawValue(f);
    return names;
}

} // namespace kv
