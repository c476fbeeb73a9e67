#include "Demo/DemoDataService.h"
#include "Hygiene/RavaVozuvService.h"
#include "ImportantItems/ImportantItemsViewModel.h"
#include "ImportantItems/FakeAuthenticator.h"
#include "ImportantItems/PreviewRules.h"
#include "ImportantItems/PreviewFixtures.h"
#include "ImportantItems/TextPreview.h"
#include "Platform/MountWatcher.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "support/Printers.h"
#include "support/TempHome.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using kv::ImportantItemsViewModel;
using kv::OwnerAuthenticator;
using kv::RavaVozuvCategory;
using kv::ScatteredFile;
using Outcome = OwnerAuthenticator::Outcome;

class FinderViewModelTest : public ::testing::Test {
protected:
    kvtest::TempHome home;
    // The screen's engine and mounts are the test's own: keyword lists,
    // results and scans start empty in each case.
    kv::RavaVozuvService svc;
    kv::MountWatcher mounts;
    std::shared_ptr<kvtest::FakeAuthenticator> auth = std::make_shared<kvtest::FakeAuthenticator>();
    QList<ImportantItemsViewModel::ScanRequest> scans;
    QList<kv::FinderDrive> drives = {{"System", "/", true, 1000}, {"Backup", "/media/u/Backup", false, 500}};

    void SetUp() override
    {
        kv::DemoDataService::shared().setDemoModeType("off");
    }

    std::unique_ptr<ImportantItemsViewModel> make(bool crypto = false, bool recordScans = true)
    {
        auto vm = std::make_unique<ImportantItemsViewModel>(ImportantItemsViewModel::Services{&svc, &mounts}, nullptr);
        vm->setAuthenticator(auth);
        vm->setDriveSource([this] { return drives; });
        vm->setDebounceInterval(60);
        if (recordScans)
            vm->setScanStarter([this](const ImportantItemsViewModel::ScanRequest& r) { scans << r; });
        vm->setCryptoModeEnabled(crypto);
        vm->appear();
        return vm;
    }
    static ScatteredFile result(const QString& name, const QSet<QString>& reasons)
    {
        ScatteredFile f;
        f.name = name;
        f.path = "/home/u/Documents/" + name;
        f.category = RavaVozuvCategory::important;
        f.matchedReasons = reasons;
        f.matchSnippets = {{"Passport", "my Passport number"}};
        return f;
    }
    void unlock(ImportantItemsViewModel& vm)
    {
        vm.vault()->authenticateUser();
        vm.vault()->submitPassword("secret");
        ASSERT_TRUE(QTest::qWaitFor([&] { return vm.vault()->hasCryptoConsent(); }, 20000));
    }
};

TEST_F(FinderViewModelTest, StartsWithTheKeywordsOfItsMode)
{
    svc.setCustomKeywords({"visa"});
    svc.setBlacklistedKeywords({"survey"});
    auto general = make(false);
    EXPECT_FALSE(general->isCryptoMode());
    EXPECT_FALSE(general->useDeepSearch());
    EXPECT_EQ(general->selectedKeywords().size(), 13);  // 13 built-in, one hidden, one of the user's
    EXPECT_TRUE(general->selectedKeywords().contains("visa"));
    EXPECT_FALSE(general->selectedKeywords().contains("survey"));
    EXPECT_EQ(general->drives()->selectedDrives(), QSet<QString>({"/"}));

    auto crypto = make(true);
    EXPECT_TRUE(crypto->isCryptoMode());
    EXPECT_TRUE(crypto->useDeepSearch());
    EXPECT_EQ(crypto->selectedKeywords().size(), 56);
    // Both open behind the vault, names masked.
    EXPECT_FALSE(crypto->vault()->hasCryptoConsent());
    EXPECT_TRUE(crypto->namesMasked());
    EXPECT_TRUE(scans.isEmpty());  // nothing is scanned until asked, with real data
}

TEST_F(FinderViewModelTest, DemoDataScansByItselfAndShowsTheResults)
{
    kv::DemoDataService::shared().setDemoModeType("silicon");
    auto vm = make(false, false);
    QTest::qWait(300);   // proves that nothing happens: demo data starts no real scan
    EXPECT_FALSE(svc.isScanning());  // half a second after it is shown
    ASSERT_TRUE(QTest::qWaitFor([&] { return vm->showResults(); }, 20000));
    EXPECT_GT(vm->results()->resultCount(), 0);
    kv::DemoDataService::shared().setDemoModeType("off");
}

TEST_F(FinderViewModelTest, TypingScansOnceAfterTheLastChange)
{
    auto vm = make();
    vm->setUserQuery("a");
    EXPECT_TRUE(vm->selectedKeywords().isEmpty());  // typing into an empty field unticks every keyword
    vm->setUserQuery("ab");
    vm->setUserQuery("abc");
    EXPECT_TRUE(vm->isDebouncing());
    EXPECT_TRUE(scans.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scans.isEmpty(); }, 20000));
    QTest::qWait(100);   // proves that nothing happens: the typing gives one scan, not three
    ASSERT_EQ(scans.size(), 1);
    EXPECT_FALSE(vm->isDebouncing());
    EXPECT_EQ(scans[0].keywords, QStringList({"abc"}));
    EXPECT_TRUE(scans[0].overrideDefaults);
    EXPECT_FALSE(scans[0].includeContent);

    // Emptying the field starts nothing.
    vm->setUserQuery("");
    QTest::qWait(120);   // proves that nothing happens: past the debounce, still no scan
    EXPECT_EQ(scans.size(), 1);
    EXPECT_FALSE(vm->isDebouncing());
}

TEST_F(FinderViewModelTest, ReturnScansAtOnceInPlaceOfTheDelayedScan)
{
    auto vm = make();
    vm->setUserQuery("tax");
    vm->toggleKeyword("tax");  // the typed text is also a ticked keyword now
    vm->submitSearch();
    ASSERT_EQ(scans.size(), 1);
    EXPECT_EQ(scans[0].keywords, QStringList({"tax"}));  // not handed over twice
    EXPECT_FALSE(vm->isDebouncing());
    QTest::qWait(120);   // proves that nothing happens: past the debounce, no second scan
    EXPECT_EQ(scans.size(), 1);

    // "Scan Now" leaves a pending scan in place.
    vm->toggleKeyword("w2");
    vm->startScan();
    EXPECT_EQ(scans.size(), 2);
    EXPECT_TRUE(vm->isDebouncing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return scans.size() == 3; }, 20000));
}

TEST_F(FinderViewModelTest, ScanArgumentsFollowCategoryDrivesAndDeepSearch)
{
    auto vm = make();
    vm->setUseDeepSearch(true);
    vm->setSmartCategory(kv::Finder::SmartCategory::developer);  // scans at once
    ASSERT_EQ(scans.size(), 1);
    EXPECT_EQ(scans[0].allowedExtensions, kv::Finder::developerExtensions());
    EXPECT_TRUE(scans[0].includeContent);
    EXPECT_FALSE(scans[0].overrideDefaults);
    // The startup disk is searched in the owner's home folder.
    EXPECT_EQ(scans[0].drives, QStringList({home.path()}));

    vm->toggleDeveloperExtension("json");
    ASSERT_EQ(scans.size(), 2);
    EXPECT_FALSE(scans[1].allowedExtensions->contains("json"));
    EXPECT_EQ(scans[1].allowedExtensions->size(), 15);
    // Choosing Developer again ticks every kind.
    vm->setSmartCategory(kv::Finder::SmartCategory::everything);
    vm->setSmartCategory(kv::Finder::SmartCategory::developer);
    EXPECT_EQ(scans.last().allowedExtensions->size(), 16);

    vm->setSmartCategory(kv::Finder::SmartCategory::custom);
    vm->setCustomExtension(".PDF");
    vm->drives()->toggleDrive("/media/u/Backup");
    vm->submitCustomExtension();
    EXPECT_EQ(scans.last().allowedExtensions, QStringList({"pdf"}));
    EXPECT_EQ(scans.last().drives, QStringList({home.path(), "/media/u/Backup"}));
    EXPECT_EQ(vm->savedExtensions(), QStringList({".PDF", "plist", "log", "bak"}));

    // With no drive ticked the engine's own scopes apply; discovery ticks the first again.
    vm->drives()->toggleDrive("/");
    vm->drives()->toggleDrive("/media/u/Backup");
    vm->startScan();
    EXPECT_EQ(scans.last().drives, std::nullopt);
    vm->drives()->discoverDrives();
    EXPECT_EQ(vm->drives()->selectedDrives(), QSet<QString>({"/"}));
}

TEST_F(FinderViewModelTest, RecentExtensionsAndDeveloperPack)
{
    auto vm = make();
    vm->setSmartCategory(kv::Finder::SmartCategory::custom);
    vm->addDeveloperPack();
    EXPECT_EQ(vm->customExtension(), "xml");
    EXPECT_EQ(kv::UserDefaults::standard().string("savedCustomExtensions"),
              "plist,log,bak,xml,json,html,css,js,swift,py,yml,env");
    const int before = int(scans.size());
    vm->pickRecentExtension("log");
    EXPECT_EQ(vm->customExtension(), "log");
    EXPECT_EQ(scans.size(), before);  // picking does not scan; submitting does
    vm->setCustomExtension("");
    vm->submitCustomExtension();
    EXPECT_EQ(scans.size(), before + 1);
    EXPECT_EQ(vm->savedExtensions().size(), 12);
}

TEST_F(FinderViewModelTest, VaultOpensOnlyForTheOwner)
{
    const struct {
        const char* what;
        QString reason;
        Outcome outcome;
        bool cancel;
        bool opens;
        bool promptAfter;
    } cases[] = {
        {"success", "", Outcome::success, false, true, false},
        {"wrong password", "", Outcome::failure, false, false, true},
        {"cancelled", "", Outcome::success, true, false, false},
        {"checker unavailable", "No PAM here.", Outcome::success, false, false, false},
        {"checker fails to answer", "", Outcome::unavailable, false, false, false},
    };
    for (const auto& c : cases) {
        auth->reason = c.reason;
        auth->outcome = c.outcome;
        auto vm = make(true);
        vm->vault()->authenticateUser();
        if (!c.reason.isEmpty()) {
            // No prompt; the vault stays shut and says why.
            EXPECT_FALSE(vm->vault()->isPasswordPromptShown()) << c.what;
            EXPECT_EQ(vm->vault()->authenticationUnavailableReason(), c.reason) << c.what;
        } else {
            ASSERT_TRUE(vm->vault()->isPasswordPromptShown()) << c.what;
            vm->vault()->submitPassword("hunter2");
            EXPECT_TRUE(vm->vault()->isAuthenticating()) << c.what;
            if (c.cancel)
                vm->vault()->cancelPasswordPrompt();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return auth->pending == 0; }, 20000)) << c.what;
        EXPECT_EQ(vm->vault()->hasCryptoConsent(), c.opens) << c.what;
        EXPECT_EQ(vm->vault()->isResultsMasked(), !c.opens) << c.what;
        EXPECT_EQ(vm->vault()->isPasswordPromptShown(), c.promptAfter) << c.what;
        EXPECT_FALSE(vm->vault()->isAuthenticating()) << c.what;
        if (c.outcome == Outcome::failure)
            EXPECT_FALSE(vm->vault()->authenticationError().isEmpty());
        if (c.outcome == Outcome::unavailable)
            EXPECT_FALSE(vm->vault()->authenticationUnavailableReason().isEmpty());
        // Nothing else of the screen moves.
        EXPECT_TRUE(vm->isCryptoMode()) << c.what;
        EXPECT_EQ(vm->selectedKeywords().size(), 56) << c.what;
    }
    EXPECT_EQ(auth->lastPassword, "hunter2");
}

TEST_F(FinderViewModelTest, EyeMasksAndRevealsOnlyWithConsent)
{
    auto vm = make(true);
    vm->vault()->requestCryptoReveal();
    EXPECT_TRUE(vm->namesMasked());
    unlock(*vm);
    EXPECT_FALSE(vm->namesMasked());
    vm->vault()->toggleMask();
    EXPECT_TRUE(vm->namesMasked());
    EXPECT_TRUE(vm->vault()->hasCryptoConsent());  // masking again keeps consent
    vm->vault()->toggleMask();
    EXPECT_FALSE(vm->namesMasked());
}

TEST_F(FinderViewModelTest, CryptoSwitchAndLogOut)
{
    auto vm = make(false);
    unlock(*vm);
    vm->toggleCryptoMode();
    EXPECT_TRUE(vm->isCryptoMode());
    EXPECT_TRUE(vm->useDeepSearch());
    EXPECT_EQ(vm->selectedKeywords().size(), 56);
    EXPECT_TRUE(vm->isDebouncing());
    EXPECT_FALSE(vm->namesMasked());  // consent given earlier unmasked the names

    svc.setFoundFiles({{RavaVozuvCategory::important, {result("seed.txt", {"Seed phrase"})}}});
    vm->selectFile(vm->results()->filteredResults().first().id.toString(QUuid::WithoutBraces));
    vm->setPreviewUrl("file:///x");
    vm->toggleCryptoMode();  // leaving locks the vault again and clears the results
    EXPECT_FALSE(vm->isCryptoMode());
    EXPECT_FALSE(vm->vault()->hasCryptoConsent());
    EXPECT_FALSE(vm->useDeepSearch());
    EXPECT_FALSE(vm->isDebouncing());
    EXPECT_EQ(vm->selectedKeywords().size(), 13);
    EXPECT_FALSE(vm->selectedFile());
    EXPECT_TRUE(vm->previewUrl().isEmpty());
    EXPECT_EQ(vm->results()->resultCount(), 0);
    QTest::qWait(120);   // proves that nothing happens: past the debounce, no scan
    EXPECT_TRUE(scans.isEmpty());

    QSignalSpy dismissed(vm.get(), &ImportantItemsViewModel::dismissRequested);
    vm->toggleKeyword("passport");
    vm->logOut();
    EXPECT_EQ(dismissed.size(), 1);
    EXPECT_FALSE(vm->isDebouncing());
    QTest::qWait(120);   // proves that nothing happens: past the debounce, no scan
    EXPECT_TRUE(scans.isEmpty());
}

TEST_F(FinderViewModelTest, LeavingCryptoModeStopsItsRunningScan)
{
    // A crypto scan still running when the user leaves would otherwise finish
    // behind the vault and turn the general finder's start screen into its
    // (filtered-out) results.
    auto vm = make(true, false);
    vm->startScan();
    ASSERT_TRUE(svc.isScanning());
    vm->toggleCryptoMode();
    EXPECT_FALSE(vm->isCryptoMode());
    EXPECT_FALSE(svc.isScanning());
    EXPECT_FALSE(svc.hasCompletedScan());
    EXPECT_FALSE(svc.hasResults());
    EXPECT_FALSE(vm->showResults());

    // The general finder then scans afresh and shows only its own outcome.
    vm->startScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return svc.hasCompletedScan(); }, 20000));
    EXPECT_TRUE(vm->showResults());
}

TEST_F(FinderViewModelTest, RowsAreGroupedMaskedAndFollowTheSelection)
{
    auto vm = make(true);
    QList<ScatteredFile> found;
    for (int i = 0; i < 11; ++i)
        found << result(QString("Bitcoin wallet %1.pdf").arg(i), {"Bitcoin", "Passport"});
    found << result("ledger.csv", {"Ledger"});
    svc.setFoundFiles({{RavaVozuvCategory::important, found}});
    EXPECT_EQ(vm->results()->resultCount(), 12);

    kv::FinderResultsModel* model = vm->results()->model();
    const auto row = [&](int i) { return model->row(i); };
    ASSERT_EQ(model->rowCount(), 3);  // closed group, "Individual Items", one file
    EXPECT_EQ(row(0).kind, kv::FinderResultRow::Kind::group);
    EXPECT_EQ(row(0).groupCount, 11);
    EXPECT_EQ(row(1).kind, kv::FinderResultRow::Kind::individualHeader);
    EXPECT_EQ(row(2).name, "led***.csv");
    vm->results()->toggleGroup("Bitcoin");
    ASSERT_EQ(model->rowCount(), 14);
    const kv::FinderResultRow masked = row(1);
    EXPECT_EQ(masked.name, "Bit*****.pdf");
    EXPECT_TRUE(masked.snippet.isEmpty());  // the snippet would give the name away
    EXPECT_TRUE(masked.indented);

    // Revealing keeps every row in place and repaints them, so a view asks
    // again and gets the real names.
    QSignalSpy repainted(model, &QAbstractItemModel::dataChanged);
    unlock(*vm);
    ASSERT_FALSE(repainted.isEmpty());
    EXPECT_LE(repainted.last().at(0).value<QModelIndex>().row(), 1);
    EXPECT_GE(repainted.last().at(1).value<QModelIndex>().row(), 1);
    EXPECT_EQ(model->data(model->index(1), kv::FinderResultsModel::NameRole).toString(), "Bitcoin wallet 0.pdf");
    EXPECT_FALSE(row(1).snippet.isEmpty());

    QSignalSpy moved(model, &QAbstractItemModel::rowsInserted);
    vm->selectFile(row(13).fileId);
    EXPECT_TRUE(row(13).isSelected);
    EXPECT_EQ(moved.size(), 0);  // a selection only repaints rows
    // Unticking the keyword that lists the selected file drops the selection.
    vm->toggleKeyword("Ledger");
    EXPECT_FALSE(vm->selectedFile());

    // The scripted preview opens the first filtered result.
    kv::NotificationCenter::defaultCenter().post(kv::Notifications::triggerPreviewMatch);
    ASSERT_TRUE(vm->selectedFile());
    EXPECT_EQ(vm->previewUrl(), QUrl::fromLocalFile(row(1).path).toString());
}

// The scripted preview opens the filter's first entry, also where the
// grouping by keyword lists it further down.
TEST_F(FinderViewModelTest, TheScriptedPreviewOpensTheFirstFilteredResult)
{
    auto vm = make();
    const QStringList keywords = vm->selectedKeywordList();
    ASSERT_GE(keywords.size(), 2);
    // Found in this order, but listed by their keywords' order.
    svc.setFoundFiles({{RavaVozuvCategory::important,
                        {result("found first.pdf", {keywords[1]}), result("listed first.pdf", {keywords[0]})}}});
    kv::FinderResultsModel* model = vm->results()->model();
    ASSERT_EQ(model->rowCount(), 2);
    ASSERT_EQ(model->row(0).name, "listed first.pdf");
    ASSERT_EQ(vm->results()->filteredResults().first().name, "found first.pdf");

    kv::NotificationCenter::defaultCenter().post(kv::Notifications::triggerPreviewMatch);
    ASSERT_TRUE(vm->selectedFile());
    EXPECT_EQ(vm->selectedFile()->name, "found first.pdf");
    EXPECT_EQ(vm->previewUrl(), QUrl::fromLocalFile(model->row(1).path).toString());
    EXPECT_TRUE(model->row(1).isSelected);
}

// A name holding a line break is shown on one line, the break as "⏎", in
// the result rows and in the preview's name and folder lines.
TEST_F(FinderViewModelTest, NamesWithALineBreakStayOnOneLine)
{
    auto vm = make();
    svc.setFoundFiles({{RavaVozuvCategory::important, {result("tax\nreturn.pdf", {"tax return"})}}});
    ASSERT_EQ(vm->results()->model()->rowCount(), 1);
    EXPECT_EQ(vm->results()->model()->row(0).name, QString::fromUtf8("tax⏎return.pdf"));

    const kv::PreviewRulesQml rules;
    const QString url = QUrl::fromLocalFile("/home/u/Old\rscans/tax\nreturn.pdf").toString();
    EXPECT_EQ(rules.fileName(url), QString::fromUtf8("tax⏎return.pdf"));
    EXPECT_EQ(rules.containingFolder(url), QString::fromUtf8("/home/u/Old⏎scans"));
}

// A folder found by its name was never measured: its row shows no size
// rather than "Zero bytes"; a file shows its own.
TEST_F(FinderViewModelTest, AFolderRowShowsNoSize)
{
    auto vm = make();
    ScatteredFile folder = result("Tax Returns", {"tax return"});
    folder.isFolder = true;
    ScatteredFile file = result("tax return.pdf", {"tax return"});
    file.size = 1'500'000;
    svc.setFoundFiles({{RavaVozuvCategory::important, {folder, file}}});
    kv::FinderResultsModel* model = vm->results()->model();
    QMap<QString, QString> sizes;
    for (int r = 0; r < model->rowCount(); ++r)
        if (const QString name = model->data(model->index(r), kv::FinderResultsModel::NameRole).toString(); !name.isEmpty())
            sizes.insert(name, model->data(model->index(r), kv::FinderResultsModel::SizeTextRole).toString());
    EXPECT_EQ(sizes, (QMap<QString, QString>{{"Tax Returns", ""}, {"tax return.pdf", "1.5 MB"}}));
}

// A found file whose name is not UTF-8 ("caf\xe9 menu.txt") is listed and
// previewed by its own bytes: the row's and the preview's URLs lead the
// preview's reader back to that very name.
TEST_F(FinderViewModelTest, ANameThatIsNotUtf8IsPreviewedByItsBytes)
{
    auto vm = make();
    ScatteredFile f = result(kv::Paths::fromNative("caf\xe9 menu.txt"), {"Passport"});
    const QString folder = home.mkdir("Documents");
    f.path = kv::Paths::fromNative(kv::Paths::toNative(folder) + "/caf\xe9 menu.txt");
    const int fd = ::open(kv::Paths::toNative(f.path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "my Passport number\n", 19), 19);
    ::close(fd);
    svc.setFoundFiles({{RavaVozuvCategory::important, {f}}});
    kv::FinderResultsModel* model = vm->results()->model();
    ASSERT_EQ(model->rowCount(), 1);
    const QString rowUrl = model->data(model->index(0), kv::FinderResultsModel::UrlRole).toString();
    kv::NotificationCenter::defaultCenter().post(kv::Notifications::triggerPreviewMatch);
    for (const QString& url : {rowUrl, vm->previewUrl()}) {
        EXPECT_EQ(kv::Paths::toNative(kv::PreviewRules::localPath(url)), kv::Paths::toNative(f.path)) << url.toStdString();
        const kv::TextPreview::Result read = kv::TextPreview::load(kv::PreviewRules::localPath(url));
        EXPECT_EQ(read.content, "my Passport number\n") << read.errorMsg.toStdString();
    }
}

TEST_F(FinderViewModelTest, KeywordManagerAddsHidesAndDeletes)
{
    auto vm = make();
    vm->keywordManager()->setNewKeyword("  visa \n");
    vm->keywordManager()->addKeyword();
    EXPECT_EQ(svc.customKeywords(), QStringList({"visa"}));
    EXPECT_TRUE(vm->keywordManager()->newKeyword().isEmpty());
    EXPECT_FALSE(vm->selectedKeywords().contains("visa"));  // new keywords are not ticked

    // Deleting a built-in keyword hides it; its exact name shows it again.
    vm->keywordManager()->setKeywordToDelete("survey");
    vm->keywordManager()->deleteKeyword("survey");
    EXPECT_TRUE(svc.blacklistedKeywords().contains("survey"));
    EXPECT_FALSE(vm->allKeywords().contains("survey"));
    EXPECT_FALSE(vm->selectedKeywords().contains("survey"));
    EXPECT_TRUE(vm->keywordManager()->keywordToDelete().isEmpty());
    vm->keywordManager()->setNewKeyword("Survey");  // another case is not the hidden keyword
    vm->keywordManager()->addKeyword();
    EXPECT_TRUE(svc.blacklistedKeywords().contains("survey"));
    vm->keywordManager()->setNewKeyword("survey");
    vm->keywordManager()->addKeyword();
    EXPECT_FALSE(svc.blacklistedKeywords().contains("survey"));

    // A custom copy of a built-in keyword carries the mark and goes first.
    svc.setCustomKeywords({"visa", "passport", "visa"});
    const QList<kv::KeywordListModel::Row>& shown = vm->keywordManager()->keywordList()->rows();
    EXPECT_EQ(shown.size(), 16);
    EXPECT_EQ(shown.last().mark, "");
    EXPECT_EQ(shown[14].mark, "Built-in");
    vm->keywordManager()->deleteKeyword("visa");
    EXPECT_EQ(svc.customKeywords(), QStringList({"passport"}));
    vm->keywordManager()->deleteKeyword("passport");
    EXPECT_TRUE(svc.customKeywords().isEmpty());
    EXPECT_FALSE(svc.blacklistedKeywords().contains("passport"));

    vm->keywordManager()->setNewKeywordType(1);
    EXPECT_EQ(vm->keywordManager()->keywordList()->rows().first().mark, "Locked");
    vm->keywordManager()->setNewKeyword("Monero");
    vm->keywordManager()->addKeyword();
    EXPECT_EQ(svc.customCryptoKeywords(), QStringList({"Monero"}));
}

// Adding and deleting keywords moves only the rows that came or went, so
// the list keeps its scroll place; switching the kind shows the other list.
TEST_F(FinderViewModelTest, KeywordListMovesOnlyTheRowsThatChange)
{
    svc.setCustomCryptoKeywords({"cold storage"});
    auto vm = make();
    kv::ImportantItemsKeywords* km = vm->keywordManager();
    kv::KeywordListModel* list = km->keywordList();
    km->setNewKeywordType(1);
    ASSERT_EQ(list->rowCount(), 57);
    QSignalSpy resets(list, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(list, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(list, &QAbstractItemModel::rowsRemoved);
    const QPersistentModelIndex first = list->index(0);
    const QPersistentModelIndex rarible = list->index(55);

    km->setNewKeyword("Monero");
    km->addKeyword();
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 57);
    EXPECT_EQ(list->rows().last().keyword, "Monero");

    const QString middle = list->rows()[20].keyword;
    km->deleteKeyword(middle);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 20);
    EXPECT_EQ(removed[0][2].toInt(), 20);
    km->setNewKeyword(middle);  // shown again, in its place
    km->addKeyword();
    ASSERT_EQ(inserted.size(), 2);
    EXPECT_EQ(inserted[1][1].toInt(), 20);
    km->deleteKeyword("cold storage");
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(list->rows().size(), 57);
    EXPECT_EQ(first.row(), 0);
    EXPECT_EQ(rarible.row(), 55);
    EXPECT_EQ(rarible.data(kv::KeywordListModel::KeywordRole).toString(), "Rarible");

    km->setNewKeywordType(0);
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(list->rows().first().mark, "Built-in");
}

// Whatever the change, the list ends equal to the new one and every row that
// both share in order is kept, never removed and put back.
TEST(KeywordListModelTest, KeepsTheRowsBothListsShare)
{
    using Row = kv::KeywordListModel::Row;
    auto rows = [](const QString& letters) {
        QList<Row> out;
        for (const QChar c : letters)
            out << Row{QString(c), c.isUpper() ? QStringLiteral("Built-in") : QString()};
        return out;
    };
    struct Case {
        QString from, to;
        int removedRows, insertedRows;
    };
    const Case cases[] = {
        {"ABCD", "ABCDe", 0, 1},     // added at the end
        {"ABCD", "ABD", 1, 0},       // one deleted
        {"ABaCa", "ABC", 2, 0},      // every copy of a keyword deleted
        {"ABC", "AXBC", 0, 1},       // a hidden built-in shown again
        {"AbCDb", "ACD", 2, 0},      // a built-in and its custom copy hidden
        {"ABC", "CBA", 2, 2},        // reordered: one row stays
        {"", "AB", 0, 2},
        {"AB", "", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.from + " -> " + c.to).toStdString());
        kv::KeywordListModel model;
        model.replace(rows(c.from));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.update(rows(c.to));
        EXPECT_EQ(model.rows(), rows(c.to));
        EXPECT_EQ(resets.size(), 0);
        EXPECT_EQ(removed.size(), c.removedRows);
        EXPECT_EQ(inserted.size(), c.insertedRows);
    }
}

// A new user's first searches on a small home: a passport scan, a tax return
// and a wallet backup are found, the wallet masked in crypto mode until the
// owner's password is given.
TEST_F(FinderViewModelTest, FindsTheUsersDocumentsInAHome)
{
    kvtest::writePdf(home.mkdir("Documents") + "/passport_scan.pdf", {{"PASSPORT", "United States of America"}});
    kvtest::writeDocx(home.path() + "/Documents/Tax Return 2023.docx", {"Form 1040", "Refund"});
    home.writeFile("Desktop/wallet backup.txt", QByteArray("seed phrase: abandon ability able about"));
    home.writeFile("Documents/shopping.txt", QByteArray("milk and bread"));

    auto vm = make(false, false);
    vm->startScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return vm->showResults(); }, 20000));
    QStringList names;
    for (const ScatteredFile& f : vm->results()->filteredResults())
        names << f.name;
    names.sort();
    EXPECT_EQ(names, QStringList({"Tax Return 2023.docx", "passport_scan.pdf"}));

    vm->setDebounceInterval(1);
    vm->newScan();
    vm->toggleCryptoMode();
    ASSERT_TRUE(QTest::qWaitFor([&] { return vm->showResults() && vm->results()->resultCount() > 0; }, 20000));
    ASSERT_EQ(vm->results()->resultCount(), 1);
    EXPECT_EQ(vm->results()->model()->row(0).name, "wal*****.txt");
    unlock(*vm);
    EXPECT_EQ(vm->results()->model()->row(0).name, "wallet backup.txt");
}

// A photo's detail pane gives its dates whatever its kind: a phone's HEIC
// photo, one its reader cannot open, a JPEG and a document alike.
TEST_F(FinderViewModelTest, SelectedFileCarriesItsDatesForEveryKind)
{
    const QStringList names = {"passport photo.heic", "passport scan.jpg", "passport copy.txt"};
    for (const QString& name : names)
        home.writeFile("Pictures/" + name, QByteArray("not a picture"));
    auto vm = make(false, false);
    vm->setUserQuery("passport");
    vm->submitSearch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return vm->showResults() && !vm->isScanning(); }, 20000));
    ASSERT_EQ(vm->results()->resultCount(), names.size());
    for (const ScatteredFile& f : vm->results()->filteredResults()) {
        SCOPED_TRACE(f.name.toStdString());
        vm->selectFile(f.id.toString(QUuid::WithoutBraces));
        const QVariantMap shown = vm->property("selectedFile").toMap();
        EXPECT_TRUE(shown.value("modificationDate").toDateTime().isValid());
        EXPECT_TRUE(shown.value("creationDate").toDateTime().isValid());
    }
}

// The application's own debug log names what it found ("passport", "tax
// return"), yet it is no document of the user's: the finder leaves it out.
TEST_F(FinderViewModelTest, LeavesTheApplicationsOwnLogOut)
{
    home.writeFile("Desktop/Kestrelvault_Debug_Log.txt",
                   QByteArray("[1:00:00 PM] RavaVozuvService: Added item 'passport.pdf' keyword='passport'\n"));
    home.writeFile("Desktop/trip notes.txt", QByteArray("renew the passport before May\n"));

    auto vm = make(false, false);
    vm->setUseDeepSearch(true);
    vm->startScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return vm->showResults(); }, 20000));
    QStringList names;
    for (const ScatteredFile& f : vm->results()->filteredResults())
        names << f.name;
    EXPECT_EQ(names, QStringList{"trip notes.txt"});
}

} // namespace
