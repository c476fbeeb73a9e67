#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace kv {

class AffiliateAIService;

// Whether a marketing run started from a portal's header is under way. The
// run closes the settings, and the portal with them, while it works; the
// flag outlives any one portal, so the header shows the run whenever the
// portal is open, until "ScreenshotsCompleted".
class HeaderRunState : public QObject {
    Q_OBJECT
public:
    static HeaderRunState& shared();
    // A flag of its own (tests); the window's portals share the one above.
    HeaderRunState();
    bool isGenerating() const { return m_on; }
    void setGenerating(bool on);

signals:
    void changed();

private:
    bool m_on = false;
};

// The affiliate portal's state and actions: the demo persona, the gallery of
// marketing screenshots, the AI copywriter panel and the brand kit.
class AffiliateViewModel : public QObject {
    Q_OBJECT
    // Persona
    Q_PROPERTY(QString demoPersonaRaw READ demoPersonaRaw WRITE setDemoPersonaRaw NOTIFY demoPersonaRawChanged)
    Q_PROPERTY(QStringList personaRawValues READ personaRawValues CONSTANT)
    Q_PROPERTY(QStringList personaLabels READ personaLabels CONSTANT)
    // Gallery
    Q_PROPERTY(QString marketingFolder READ marketingFolder CONSTANT)
    Q_PROPERTY(QStringList screenshots READ screenshots NOTIFY screenshotsChanged)
    Q_PROPERTY(QString selectedScreenshot READ selectedScreenshot WRITE setSelectedScreenshot NOTIFY selectedScreenshotChanged)
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY isGeneratingChanged)
    Q_PROPERTY(bool showCompletionAlert READ showCompletionAlert WRITE setShowCompletionAlert NOTIFY alertsChanged)
    Q_PROPERTY(QString completionMessage READ completionMessage NOTIFY alertsChanged)
    Q_PROPERTY(bool showFolderMissingAlert READ showFolderMissingAlert WRITE setShowFolderMissingAlert NOTIFY alertsChanged)
    Q_PROPERTY(QString folderMissingMessage READ folderMissingMessage NOTIFY alertsChanged)
    // AI copywriter panel
    Q_PROPERTY(QString aiAudience MEMBER m_aiAudience NOTIFY aiChanged)
    Q_PROPERTY(QString aiCompetitor MEMBER m_aiCompetitor NOTIFY aiChanged)
    Q_PROPERTY(QString aiAffiliateName MEMBER m_aiAffiliateName NOTIFY aiChanged)
    Q_PROPERTY(QString aiGeneratedContent MEMBER m_aiGeneratedContent NOTIFY aiChanged)
    Q_PROPERTY(bool isGeneratingCopy READ isGeneratingCopy NOTIFY aiChanged)
    // The last generation failed: the results hold its message.
    Q_PROPERTY(bool aiFailed READ aiFailed NOTIFY aiChanged)
    // True from "Custom..." until another preset is chosen, so the name
    // field stays while the user types.
    Q_PROPERTY(bool customCompetitor MEMBER m_customCompetitor NOTIFY aiChanged)
    Q_PROPERTY(QStringList competitorPresets READ competitorPresets CONSTANT)
    Q_PROPERTY(bool showSaveAlert READ showSaveAlert WRITE setShowSaveAlert NOTIFY alertsChanged)
    Q_PROPERTY(QString saveMessage READ saveMessage NOTIFY alertsChanged)
    // Brand kit
    Q_PROPERTY(bool showBrandingAlert READ showBrandingAlert WRITE setShowBrandingAlert NOTIFY alertsChanged)
    Q_PROPERTY(QString brandingAlertMessage READ brandingAlertMessage NOTIFY alertsChanged)
    Q_PROPERTY(QString lastExportedKitFolder READ lastExportedKitFolder NOTIFY alertsChanged)
    Q_PROPERTY(QString logoSource READ logoSource CONSTANT)
public:
    // The services the portal uses, none of them owned.
    struct Services {
        HeaderRunState* run = nullptr;
        AffiliateAIService* ai = nullptr;
        // The process-wide instances, as the settings window's portal uses them.
        static Services shared();
    };
    explicit AffiliateViewModel(QObject* parent = nullptr);
    AffiliateViewModel(const Services& services, QObject* parent);
    ~AffiliateViewModel() override;

    QString demoPersonaRaw() const;
    void setDemoPersonaRaw(const QString& raw);
    static QStringList personaRawValues();
    static QStringList personaLabels();

    static QString marketingFolder();
    QStringList screenshots() const { return m_screenshots; }
    QString selectedScreenshot() const { return m_selected; }
    void setSelectedScreenshot(const QString& path);
    bool isGenerating() const { return m_services.run->isGenerating(); }
    bool showCompletionAlert() const { return m_showCompletionAlert; }
    void setShowCompletionAlert(bool on);
    QString completionMessage() const { return m_completionMessage; }
    // "Open in <file manager>": the marketing folder in the file manager, or
    // an alert saying it is not there yet (before the first run).
    Q_INVOKABLE void openMarketingFolder();
    bool showFolderMissingAlert() const { return m_showFolderMissingAlert; }
    void setShowFolderMissingAlert(bool on);
    QString folderMissingMessage() const { return m_folderMissingMessage; }
    // The PNG files directly in `folder`, sorted by name as code points.
    static QStringList listScreenshots(const QString& folder);
    Q_INVOKABLE void refreshScreenshots();
    // The header's run: shows progress until the run ends.
    Q_INVOKABLE void generateScreenshots();
    // The empty gallery's button: starts a run without the header's progress.
    Q_INVOKABLE void triggerScreenshots();

    bool isGeneratingCopy() const { return m_copyRequest != 0; }
    bool aiFailed() const { return m_aiFailed; }
    static QStringList competitorPresets();
    Q_INVOKABLE void generateAICopy();
    Q_INVOKABLE void cancelAICopy();
    Q_INVOKABLE void copyAICopy();
    Q_INVOKABLE void saveAICopy();
    // "AI_Marketing_Copy_<date in the locale's short form, "/" as "-">.txt".
    static QString copyFileName(const QDate& date);
    bool showSaveAlert() const { return m_showSaveAlert; }
    void setShowSaveAlert(bool on);
    QString saveMessage() const { return m_saveMessage; }

    Q_INVOKABLE void exportBrandingKit(const QString& folder);
    Q_INVOKABLE void copyLogoToClipboard();
    Q_INVOKABLE void copyHex(const QString& hex);
    bool showBrandingAlert() const { return m_showBrandingAlert; }
    void setShowBrandingAlert(bool on);
    QString brandingAlertMessage() const { return m_brandingAlertMessage; }
    QString lastExportedKitFolder() const { return m_lastExportedKitFolder; }
    QString logoSource() const { return QStringLiteral("image://brand/BrandLogo"); }
    // The folder the "Copy Saved" alert opens.
    Q_INVOKABLE QString copyFolder() const;

    // The delay of the brand kit's completion (tests set it to 0).
    int brandCompletionDelayMs = 200;
    // Whether a finished export opens its folder (tests turn it off).
    bool openResults = true;

signals:
    void demoPersonaRawChanged();
    void screenshotsChanged();
    void selectedScreenshotChanged();
    void isGeneratingChanged();
    void alertsChanged();
    void aiChanged();
    // A generation ended, with copy or with its failure in the results.
    void aiCopyLanded();
    // The named system sound confirms a copy, a save or an export.
    void confirmationSound();

private:
    Services m_services;
    QStringList m_screenshots;
    QString m_selected;
    bool m_showCompletionAlert = false;
    QString m_completionMessage;
    bool m_showFolderMissingAlert = false;
    QString m_folderMissingMessage;

    QString m_aiAudience = QStringLiteral("Linux Users");
    QString m_aiCompetitor;
    QString m_aiAffiliateName;
    QString m_aiGeneratedContent;
    bool m_customCompetitor = false;
    quint64 m_copyRequest = 0;
    bool m_aiFailed = false;
    bool m_showSaveAlert = false;
    QString m_saveMessage;

    bool m_showBrandingAlert = false;
    QString m_brandingAlertMessage;
    QString m_lastExportedKitFolder;
};

} // namespace kv
