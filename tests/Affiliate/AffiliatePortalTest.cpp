/*
 * Exercises the affiliate view model without any QML: screenshot listing and selection, opening
 * the marketing folder, saving copy, generating copy and exporting the branding kit. Each test
 * builds its own view model, drives it through its public methods and then reads the alert flags
 * and messages a view would show. Results that arrive later are awaited with a running event loop,
 * while the others are checked right after the call. Default locale, stored defaults, opener and
 * the marketing and copy folders are shared state outside the view model, so tests set them up
 * first and several clean up afterwards.
 */
#include "Affiliate/AffiliateViewModel.h"
#include "Affiliate/AffiliateAIService.h"
#include "Affiliate/SecretStore.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kv;

namespace {

// Creates the parent folders first, because opening a file for writing does not create them. An
// existing file is truncated, so the result is empty either way.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}

} // namespace

TEST(AffiliateGallery, ListsPngFilesByCodePointAndKeepsTheSelection)
{
    QTemporaryDir dir;
    for (const char* name : {"b.png", "A.png", "a.PNG", "notes.txt", "10.png", "2.png", ".hidden.png"})
        touch(dir.filePath(name));
    QDir().mkpath(dir.filePath("old"));
    touch(dir.filePath("old/inner.png"));
    QStringList names;
    for (const QString& p : AffiliateViewModel::listScreenshots(dir.path()))
        names << QFileInfo(p).fileName();
    // Code point order puts '.' (0x2E) before digits, digits before 'A' (0x41) and capitals before
    // small letters, so "10.png" precedes "2.png". The list also shows that the extension matches
    // in either case, hidden files count and subfolders are not entered.
    EXPECT_EQ(names, (QStringList{".hidden.png", "10.png", "2.png", "A.png", "a.PNG", "b.png"}));
    EXPECT_TRUE(AffiliateViewModel::listScreenshots(dir.filePath("missing")).isEmpty());

    const QString folder = AffiliateViewModel::marketingFolder();
    // The static folder may hold pictures from elsewhere, and any of them could become the first
    // selection.
    QDir(folder).removeRecursively();
    touch(folder + "/b.png");
    touch(folder + "/A.png");
    AffiliateViewModel vm;
    vm.refreshScreenshots();
    // With nothing selected yet, a refresh picks the first listed file.
    EXPECT_EQ(vm.selectedScreenshot(), folder + "/A.png");
    QFile::remove(folder + "/A.png");
    vm.refreshScreenshots();
    EXPECT_EQ(vm.screenshots(), QStringList{folder + "/b.png"});
    EXPECT_EQ(vm.selectedScreenshot(), folder + "/A.png") << "a vanished selection stays";
    QDir(folder).removeRecursively();
}

TEST(AffiliateGallery, TheEndOfARunClearsTheProgressAndShowsTheAlert)
{
    AffiliateViewModel vm;
    QStringList posted;
    QObject context;
    NotificationCenter::defaultCenter().addObserver(Notifications::triggerMarketingScreenshots, &context,
                                                    [&](const QVariant&) { posted << "trigger"; });
    vm.generateScreenshots();
    EXPECT_TRUE(vm.isGenerating());
    EXPECT_EQ(posted.size(), 1);
    vm.triggerScreenshots();
    EXPECT_EQ(posted.size(), 2);
    NotificationCenter::defaultCenter().post(Notifications::screenshotsCompleted);
    // Checked with no event loop in between, so the completion post must reach the view model
    // before post returns.
    EXPECT_FALSE(vm.isGenerating());
    EXPECT_TRUE(vm.showCompletionAlert());
    EXPECT_EQ(vm.completionMessage(), QString::fromUtf8("\u2705 Screenshots saved to Desktop/Kestrelvault_Marketing/"));
}

// Before the first run there is no folder to show: the button says so
// instead of doing nothing; once there, the folder is opened.
TEST(AffiliateGallery, OpenInTheFileManagerSaysWhenThereIsNoFolderYet)
{
    kvtest::TempHome home;
    // The script appends its first argument to a log beside itself, "$0.log", so the log's
    // existence shows whether it ran and its lines show with what.
    const QString opener = home.writeFile("opener", QByteArray("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$0.log\"\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(opener).constData(), 0700), 0);
    Workspace::useOpener(opener);
    AffiliateViewModel vm;
    const QString folder = AffiliateViewModel::marketingFolder();
    vm.openMarketingFolder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return vm.showFolderMissingAlert(); }, 10000));
    EXPECT_TRUE(vm.folderMissingMessage().contains(folder)) << vm.folderMissingMessage().toStdString();
    EXPECT_FALSE(QFile::exists(opener + ".log"));

    vm.setShowFolderMissingAlert(false);
    ASSERT_TRUE(QDir().mkpath(folder));
    vm.openMarketingFolder();
    QFile log(opener + ".log");
    // The opener runs as a separate process; waiting for a non-empty log avoids opening it before
    // the script has written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.size() > 0; }, 10000));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()), folder + "\n");
    EXPECT_FALSE(vm.showFolderMissingAlert());
    Workspace::useOpener({});
}

TEST(AffiliatePortal, PersonaChangesAreStoredAndUnknownValuesFallBack)
{
    AffiliateViewModel vm;
    UserDefaults::standard().remove("demoPersonaRaw");
    // With no stored value the getter answers the default persona, even though the view model was
    // built before the key was removed.
    EXPECT_EQ(vm.demoPersonaRaw(), "Logic Pro Creator");
    EXPECT_EQ(vm.personaLabels().first(), QString::fromUtf8("Logic Pro Creator \u2022 Mini PC Ryzen 7 \u2022 245GB \u2022 94% Full"));
    QSignalSpy changed(&vm, &AffiliateViewModel::demoPersonaRawChanged);
    vm.setDemoPersonaRaw("Student Gamer");
    EXPECT_EQ(UserDefaults::standard().string("demoPersonaRaw"), "Student Gamer");
    EXPECT_GE(changed.count(), 1);
}

TEST(AffiliatePortal, CopyIsSavedUnderTheDatedNameAndFailuresAreShown)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The locale's own order is kept, but slashes cannot stand in a file name: 9 December becomes
    // 12-9-2025 here and 09.12.2025 in German, both with a four-digit year.
    EXPECT_EQ(AffiliateViewModel::copyFileName(QDate(2025, 12, 9)), "AI_Marketing_Copy_12-9-2025.txt");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(AffiliateViewModel::copyFileName(QDate(2025, 12, 9)), "AI_Marketing_Copy_09.12.2025.txt");
    // The C locale's short form names the month; the file's date stays numeric.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(AffiliateViewModel::copyFileName(QDate(2025, 12, 9)), "AI_Marketing_Copy_12-9-2025.txt");

    AffiliateViewModel vm;
    vm.setProperty("aiGeneratedContent", QStringLiteral("Buy it \u2728"));
    QSignalSpy sound(&vm, &AffiliateViewModel::confirmationSound);
    vm.saveAICopy();
    EXPECT_TRUE(vm.showSaveAlert());
    EXPECT_EQ(vm.saveMessage(), "Saved to Documents/Kestrelvault_Affiliate_Assets/");
    EXPECT_EQ(sound.count(), 1);
    // The C locale set above is still the default, so this computes the same name the save used.
    QFile saved(vm.copyFolder() + "/" + AffiliateViewModel::copyFileName(QDate::currentDate()));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), QString::fromUtf8("Buy it \u2728"));

    // A link at the copy's name is replaced, never written through.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("notes.txt");
    touch(target);
    QFile::remove(saved.fileName());
    ASSERT_TRUE(QFile::link(target, saved.fileName()));
    vm.saveAICopy();
    EXPECT_FALSE(QFileInfo(saved.fileName()).isSymLink());
    // The target was created empty; any bytes here would mean the save had followed the link.
    EXPECT_EQ(QFileInfo(target).size(), 0);

    // The assets folder's place taken by a file: the error is shown, no sound.
    QDir(vm.copyFolder()).removeRecursively();
    touch(vm.copyFolder());
    vm.setShowSaveAlert(false);
    vm.saveAICopy();
    EXPECT_TRUE(vm.saveMessage().startsWith("Error: "));
    // Two saves succeeded before this one, so a count still at 2 means the failure played nothing.
    EXPECT_EQ(sound.count(), 2);
    QFile::remove(vm.copyFolder());
}

TEST(AffiliatePortal, TheCopywriterPanelNeverStaysBusy)
{
    kvtest::TempHome home;
    // Declared in order of dependence: locals are destroyed in reverse, so the view model goes
    // before the service and the service before its store.
    SecretStore store{SecretStore::Backend::File};
    AffiliateAIService ai(&store);
    HeaderRunState run;
    AffiliateViewModel vm({&run, &ai}, nullptr);
    ai.setProvider(AIProvider::Custom);
    // Refused before anything is sent, whatever networks this computer is on.
    ai.setEndpointURL("http://192.0.2 .1/v1/chat/completions");
    vm.generateAICopy();
    // No event loop has run since the call, so the refusal must clear the busy state before
    // generateAICopy returns.
    EXPECT_FALSE(vm.isGeneratingCopy());
    EXPECT_TRUE(vm.property("aiGeneratedContent").toString().startsWith("Error parsing response: The endpoint"));

    ai.setProvider(AIProvider::Hosted);
    // A short but non-zero delay leaves the busy state visible to the check right after the call,
    // yet ends it well within the timeout.
    ai.hostedDelayMs = 20;
    vm.setProperty("aiCompetitor", QString("Rival"));
    vm.generateAICopy();
    EXPECT_TRUE(vm.isGeneratingCopy());
    QTRY_VERIFY_WITH_TIMEOUT(!vm.isGeneratingCopy(), 5000);
    EXPECT_TRUE(vm.property("aiGeneratedContent").toString().contains("Your move, Rival."));
}

TEST(AffiliatePortal, BrandKitExportReportsAfterItsPause)
{
    QTemporaryDir dir;
    AffiliateViewModel vm;
    vm.openResults = false;
    vm.brandCompletionDelayMs = 0;
    vm.exportBrandingKit(QUrl::fromLocalFile(dir.path()).toString());
    // Even with a delay of 0 the alert is not raised inside the call; it needs the event loop that
    // the next line runs.
    EXPECT_FALSE(vm.showBrandingAlert());
    QTRY_VERIFY(vm.showBrandingAlert());
    EXPECT_TRUE(vm.brandingAlertMessage().endsWith("\nFiles: 5"));
    // The folder went in as a file URL and comes back as a plain local path with the kit's own
    // subfolder added.
    EXPECT_EQ(vm.lastExportedKitFolder(), dir.filePath("Kestrelvault_Branding_Kit"));
}
