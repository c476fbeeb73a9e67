#pragma once

#include "Marketing/ScreenshotTarget.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>


namespace kv {

class WindowGrab;

// The marketing captures: the screen list of the scripted run, the caption
// and border options, captures of the application's window into the
// marketing folder on the Desktop, the names written since start-up and the
// export of those files in fixed sizes and formats.
class ScreenshotService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isGenerating READ isGenerating WRITE setGenerating NOTIFY isGeneratingChanged)
    Q_PROPERTY(QVariantList targets READ targetsForQml NOTIFY targetsChanged)
    Q_PROPERTY(int enabledCount READ enabledCount NOTIFY targetsChanged)
    Q_PROPERTY(bool includeScreenNameCaption READ includeScreenNameCaption WRITE setIncludeScreenNameCaption NOTIFY
                   includeScreenNameCaptionChanged)
    Q_PROPERTY(bool includeBorder READ includeBorder WRITE setIncludeBorder NOTIFY includeBorderChanged)
    Q_PROPERTY(QStringList sessionGeneratedFilenames READ sessionGeneratedFilenames NOTIFY sessionGeneratedFilenamesChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    // True while a window is being grabbed: the capture button steps aside.
    Q_PROPERTY(bool isGrabbing READ isGrabbing NOTIFY isGrabbingChanged)
    // Said to the user after a one-off capture whose file manager could not
    // be shown, or a folder of captures that could not be opened; empty
    // otherwise. The title of the alert that says it.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeTitle READ noticeTitle NOTIFY noticeChanged)
    // The window the user acted in when what the notice tells of was asked
    // for (null when unknown or gone): the notice comes up over it.
    Q_PROPERTY(QWindow* noticeWindow READ noticeWindow NOTIFY noticeChanged)
    Q_PROPERTY(QString marketingFolder READ marketingFolderPath CONSTANT)
public:
    static inline const QString folderName = QStringLiteral("Kestrelvault_Marketing");
    // The brand accent of the border.
    static inline const QColor accentColor = QColor(0x00, 0x7A, 0xFF);
    static constexpr QSize kRunWindowSize{1920, 1080};

    enum class ExportFormat { png, png2x, png3x, jpeg, jpeg2x, jpeg3x, webp, webp2x, webp3x };
    Q_ENUM(ExportFormat)
    static QList<ExportFormat> allExportFormats();
    static QString rawValue(ExportFormat f);
    static std::optional<ExportFormat> exportFormat(const QString& raw);
    static QSize exportSize(ExportFormat f);
    static QString exportSuffix(ExportFormat f);
    static QString exportExtension(ExportFormat f);

    struct ExportCounts {
        int exported = 0;
        int expected = 0;
        int found = 0;
        QStringList failures;
    };

    static ScreenshotService& shared();
    // A service of its own (tests); the window, its capture buttons and the
    // scripted run share the one above.
    ScreenshotService();

    bool isGenerating() const { return m_generating; }
    void setGenerating(bool on);
    const QList<ScreenshotTarget>& targets() const { return m_targets; }
    void setTargets(const QList<ScreenshotTarget>& targets);
    QVariantList targetsForQml() const;
    int enabledCount() const;
    bool includeScreenNameCaption() const { return m_caption; }
    void setIncludeScreenNameCaption(bool on);
    bool includeBorder() const { return m_border; }
    void setIncludeBorder(bool on);
    QStringList sessionGeneratedFilenames() const;
    bool hasGenerated(const QString& name) const { return m_generated.contains(name); }
    QString lastError() const { return m_lastError; }
    bool isGrabbing() const { return m_grabbing; }
    QString notice() const { return m_notice; }
    QString noticeTitle() const { return m_noticeTitle; }
    QWindow* noticeWindow() const { return m_noticeWindow; }
    Q_INVOKABLE void clearNotice() { setNotice({}); }
    // Tells the user something about a capture that was saved.
    void showNotice(const QString& text) { setNotice(text); }

    // The screen selector's switches.
    Q_INVOKABLE void setTargetEnabled(int index, bool on);
    Q_INVOKABLE void setSubScreenEnabled(int index, int sub, bool on);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void deselectAll();
    Q_INVOKABLE void mainScreensOnly();

    // Desktop/Kestrelvault_Marketing, resolved on every call.
    Q_INVOKABLE QString marketingFolderPath() const;

    // Moves the scripted run's earlier PNG files (names of the screen list)
    // to the Trash on a worker; other files stay. `done` gets how many went,
    // on this thread, once every one has been tried.
    void clearOldScreenshots(std::function<void(int moved)> done = {});

    // The scripted run's capture of one screen: the window is drawn at
    // 1920 × 1080 points for the shot, then written as "<name>.png" of
    // exactly 5760 × 3240 pixels. `taken` runs once the picture is taken and
    // the window is back as it was; encoding and writing then run on a
    // worker, and `done` gets the written path or the error, on the main
    // thread.
    using Done = std::function<void(bool ok, const QString& pathOrError)>;
    void captureAndSave(QQuickWindow* window, const QString& name, const std::optional<QString>& feature,
                        Done done = {}, std::function<void()> taken = {});
    // The same from an image already captured.
    void saveRunImage(const QImage& capture, const QString& name, const std::optional<QString>& feature,
                      Done done = {});

    // A one-off capture of the active window at its size, written as
    // "KVT_<title>_<yyyy-MM-dd_HH-mm-ss>" PNG and WebP, then revealed.
    Q_INVOKABLE void captureCurrentScreen();
    void saveCurrentScreen(const QImage& capture, const QString& title, Done done = {});

    // Converts the captures named `allowedFilenames` (or, without a list,
    // the PNGs whose name starts with a digit) into every format, in
    // `destination`. Runs on a worker; `completion` runs on the main thread.
    void exportAllToFolder(const QString& destination, const QList<ExportFormat>& formats,
                           const std::optional<QStringList>& allowedFilenames,
                           std::function<void(const ExportCounts&)> completion);
    static ExportCounts exportFiles(const QString& sourceFolder, const QString& destination,
                                    const QList<ExportFormat>& formats,
                                    const std::optional<QStringList>& allowedFilenames);

    // Captures not yet taken and writes still running on the worker.
    int pendingWrites() const { return m_pending; }

    // The window title part of a one-off capture's name.
    static QString titlePart(const QString& windowTitle);
    // Grabs `window`'s scene drawn at `points` (its own size when empty),
    // then puts the window back; `done` gets the picture on a later turn of
    // the event loop (null when the window gave none or went away). A
    // capture asked while another runs waits for it, in the order asked.
    using Grabbed = std::function<void(const QImage& picture)>;
    void grabWindow(QQuickWindow* window, QSize points, Grabbed done);
    // Captures asked and not finished, the running one included.
    int grabsInProgress() const { return int(m_grabQueue.size()) + (m_activeGrab ? 1 : 0); }
    // Shows a saved capture in the file manager. When none can be shown,
    // `notice` says where the file is; what the opener printed goes to the
    // log, not to the terminal. `opener` stands for xdg-open in tests.
    void revealCapture(const QString& path);
    // Opens a folder of saved files in the file manager; when none can be
    // opened, `notice` says where the files are, as for a capture.
    Q_INVOKABLE void openFolder(const QString& folder);
    void setOpener(const QString& program) { m_opener = program; }

signals:
    void isGeneratingChanged();
    void targetsChanged();
    void includeScreenNameCaptionChanged();
    void includeBorderChanged();
    void sessionGeneratedFilenamesChanged();
    void lastErrorChanged();
    void isGrabbingChanged();
    void noticeChanged();
    void pendingWritesFinished();
    // A one-off capture was written (its PNG path).
    void currentScreenSaved(const QString& path);

private:
    void record(const QString& name);
    void fail(const QString& message);
    void setGrabbing(bool on);
    void setNotice(const QString& text, const QString& title = QStringLiteral("Screenshot Saved"),
                   QWindow* window = nullptr);
    void runOpener(const QString& folder, std::function<void(const QString& why)> failed);
    void startWrite();
    void endWrite();
    void startNextGrab();

    bool m_generating = false;
    QList<ScreenshotTarget> m_targets;
    bool m_caption = false;
    bool m_border = true;
    QSet<QString> m_generated;
    QStringList m_generatedOrder;
    QString m_lastError;
    bool m_grabbing = false;
    QString m_notice;
    QString m_noticeTitle = QStringLiteral("Screenshot Saved");
    QPointer<QWindow> m_noticeWindow;
    QString m_opener = QStringLiteral("/usr/bin/xdg-open");
    int m_pending = 0;
    struct GrabRequest {
        QPointer<QQuickWindow> window;
        QSize points;
        Grabbed done;
    };
    QList<GrabRequest> m_grabQueue;
    WindowGrab* m_activeGrab = nullptr;
    bool m_sizeRefused = false;
};

} // namespace kv
