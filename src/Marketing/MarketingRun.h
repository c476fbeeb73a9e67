#pragma once

#include "Marketing/RunSettings.h"
#include "Marketing/ScreenshotTarget.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <functional>

class QQuickWindow;

namespace kv {

class FlickdeckService;
class RavaVozuvService;
class ScreenshotService;
class SessionStatsService;

// The scripted marketing run: closes the settings sheet, clears the old
// captures, switches to demo data and walks the enabled screens of the
// screen list, each reached through the root view's tab (or the setup
// wizard at a step), captured after a fixed wait, with the user's own swipe
// review and session figures set aside for the run; the next step's wait starts
// once the picture is taken and the window is back. When it ends, also when it
// is cancelled, the tab, the setup state, the wizard step, the demo switch and
// the review and figures set aside are put back, and "ScreenshotsCompleted" posted; a finished run then shows
// the settings sheet on the affiliate portal, a cancelled one puts the
// sheet back as it was. The settings the run changes are written down as it
// goes (RunSettings), so a run killed half-way is undone at the next start;
// a setting the user changes during the run keeps the user's value.
class MarketingRun : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(QString currentScreen READ currentScreen NOTIFY progressChanged)
    Q_PROPERTY(int captured READ captured NOTIFY progressChanged)
public:
    // The services a run drives, none of them owned: the screen list and
    // the captures, the swipe review and the session figures it sets aside,
    // and the finder's search it starts for the results picture.
    struct Services {
        ScreenshotService* screenshots = nullptr;
        FlickdeckService* review = nullptr;
        SessionStatsService* stats = nullptr;
        RavaVozuvService* finder = nullptr;
        // The process-wide instances, as the window's run uses them.
        static Services shared();
    };
    static MarketingRun& shared();
    explicit MarketingRun(QObject* parent = nullptr);
    MarketingRun(const Services& services, QObject* parent);

    bool isRunning() const { return m_running; }
    QString currentScreen() const { return m_current; }
    int captured() const { return m_captured; }

    // Starts a run over the screenshot service's targets(), driving
    // `navigator` (the root view: "selectedTab", "showSettings"). A second
    // start during a run is ignored; gives whether a run started.
    Q_INVOKABLE bool start(QObject* navigator);
    // Starts a run on `navigator` for every "TriggerMarketingScreenshots".
    Q_INVOKABLE void attach(QObject* navigator);
    // Stops at the next step and puts everything back.
    Q_INVOKABLE void cancel();

    // Multiplies every fixed wait (1 in the application).
    void setWaitScale(double scale) { m_waitScale = scale; }
    // Replaces the window capture (tests); gets the window, the file name and
    // the caption, and calls `done` once the picture is taken (at once, or
    // later: the run waits for it).
    using Capture =
        std::function<void(QQuickWindow*, const QString&, const QString&, const std::function<void()>& done)>;
    void setCapture(Capture capture) { m_capture = std::move(capture); }
    // Replaces the choice of window (tests).
    void setWindowChooser(std::function<QQuickWindow*()> chooser) { m_chooser = std::move(chooser); }

    // The wizard step of a setup row's action.
    static int wizardStepFor(const QString& setupAction);

    // Puts back the settings a run killed half-way had changed; at start,
    // before any screen reads them. Gives the lines to tell the user.
    static QStringList recoverInterrupted() { return RunSettings::recoverInterrupted(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void isRunningChanged();
    void progressChanged();
    void finished(bool cancelled);

private:
    struct Step {
        int waitMs = 0;
        std::function<void()> action;
    };
    void buildSteps(const QList<ScreenshotTarget>& targets);
    void next();
    void waitForNextStep();
    void finish();
    // `then` runs once the picture is taken, before the run goes on.
    void capture(const QString& name, const QString& feature, std::function<void()> then = {});
    QQuickWindow* chooseWindow() const;
    void setNavigator(const char* property, const QVariant& value);
    // The swipe game's victory switch.
    void setVictory(bool on);
    // A setting changed during the run: by the user while the window
    // handles their input, else by the run or a screen it shows.
    void settingChanged(const QString& key);

    Services m_services;

    bool m_running = false;
    bool m_finishing = false;
    bool m_cancelled = false;
    double m_waitScale = 1.0;
    QList<Step> m_steps;
    int m_index = 0;
    QTimer m_timer;
    QPointer<QObject> m_navigator;
    QPointer<QQuickWindow> m_rowWindow;
    // Alive while the run waits for a picture; gone when the run ends first.
    QPointer<QObject> m_awaitingPicture;
    QString m_current;
    int m_captured = 0;
    Capture m_capture;
    std::function<QQuickWindow*()> m_chooser;

    // What the run puts back.
    struct Saved {
        QVariant selectedTab;
        QVariant showSettings;
        bool marketingMode = false;
    } m_saved;
    RunSettings m_settings;
    // Set while the window handles an input event of the user's.
    bool m_userInput = false;
};

} // namespace kv
