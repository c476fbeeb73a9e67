#include "Marketing/MarketingRun.h"
#include "Platform/SettingsKeys.h"

#include "Demo/DemoDataService.h"
#include "Demo/DemoMode.h"
#include "Flickdeck/FlickdeckService.h"
#include "Hygiene/RavaVozuvService.h"
#include "Marketing/ScreenshotService.h"
#include "Models/RavaVozuvCategory.h"
#include "Platform/Console.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Settings.h"
#include "Platform/SystemSound.h"
#include "Platform/UserDefaults.h"
#include "Services/SessionStatsService.h"
#include "Settings/SettingsViewModel.h"
#include "Settings/SetupWizardModel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

namespace kv {

namespace {
const QString& kSetupKey = SettingsKeys::hasCompletedSetup;
} // namespace

// Reached by name so the run does not depend on how the game's engine
// declares it.
void MarketingRun::setVictory(bool on) { m_services.review->setProperty("demoForceVictory", on); }

MarketingRun::Services MarketingRun::Services::shared()
{
    return Services{&ScreenshotService::shared(), &FlickdeckService::shared(), &SessionStatsService::shared(),
                    &RavaVozuvService::shared()};
}

MarketingRun& MarketingRun::shared()
{
    static MarketingRun instance;
    return instance;
}

MarketingRun::MarketingRun(QObject* parent) : MarketingRun(Services::shared(), parent) {}

MarketingRun::MarketingRun(const Services& services, QObject* parent) : QObject(parent), m_services(services)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &MarketingRun::next);
    // Quitting during a run ends it as a cancel does: the wizard flag, the
    // demo switch and the tab are put back before the process goes.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &MarketingRun::cancel);
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, &MarketingRun::settingChanged);
}

bool MarketingRun::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::InputMethod:
        // Whatever the window does until this event is handled is the
        // user's doing; the next turn of the event loop comes once it is.
        if (!m_userInput) {
            m_userInput = true;
            QTimer::singleShot(0, this, [this] { m_userInput = false; });
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void MarketingRun::settingChanged(const QString& key)
{
    if (!m_running || m_finishing)
        return;
    UserDefaults& d = UserDefaults::standard();
    const RunSettings::Value now = d.contains(key) ? RunSettings::Value(d.value(key)) : std::nullopt;
    if (m_userInput)
        m_settings.userSets(key, now);
    else
        m_settings.runSets(key, now);
}

int MarketingRun::wizardStepFor(const QString& action)
{
    if (action == QLatin1String("setup_permissions"))
        return int(WizardStep::permissions);
    if (action == QLatin1String("setup_persona"))
        return int(WizardStep::persona);
    if (action == QLatin1String("setup_tetherfold"))
        return int(WizardStep::tetherfold);
    return int(WizardStep::welcome);
}

void MarketingRun::setNavigator(const char* property, const QVariant& value)
{
    if (m_navigator)
        m_navigator->setProperty(property, value);
}

QQuickWindow* MarketingRun::chooseWindow() const
{
    if (m_chooser)
        return m_chooser();
    if (auto* item = qobject_cast<QQuickItem*>(m_navigator.data()); item && item->window()
                                                                     && item->window()->isVisible())
        return item->window();
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        auto* q = qobject_cast<QQuickWindow*>(w);
        if (q && q->isVisible() && q->title() != QLatin1String("Settings") && !(q->flags() & Qt::Sheet))
            return q;
    }
    return nullptr;
}

void MarketingRun::capture(const QString& name, const QString& feature, std::function<void()> then)
{
    if (!m_rowWindow) {
        if (then)
            then();
        return;
    }
    m_current = name;
    ++m_captured;
    emit progressChanged();
    // The run stands still until the picture is taken: the next step
    // changes what the window shows.
    auto* awaiting = new QObject(this);
    m_awaitingPicture = awaiting;
    QPointer<QObject> guard(awaiting);
    auto taken = [this, guard, then] {
        if (!guard)
            return; // the run ended meanwhile
        delete guard.data();
        if (then)
            then();
        if (m_running && !m_finishing)
            waitForNextStep();
    };
    if (m_capture)
        m_capture(m_rowWindow, name, feature, taken);
    else
        m_services.screenshots->captureAndSave(m_rowWindow, name, feature, {}, taken);
}

bool MarketingRun::start(QObject* navigator)
{
    if (m_running) {
        Console::line(QStringLiteral("📸 A marketing run is already under way; this request is ignored"));
        return false;
    }
    m_running = true;
    m_cancelled = false;
    m_finishing = false;
    m_navigator = navigator;
    m_captured = 0;
    m_current.clear();
    m_saved.selectedTab = navigator ? navigator->property("selectedTab") : QVariant();
    m_saved.showSettings = navigator ? navigator->property("showSettings") : QVariant();
    m_saved.marketingMode = DemoBadge::isMarketingMode();
    // Every setting as it is, written down before anything changes; what
    // the run and its screens change from here on is added as it happens.
    m_settings.begin();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    // The pictures are for publishing: the user's own review and session
    // figures stay out of them until the run has ended.
    m_services.review->holdSessionAside();
    m_services.stats->setWithheld(true);
    buildSteps(m_services.screenshots->targets());
    m_index = 0;
    m_services.screenshots->setGenerating(true);
    emit isRunningChanged();
    emit progressChanged();
    next();
    return true;
}

void MarketingRun::attach(QObject* navigator)
{
    QPointer<QObject> nav(navigator);
    NotificationCenter::defaultCenter().addObserver(Notifications::triggerMarketingScreenshots, navigator,
                                                    [this, nav](const QVariant&) {
                                                        if (nav)
                                                            start(nav);
                                                    });
}

void MarketingRun::cancel()
{
    if (!m_running || m_finishing)
        return;
    Console::line(QStringLiteral("📸 Marketing run cancelled"));
    m_cancelled = true;
    m_timer.stop();
    finish();
}

void MarketingRun::buildSteps(const QList<ScreenshotTarget>& targets)
{
    m_steps.clear();
    auto add = [this](int waitMs, std::function<void()> action) { m_steps.append({waitMs, std::move(action)}); };
    add(0, [this] {
        Console::line(QStringLiteral("📸 Starting Marketing Screenshot Sequence..."));
        setNavigator("showSettings", false);
    });
    add(500, [] {});
    add(500, [this] {
        // The run stands still until the earlier pictures are in the Trash:
        // a picture of this run must not be taken there with them.
        auto* awaiting = new QObject(this);
        m_awaitingPicture = awaiting;
        m_services.screenshots->clearOldScreenshots([this, guard = QPointer<QObject>(awaiting)](int) {
            if (!guard)
                return;   // the run ended meanwhile
            delete guard.data();
            // The switch first: its post opens the gate, and the flag then
            // changes nothing more.
            m_settings.runSets(SettingsKeys::demoModeTypeRaw, QStringLiteral("silicon"));
            DemoDataService::shared().setDemoModeType(QStringLiteral("silicon"));
            DemoBadge::setMarketingMode(true);
            if (m_running && !m_finishing)
                waitForNextStep();
        });
    });
    int wait = 1000;
    for (const ScreenshotTarget& row : targets) {
        if (!row.isEnabled)
            continue;
        if (row.isSetupRow()) {
            const int step = wizardStepFor(*row.setupAction);
            add(wait, [this, step] {
                SetupWizardModel::setDebugInitialStep(WizardStep(step));
                m_settings.runSets(kSetupKey, false);
                Settings::shared().setHasCompletedSetup(false);
            });
            add(1000, [this, row] {
                m_rowWindow = chooseWindow();
                capture(row.filename, row.feature(), [this] {
                    m_settings.runSets(kSetupKey, true);
                    Settings::shared().setHasCompletedSetup(true);
                    SetupWizardModel::setDebugInitialStep(std::nullopt);
                });
            });
            wait = 1000;
            continue;
        }
        add(wait, [this, tab = row.tabIndex] { setNavigator("selectedTab", tab); });
        add(7000, [this, row] {
            m_rowWindow = chooseWindow();
            capture(row.filename, row.feature());
        });
        int subWait = 0;
        std::function<void()> pendingCapture;
        for (const auto& sub : row.subScreens) {
            if (!sub.isEnabled)
                continue;
            const QString action = sub.setupAction.value_or(QString());
            int w = 2000;
            if (action == QLatin1String("flickdeck_victory") || action == QLatin1String("farsift_scan"))
                w = 3000;
            add(0, [this, action] {
                if (action == QLatin1String("flickdeck_victory"))
                    setVictory(true);
                else if (action == QLatin1String("farsift_scan"))
                    m_services.finder->scanForImportantItems(
                        {QStringLiteral("resume"), QStringLiteral("passport")}, false, allRavaVozuvCategorySet());
                else if (action == QLatin1String("farsift_preview"))
                    NotificationCenter::defaultCenter().post(Notifications::triggerPreviewMatch);
            });
            add(w, [this, sub] { capture(sub.filename, sub.displayName); });
            (void)subWait;
        }
        add(0, [this] {
            setVictory(false);
            m_rowWindow = nullptr;
        });
        wait = 0;
    }
    // The end: finish() puts everything back.
    add(wait, [] {});
}

void MarketingRun::next()
{
    if (!m_running || m_finishing)
        return;
    if (m_index >= m_steps.size()) {
        finish();
        return;
    }
    Step step = m_steps[m_index++];
    if (step.action)
        step.action();
    if (!m_running || m_finishing || m_awaitingPicture)
        return;
    waitForNextStep();
}

void MarketingRun::waitForNextStep()
{
    const int wait = m_index < m_steps.size() ? m_steps[m_index].waitMs : 0;
    m_timer.start(int(wait * m_waitScale));
}

void MarketingRun::finish()
{
    m_finishing = true;
    m_timer.stop();
    // A picture still being taken is saved, and waited for below, but no
    // longer moves the run on.
    delete m_awaitingPicture.data();
    setVictory(false);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    m_userInput = false;
    SetupWizardModel::setDebugInitialStep(std::nullopt);
    DemoBadge::setMarketingMode(m_saved.marketingMode);
    // Only what still holds the run's value: a setting the user changed
    // meanwhile (the demo switch included) keeps the user's value.
    m_settings.putBack();
    NotificationCenter::defaultCenter().post(Notifications::demoModeChanged);
    // After the demo switch, whose change empties the review.
    m_services.review->bringSessionBack();
    m_services.stats->setWithheld(false);
    if (m_saved.selectedTab.isValid())
        setNavigator("selectedTab", m_saved.selectedTab);

    auto done = [this] {
        if (m_cancelled) {
            if (m_saved.showSettings.isValid())
                setNavigator("showSettings", m_saved.showSettings);
        } else if (m_navigator && !m_navigator->property("showSettings").toBool()) {
            // The settings come back on the affiliate portal, whose report of
            // the run ("ScreenshotsCompleted" below) the user then sees.
            SettingsViewModel::openNextOnTab(SettingsViewModel::affiliateTab);
            setNavigator("showSettings", true);
            // Meant for the view just built; a sheet still closing is shown
            // again as it was, and the next opening starts on General.
            SettingsViewModel::takeOpeningTab();
        }
        m_running = false;
        m_finishing = false;
        m_rowWindow = nullptr;
        m_services.screenshots->setGenerating(false);
        emit isRunningChanged();
        emit finished(m_cancelled);
        if (!m_cancelled)
            SystemSound::beep();
        NotificationCenter::defaultCenter().post(Notifications::screenshotsCompleted);
    };
    // The gallery reads the folder on "ScreenshotsCompleted": every file
    // must be written by then.
    QTimer::singleShot(int(500 * m_waitScale), this, [this, done] {
        ScreenshotService& s = *m_services.screenshots;
        if (s.pendingWrites() == 0) {
            done();
            return;
        }
        auto* conn = new QMetaObject::Connection;
        *conn = connect(&s, &ScreenshotService::pendingWritesFinished, this, [conn, done] {
            disconnect(*conn);
            delete conn;
            done();
        });
    });
}

} // namespace kv
