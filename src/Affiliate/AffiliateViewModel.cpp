/*
 * Holds the state the affiliate portal binds to and carries out its actions. A header run is
 * flagged in HeaderRunState, requested through NotificationCenter and ended by the
 * screenshotsCompleted notification, upon which the gallery is reread and an alert raised. Copy is
 * requested from the AI service, whose completion fills the results, and from there the text can
 * be copied or saved. Alerts raised here set their message and flag first, then emit the shared
 * alertsChanged, so bindings read both together.
 */
#include "Affiliate/AffiliateViewModel.h"

#include "Affiliate/AffiliateAIService.h"
#include "Affiliate/BrandKit.h"
#include "Demo/DemoProfile.h"
#include "Format/TextOrder.h"
#include "Platform/Background.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Files/SafeFile.h"
#include "Platform/Workspace.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>

#include <algorithm>

namespace kv {

HeaderRunState& HeaderRunState::shared()
{
    static HeaderRunState instance;
    return instance;
}

HeaderRunState::HeaderRunState()
{
    // Whichever way the run ended, and whether or not a portal is open.
    NotificationCenter::defaultCenter().addObserver(Notifications::screenshotsCompleted, this,
                                                    [this](const QVariant&) { setGenerating(false); });
}

// One screenshotsCompleted makes both this object's observer and a portal's call this with false.
// The equality test lets only the first through, so changed fires once when a run ends.
void HeaderRunState::setGenerating(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    emit changed();
}

AffiliateViewModel::Services AffiliateViewModel::Services::shared()
{
    return Services{&HeaderRunState::shared(), &AffiliateAIService::shared()};
}

AffiliateViewModel::AffiliateViewModel(QObject* parent) : AffiliateViewModel(Services::shared(), parent) {}

AffiliateViewModel::AffiliateViewModel(const Services& services, QObject* parent)
    : QObject(parent), m_services(services)
{
    // first() needs a list that is not empty, so competitorPresets must keep at least one entry.
    m_aiCompetitor = competitorPresets().first();
    // isGenerating reads the run's flag and keeps no copy, so the flag's signal is passed on as
    // this object's own. Without it, a run started from another portal would not show here.
    connect(m_services.run, &HeaderRunState::changed, this, &AffiliateViewModel::isGeneratingChanged);
    NotificationCenter::defaultCenter().addObserver(Notifications::screenshotsCompleted, this, [this](const QVariant&) {
        m_services.run->setGenerating(false);
        refreshScreenshots();
        m_completionMessage = QStringLiteral("\u2705 Screenshots saved to Desktop/Kestrelvault_Marketing/");
        m_showCompletionAlert = true;
        emit alertsChanged();
    });
    // The persona is stored in Settings alone, so this link also tells the bindings of changes
    // made outside the portal.
    connect(&Settings::shared(), &Settings::demoPersonaRawChanged, this, &AffiliateViewModel::demoPersonaRawChanged);
}

AffiliateViewModel::~AffiliateViewModel()
{
    // A request still running completes into nothing.
    if (m_copyRequest)
        m_services.ai->cancel(m_copyRequest);
}

QString AffiliateViewModel::demoPersonaRaw() const
{
    return Settings::shared().demoPersonaRaw();
}

void AffiliateViewModel::setDemoPersonaRaw(const QString& raw)
{
    if (raw == demoPersonaRaw())
        return;
    Settings::shared().setDemoPersonaRaw(raw);
}

QStringList AffiliateViewModel::personaRawValues()
{
    QStringList list;
    for (DemoPersona p : allDemoPersonas)
        list << rawValue(p);
    return list;
}

QStringList AffiliateViewModel::personaLabels()
{
    QStringList list;
    for (DemoPersona p : allDemoPersonas)
        list << fullLabel(p);
    return list;
}

QString AffiliateViewModel::marketingFolder() { return Paths::join(Paths::desktop(), QStringLiteral("Kestrelvault_Marketing")); }

void AffiliateViewModel::openMarketingFolder()
{
    const QString folder = marketingFolder();
    // The first step works on its own copy of the path and leaves this object alone; the second,
    // which does use the object, chooses between opening the folder and the alert.
    runInBackground(
        this, [folder] { return QFileInfo(folder).isDir(); },
        [this, folder](bool there) {
            if (there) {
                Workspace::openFile(folder);
                return;
            }
            m_folderMissingMessage =
                QStringLiteral("The folder %1 does not exist yet. Use \u201cGenerate Screenshots\u201d to create it.")
                    .arg(folder);
            m_showFolderMissingAlert = true;
            emit alertsChanged();
        });
}

// The property is writable, so a dialog that closes can write false back. The equality test ends
// that round trip without another alertsChanged.
void AffiliateViewModel::setShowFolderMissingAlert(bool on)
{
    if (on == m_showFolderMissingAlert)
        return;
    m_showFolderMissingAlert = on;
    emit alertsChanged();
}

// A folder that is absent or unreadable gives the same empty list as one without PNG names. The
// sort compares characters, so "shot10.png" comes before "shot2.png".
QStringList AffiliateViewModel::listScreenshots(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return {};
    const QDir dir(folder);
    if (!dir.isReadable())
        return {};
    QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Only the last extension counts, in either case: "a.PNG" stays and "a.png.bak" goes.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString& n) { return QFileInfo(n).suffix().toLower() != QLatin1String("png"); }),
                names.end());
    // Case-sensitive, not numeric.
    TextOrder::sortTexts(names);
    QStringList paths;
    for (const QString& n : names)
        paths << Paths::join(folder, n);
    return paths;
}

void AffiliateViewModel::refreshScreenshots()
{
    const QStringList list = listScreenshots(marketingFolder());
    if (list != m_screenshots) {
        m_screenshots = list;
        emit screenshotsChanged();
    }
    // The first image is chosen only while nothing is selected, so a later refresh keeps the
    // user's choice.
    if (m_selected.isEmpty() && !m_screenshots.isEmpty())
        setSelectedScreenshot(m_screenshots.first());
}

void AffiliateViewModel::setSelectedScreenshot(const QString& path)
{
    if (path == m_selected)
        return;
    m_selected = path;
    emit selectedScreenshotChanged();
}

void AffiliateViewModel::setShowCompletionAlert(bool on)
{
    if (on == m_showCompletionAlert)
        return;
    m_showCompletionAlert = on;
    emit alertsChanged();
}

void AffiliateViewModel::generateScreenshots()
{
    // The flag goes up before the post, so a run that ended within the post would still clear it.
    // In the other order the header would go on showing progress.
    m_services.run->setGenerating(true);
    NotificationCenter::defaultCenter().post(Notifications::triggerMarketingScreenshots);
}

void AffiliateViewModel::triggerScreenshots()
{
    NotificationCenter::defaultCenter().post(Notifications::triggerMarketingScreenshots);
}

QStringList AffiliateViewModel::competitorPresets() { return AffiliateAIService::competitorPresets(); }

void AffiliateViewModel::generateAICopy()
{
    // One generation at a time: a second call while one is pending does nothing.
    if (m_copyRequest)
        return;
    QPointer<AffiliateViewModel> self(this);
    // Set before the call: a settings error completes before it returns.
    m_copyRequest = ~quint64(0);
    emit aiChanged();
    // The completion can outlive the portal, so it holds a QPointer and checks it before touching
    // any member.
    const quint64 id = m_services.ai->generateCopy(
        m_aiAudience, m_aiCompetitor, m_aiAffiliateName, [self](const AICopyResult& result) {
            if (!self)
                return;
            // Cleared before the signals, so their listeners see isGeneratingCopy as false and may
            // start the next generation at once. A failure's text replaces the earlier copy in the
            // results.
            self->m_copyRequest = 0;
            self->m_aiFailed = !result.ok();
            self->m_aiGeneratedContent = result.ok() ? result.value()
                                                     : QStringLiteral("Error parsing response: ") + result.error().description();
            emit self->aiChanged();
            emit self->aiCopyLanded();
        });
    // Zero here means the completion has already run. Storing the id then would leave the panel
    // busy and block further generations, so it replaces the placeholder only while the request is
    // pending.
    if (m_copyRequest != 0)
        m_copyRequest = id;
}

void AffiliateViewModel::cancelAICopy()
{
    // The id is not cleared here. The service ends the request with a cancellation error, and the
    // completion clears the id and shows that error.
    if (m_copyRequest)
        m_services.ai->cancel(m_copyRequest);
}

void AffiliateViewModel::copyAICopy() { Workspace::setPasteboardText(m_aiGeneratedContent); }

QString AffiliateViewModel::copyFileName(const QDate& date)
{
    // The locale's numeric date, with the year in full.
    const QLocale locale;
    // The usual case only widens the year: "M/d/yy" becomes "M/d/yyyy", so 7 March 2025 ends up as
    // "3-7-2025".
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (format.contains(QLatin1String("MMM")) || format.contains(QLatin1String("ddd"))) {
        // A short form that spells the month (the C locale's "d MMM yyyy"):
        // numbers in the locale's order of day, month and year, or in the
        // C locale's own numeric order, month/day/year, as `date +%x` writes.
        const qsizetype d = format.indexOf(QLatin1Char('d')), m = format.indexOf(QLatin1Char('M')),
                        y = format.indexOf(QLatin1Char('y'));
        if (locale.language() == QLocale::C || d < 0 || m < 0 || y < 0)
            format = QStringLiteral("M/d/yyyy");
        else {
            // Sorting by position recovers the locale's order. "d MMM yyyy" has d at 0, M at 2 and
            // y at 6, which gives "d/M/yyyy" and, for 7 March 2025, "7-3-2025".
            QList<std::pair<qsizetype, QString>> parts{{d, QStringLiteral("d")}, {m, QStringLiteral("M")},
                                                        {y, QStringLiteral("yyyy")}};
            std::sort(parts.begin(), parts.end());
            format = parts[0].second + QLatin1Char('/') + parts[1].second + QLatin1Char('/') + parts[2].second;
        }
    } else if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QString text = locale.toString(date, format);
    // A slash would be taken as a folder separator when the name is joined to a path.
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    return QStringLiteral("AI_Marketing_Copy_") + text + QStringLiteral(".txt");
}

QString AffiliateViewModel::copyFolder() const
{
    const QString docs = Paths::documents();
    return docs.isEmpty() ? QString() : Paths::join(docs, QStringLiteral("Kestrelvault_Affiliate_Assets"));
}

void AffiliateViewModel::saveAICopy()
{
    const QString docs = Paths::documents();
    if (docs.isEmpty() || !QDir().mkpath(docs))
        return;
    const QString folder = copyFolder();
    QString error;
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("The folder \u201c%1\u201d couldn\u2019t be created.").arg(folder);
    } else {
        // The name carries the day but no time, so a second save on the same day goes to the same
        // file.
        const auto written = SafeFile::replaceWhole(Paths::join(folder, copyFileName(QDate::currentDate())),
                                                  m_aiGeneratedContent.toUtf8());
        if (!written)
            error = written.error();
    }
    // The error text doubles as the outcome: empty means saved, and only then does the sound
    // follow the alert.
    m_saveMessage = error.isEmpty() ? QStringLiteral("Saved to Documents/Kestrelvault_Affiliate_Assets/")
                                    : QStringLiteral("Error: ") + error;
    m_showSaveAlert = true;
    emit alertsChanged();
    if (error.isEmpty())
        emit confirmationSound();
}

void AffiliateViewModel::setShowSaveAlert(bool on)
{
    if (on == m_showSaveAlert)
        return;
    m_showSaveAlert = on;
    emit alertsChanged();
}

void AffiliateViewModel::exportBrandingKit(const QString& folder)
{
    const QString destination = Paths::fromUrlOrPath(folder);
    if (destination.isEmpty())
        return;
    const BrandKit::ExportOutcome outcome =
        BrandKit::exportKit(destination, BrandKit::masterLogoData(), BrandKit::brandLogo());
    // A failure is shown at once, without the delay, the sound or the opened folder, and
    // lastExportedKitFolder keeps its earlier value.
    if (!outcome.failure.isEmpty()) {
        m_brandingAlertMessage = outcome.message();
        m_showBrandingAlert = true;
        emit alertsChanged();
        return;
    }
    // With this object as the timer's context, the call is dropped if the portal is destroyed
    // during the delay. The outcome is captured by value because the local one is gone by then.
    QTimer::singleShot(brandCompletionDelayMs, this, [this, outcome] {
        m_lastExportedKitFolder = outcome.kitFolder;
        m_brandingAlertMessage = outcome.message();
        m_showBrandingAlert = true;
        emit alertsChanged();
        emit confirmationSound();
        if (openResults)
            Workspace::openFile(outcome.kitFolder);
    });
}

void AffiliateViewModel::copyLogoToClipboard()
{
    const QImage logo = BrandKit::brandLogo();
    // Without a logo the clipboard keeps what it holds and no sound confirms a copy.
    if (logo.isNull())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setImage(logo);
    emit confirmationSound();
}

void AffiliateViewModel::copyHex(const QString& hex)
{
    Workspace::setPasteboardText(hex);
    emit confirmationSound();
}

void AffiliateViewModel::setShowBrandingAlert(bool on)
{
    if (on == m_showBrandingAlert)
        return;
    m_showBrandingAlert = on;
    emit alertsChanged();
}

} // namespace kv
