#include "Marketing/ScreenshotService.h"

#include "Marketing/MarketingImages.h"
#include "Marketing/WindowGrab.h"
#include "Platform/Background.h"
#include "Platform/Console.h"
#include "Platform/Paths.h"
#include "Platform/PictureInput.h"
#include "Files/Trash.h"
#include "Platform/Workspace.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QProcess>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>

#include <functional>

namespace kv {

namespace {

struct FormatInfo {
    ScreenshotService::ExportFormat format;
    const char* raw;
    QSize size;
    const char* suffix;
    const char* ext;
};

const FormatInfo kFormats[] = {
    {ScreenshotService::ExportFormat::png, "PNG (1x)", {1920, 1080}, "-16x9-1080p", "png"},
    {ScreenshotService::ExportFormat::png2x, "PNG @2x", {3840, 2160}, "-16x9-4k", "png"},
    {ScreenshotService::ExportFormat::png3x, "PNG @3x", {5760, 3240}, "-16x9-6k", "png"},
    {ScreenshotService::ExportFormat::jpeg, "JPEG (1x)", {1920, 1080}, "-16x9-1080p", "jpg"},
    {ScreenshotService::ExportFormat::jpeg2x, "JPEG @2x", {3840, 2160}, "-16x9-4k", "jpg"},
    {ScreenshotService::ExportFormat::jpeg3x, "JPEG @3x", {5760, 3240}, "-16x9-6k", "jpg"},
    {ScreenshotService::ExportFormat::webp, "WebP (1x)", {1920, 1080}, "-16x9-1080p", "webp"},
    {ScreenshotService::ExportFormat::webp2x, "WebP @2x", {3840, 2160}, "-16x9-4k", "webp"},
    {ScreenshotService::ExportFormat::webp3x, "WebP @3x", {5760, 3240}, "-16x9-6k", "webp"},
};

const FormatInfo& info(ScreenshotService::ExportFormat f) { return kFormats[int(f)]; }

// Lossy formats at the quality 0.85 of the exports.
constexpr int kLossyQuality = 85;

} // namespace

ScreenshotService::ScreenshotService() : m_targets(ScreenshotTarget::allTargets()) {}

ScreenshotService& ScreenshotService::shared()
{
    static ScreenshotService instance;
    return instance;
}

QList<ScreenshotService::ExportFormat> ScreenshotService::allExportFormats()
{
    QList<ExportFormat> all;
    for (const FormatInfo& f : kFormats)
        all << f.format;
    return all;
}

QString ScreenshotService::rawValue(ExportFormat f) { return QString::fromLatin1(info(f).raw); }
QSize ScreenshotService::exportSize(ExportFormat f) { return info(f).size; }
QString ScreenshotService::exportSuffix(ExportFormat f) { return QString::fromLatin1(info(f).suffix); }
QString ScreenshotService::exportExtension(ExportFormat f) { return QString::fromLatin1(info(f).ext); }

std::optional<ScreenshotService::ExportFormat> ScreenshotService::exportFormat(const QString& raw)
{
    for (const FormatInfo& f : kFormats)
        if (raw == QLatin1String(f.raw))
            return f.format;
    return std::nullopt;
}

void ScreenshotService::setGenerating(bool on)
{
    if (on == m_generating)
        return;
    m_generating = on;
    emit isGeneratingChanged();
}

void ScreenshotService::setTargets(const QList<ScreenshotTarget>& targets)
{
    m_targets = targets;
    emit targetsChanged();
}

QVariantList ScreenshotService::targetsForQml() const
{
    QVariantList rows;
    for (const ScreenshotTarget& t : m_targets) {
        QVariantList subs;
        for (const auto& s : t.subScreens)
            subs << QVariantMap{{QStringLiteral("id"), s.id},
                                {QStringLiteral("filename"), s.filename},
                                {QStringLiteral("displayName"), s.displayName},
                                {QStringLiteral("isEnabled"), s.isEnabled}};
        rows << QVariantMap{{QStringLiteral("id"), t.id},
                            {QStringLiteral("tabIndex"), t.tabIndex},
                            {QStringLiteral("filename"), t.filename},
                            {QStringLiteral("displayName"), t.displayName},
                            {QStringLiteral("tagline"), t.tagline},
                            {QStringLiteral("isEnabled"), t.isEnabled},
                            {QStringLiteral("subScreens"), subs}};
    }
    return rows;
}

int ScreenshotService::enabledCount() const
{
    int n = 0;
    for (const ScreenshotTarget& t : m_targets) {
        n += t.isEnabled ? 1 : 0;
        for (const auto& s : t.subScreens)
            n += s.isEnabled ? 1 : 0;
    }
    return n;
}

void ScreenshotService::setIncludeScreenNameCaption(bool on)
{
    if (on == m_caption)
        return;
    m_caption = on;
    emit includeScreenNameCaptionChanged();
}

void ScreenshotService::setIncludeBorder(bool on)
{
    if (on == m_border)
        return;
    m_border = on;
    emit includeBorderChanged();
}

QStringList ScreenshotService::sessionGeneratedFilenames() const { return m_generatedOrder; }

void ScreenshotService::setTargetEnabled(int index, bool on)
{
    if (index < 0 || index >= m_targets.size() || m_targets[index].isEnabled == on)
        return;
    m_targets[index].isEnabled = on;
    emit targetsChanged();
}

void ScreenshotService::setSubScreenEnabled(int index, int sub, bool on)
{
    if (index < 0 || index >= m_targets.size() || sub < 0 || sub >= m_targets[index].subScreens.size()
        || m_targets[index].subScreens[sub].isEnabled == on)
        return;
    m_targets[index].subScreens[sub].isEnabled = on;
    emit targetsChanged();
}

static void setAll(QList<ScreenshotTarget>& targets, bool rows, bool subs)
{
    for (ScreenshotTarget& t : targets) {
        t.isEnabled = rows;
        for (auto& s : t.subScreens)
            s.isEnabled = subs;
    }
}

void ScreenshotService::selectAll() { setAll(m_targets, true, true); emit targetsChanged(); }
void ScreenshotService::deselectAll() { setAll(m_targets, false, false); emit targetsChanged(); }
void ScreenshotService::mainScreensOnly() { setAll(m_targets, true, false); emit targetsChanged(); }

QString ScreenshotService::marketingFolderPath() const { return Paths::join(Paths::desktop(), folderName); }

int ScreenshotService::clearOldScreenshots()
{
    const QString folder = marketingFolderPath();
    const QStringList ours = ScreenshotTarget::allFilenames();
    int moved = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& fi : entries) {
        if (fi.suffix().toLower() != QLatin1String("png") || fi.isSymLink() || !ours.contains(fi.completeBaseName()))
            continue;
        auto r = Trash::moveToTrash(fi.absoluteFilePath());
        if (r)
            ++moved;
        else
            Console::line(QStringLiteral("❌ Could not move %1 to the Trash: %2").arg(fi.fileName(), r.error()));
    }
    Console::line(QStringLiteral("🗑️ Cleared old marketing screenshots"));
    return moved;
}

void ScreenshotService::record(const QString& name)
{
    if (m_generated.contains(name))
        return;
    m_generated.insert(name);
    m_generatedOrder << name;
    emit sessionGeneratedFilenamesChanged();
}

void ScreenshotService::setGrabbing(bool on)
{
    if (m_grabbing == on)
        return;
    m_grabbing = on;
    emit isGrabbingChanged();
}

void ScreenshotService::setNotice(const QString& text, const QString& title)
{
    if (m_notice == text && m_noticeTitle == title)
        return;
    m_notice = text;
    m_noticeTitle = title;
    emit noticeChanged();
}

void ScreenshotService::revealCapture(const QString& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface()
        && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1")).value()
        && Workspace::reveal(path))
        return;
    QPointer<ScreenshotService> self(this);
    runOpener(QFileInfo(path).absolutePath(), [self, path](const QString& why) {
        Console::line(QStringLiteral("\u274c Could not show %1 in the file manager: %2").arg(path, why));
        if (self)
            self->setNotice(QStringLiteral("The screenshot was saved as \u201c%1\u201d in %2, but no file manager could "
                                           "be opened to show it.")
                                .arg(QFileInfo(path).fileName(), QFileInfo(path).absolutePath()));
    });
}

void ScreenshotService::openFolder(const QString& folder)
{
    QPointer<ScreenshotService> self(this);
    runOpener(folder, [self, folder](const QString& why) {
        Console::line(QStringLiteral("\u274c Could not open %1 in the file manager: %2").arg(folder, why));
        if (self)
            self->setNotice(QStringLiteral("The files are in %1, but no file manager could be opened to show them.")
                                .arg(folder),
                            QStringLiteral("Files Saved"));
    });
}

void ScreenshotService::runOpener(const QString& folder, std::function<void(const QString& why)> failed)
{
    // The opener runs on its own: its messages are read here, and whether it
    // worked is known from its end. No parent, so the application quitting
    // never takes a file manager it started down with it.
    auto* opener = new QProcess;
    opener->setProgram(m_opener);
    opener->setArguments({folder});
    opener->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        failed(opener->errorString());
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::finished, opener, [opener, failed](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0) {
            const QString said = QString::fromLocal8Bit(opener->readAll()).simplified();
            failed(said.isEmpty() ? QStringLiteral("the opener ended with status %1").arg(code) : said);
        }
        opener->deleteLater();
    });
    opener->start();
}

void ScreenshotService::fail(const QString& message)
{
    Console::line(QStringLiteral("❌ ") + message);
    m_lastError = message;
    emit lastErrorChanged();
}

void ScreenshotService::startWrite() { ++m_pending; }

void ScreenshotService::endWrite()
{
    if (--m_pending == 0)
        emit pendingWritesFinished();
}

void ScreenshotService::grabWindow(QQuickWindow* window, QSize points, Grabbed done)
{
    // One capture at a time: each moves and resizes the window, and the
    // next starts from the state the last one put back.
    m_grabQueue.append({QPointer<QQuickWindow>(window), points, std::move(done)});
    startNextGrab();
}

void ScreenshotService::startNextGrab()
{
    if (m_activeGrab || m_grabQueue.isEmpty())
        return;
    GrabRequest request = m_grabQueue.takeFirst();
    // A window manager that refused the last size is asked again without
    // the long wait.
    auto* grab = new WindowGrab(request.window, request.points, this,
                                m_sizeRefused ? WindowGrab::kRefusedSettleMs : WindowGrab::kSettleMs);
    m_activeGrab = grab;
    // The capture button leaves the picture for the whole grab.
    setGrabbing(true);
    connect(grab, &WindowGrab::grabbed, this, [this] { setGrabbing(false); });
    connect(grab, &WindowGrab::finished, this, [this, grab, done = std::move(request.done)](const QImage& picture) {
        setGrabbing(false);
        m_activeGrab = nullptr;
        if (grab->askedForSize())
            m_sizeRefused = grab->sizeRefused();
        grab->deleteLater();
        if (done)
            done(picture);
        startNextGrab();
    });
    grab->start();
}

void ScreenshotService::captureAndSave(QQuickWindow* window, const QString& name,
                                       const std::optional<QString>& feature, Done done, std::function<void()> taken)
{
    // Counted from the request, so that nobody takes the folder for
    // complete while a picture is still to be taken.
    startWrite();
    grabWindow(window, kRunWindowSize, [this, name, feature, done, taken](const QImage& image) {
        if (taken)
            taken();
        if (image.isNull()) {
            if (done)
                done(false, QStringLiteral("The window gave no image."));
        } else {
            saveRunImage(image, name, feature, done);
        }
        endWrite();
    });
}

void ScreenshotService::saveRunImage(const QImage& capture, const QString& name,
                                     const std::optional<QString>& feature, Done done)
{
    const bool caption = feature && m_caption;
    const QString text = feature.value_or(QString());
    const bool border = m_border;
    const QString folder = marketingFolderPath();
    startWrite();
    struct Saved {
        Result<QString, QString> out;
        QSize size;
    };
    runInBackground(
        this,
        [=]() {
            QImage image = caption ? MarketingImages::addCaptionBar(capture, text) : capture;
            image = MarketingImages::runImage(image, border, accentColor);
            Result<QString, QString> out = Result<QString, QString>::failure(QString());
            if (auto made = MarketingImages::ensureFolder(folder); !made) {
                out = Result<QString, QString>::failure(made.error());
            } else if (auto bytes = MarketingImages::encode(image, "png"); !bytes) {
                out = Result<QString, QString>::failure(bytes.error());
            } else {
                out = MarketingImages::writeReplacing(folder, name, QStringLiteral("png"), bytes.value());
            }
            return Saved{out, image.size()};
        },
        [this, done](const Saved& saved) {
            const Result<QString, QString>& out = saved.out;
            if (out) {
                Console::line(QStringLiteral("📐 Saved %1×%2 pixels to %3")
                                  .arg(saved.size.width())
                                  .arg(saved.size.height())
                                  .arg(out.value()));
                record(QFileInfo(out.value()).completeBaseName());
            } else {
                fail(out.error());
            }
            if (done)
                done(out.ok(), out ? out.value() : out.error());
            endWrite();
        });
}

QString ScreenshotService::titlePart(const QString& windowTitle)
{
    if (windowTitle.isEmpty())
        return QStringLiteral("Capture");
    QString t = windowTitle;
    t.replace(QLatin1Char(' '), QLatin1Char('_'));
    return MarketingImages::safeFileName(t);
}

void ScreenshotService::captureCurrentScreen()
{
    QQuickWindow* target = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow());
    if (!target) {
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (auto* q = qobject_cast<QQuickWindow*>(w); q && q->isVisible() && q->objectName() == QLatin1String("mainWindow")) {
                target = q;
                break;
            }
        }
    }
    if (!target) {
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (auto* q = qobject_cast<QQuickWindow*>(w); q && q->isVisible()) {
                target = q;
                break;
            }
        }
    }
    if (!target) {
        fail(QStringLiteral("No visible window to capture"));
        return;
    }
    startWrite();
    grabWindow(target, {}, [this, title = target->title()](const QImage& image) {
        if (image.isNull()) {
            fail(QStringLiteral("Failed to capture window"));
        } else {
            saveCurrentScreen(image, title, [this](bool ok, const QString& path) {
                if (ok)
                    revealCapture(path);
            });
        }
        endWrite();
    });
}

void ScreenshotService::saveCurrentScreen(const QImage& capture, const QString& title, Done done)
{
    const QString base = QStringLiteral("KVT_") + titlePart(title) + QLatin1Char('_')
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    const bool caption = m_caption;
    const QString captionText = title.isEmpty() ? QStringLiteral("Kestrelvault") : title;
    const QString folder = marketingFolderPath();
    startWrite();
    struct Saved {
        Result<QString, QString> png;
        QString webpError;
    };
    runInBackground(
        this,
        [=]() {
            QImage image = caption ? MarketingImages::addCaptionBar(capture, captionText) : capture;
            image = MarketingImages::coverImage(image);
            Result<QString, QString> png = Result<QString, QString>::failure(QString());
            QString webpError;
            if (auto made = MarketingImages::ensureFolder(folder); !made) {
                png = Result<QString, QString>::failure(made.error());
            } else if (auto bytes = MarketingImages::encode(image, "png"); !bytes) {
                png = Result<QString, QString>::failure(bytes.error());
            } else {
                png = MarketingImages::writeReplacing(folder, base, QStringLiteral("png"), bytes.value());
            }
            if (png) {
                const QString written = QFileInfo(png.value()).completeBaseName();
                auto webp = MarketingImages::encode(image, "webp");
                if (!webp)
                    webpError = webp.error();
                else if (auto w = MarketingImages::writeReplacing(folder, written, QStringLiteral("webp"), webp.value()); !w)
                    webpError = w.error();
            }
            return Saved{png, webpError};
        },
        [this, done](const Saved& saved) {
            const Result<QString, QString>& png = saved.png;
            if (png) {
                Console::line(QStringLiteral("✅ Saved PNG: ") + png.value());
                record(QFileInfo(png.value()).completeBaseName());
                Console::line(QStringLiteral("📸 Captured: ") + QFileInfo(png.value()).fileName());
                if (!saved.webpError.isEmpty())
                    fail(QStringLiteral("WebP not saved: ") + saved.webpError);
                emit currentScreenSaved(png.value());
            } else {
                fail(png.error());
            }
            if (done)
                done(png.ok(), png ? png.value() : png.error());
            endWrite();
        });
}

ScreenshotService::ExportCounts ScreenshotService::exportFiles(const QString& sourceFolder, const QString& destination,
                                                               const QList<ExportFormat>& formats,
                                                               const std::optional<QStringList>& allowedFilenames)
{
    ExportCounts counts;
    QDir dir(sourceFolder);
    if (!dir.exists())
        return counts;
    QStringList sources;
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString name = fi.fileName();
        if (fi.suffix().toLower() != QLatin1String("png") || name.startsWith(QLatin1Char('.'))
            || name.contains(QLatin1String("-16x9-")))
            continue;
        const QString base = fi.completeBaseName();
        if (allowedFilenames ? !allowedFilenames->contains(base) : !(name.size() > 0 && name.at(0).isDigit()))
            continue;
        sources << fi.absoluteFilePath();
    }
    counts.found = int(sources.size());
    counts.expected = counts.found * int(formats.size());
    Console::line(QStringLiteral("LOG: Processing %1 source files from %2 to %3")
                      .arg(counts.found)
                      .arg(sourceFolder, destination));
    if (auto made = MarketingImages::ensureFolder(destination); !made) {
        counts.failures << made.error();
        return counts;
    }
    for (const QString& path : sources) {
        const QImage source = PictureFile(path).read();
        if (source.isNull()) {
            Console::line(QStringLiteral("❌ Failed to load image from: ") + path);
            counts.failures << QStringLiteral("Could not read %1").arg(QFileInfo(path).fileName());
            continue;
        }
        const QString base = QFileInfo(path).completeBaseName();
        for (ExportFormat f : formats) {
            const QString ext = exportExtension(f);
            const QString outName = base + exportSuffix(f);
            const QImage canvas = MarketingImages::fitInto(source, exportSize(f), Qt::black);
            const bool lossy = ext != QLatin1String("png");
            auto bytes = MarketingImages::encode(canvas, ext.toLatin1(), lossy ? kLossyQuality : -1);
            Result<QString, QString> written = bytes ? MarketingImages::writeReplacing(destination, outName, ext, bytes.value())
                                                     : Result<QString, QString>::failure(bytes.error());
            if (written) {
                ++counts.exported;
                Console::line(QStringLiteral("✅ Exported (%1): %2").arg(ext, QFileInfo(written.value()).fileName()));
            } else {
                Console::line(QStringLiteral("❌ Failed to export (%1): %2.%1 (%3)").arg(ext, outName, written.error()));
                counts.failures << written.error();
            }
        }
    }
    counts.failures.removeDuplicates();
    return counts;
}

void ScreenshotService::exportAllToFolder(const QString& destination, const QList<ExportFormat>& formats,
                                          const std::optional<QStringList>& allowedFilenames,
                                          std::function<void(const ExportCounts&)> completion)
{
    const QString source = marketingFolderPath();
    runInBackground(
        this, [=] { return exportFiles(source, destination, formats, allowedFilenames); },
        [completion](const ExportCounts& counts) {
            if (completion)
                completion(counts);
        });
}

} // namespace kv
