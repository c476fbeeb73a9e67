#include "Linking/LinkRegistryViewModel.h"
#include "Linking/LinkService.h"
#include "Linking/MoveAndLinkSheetModel.h"
#include "Services/SessionStatsService.h"
#include "LinkTestSupport.h"
#include "Platform/UserDefaults.h"
#include "support/HeldCall.h"
#include "support/LoopDrive.h"
#include "support/PostSpy.h"
#include "support/TempHome.h"
#include "Files/FaultHook.h"
#include "Format/TextOrder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using namespace linktest;

namespace {

bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A home with links as a move leaves them: the copy in "Drive", a link at
// the old path, and the registry file.
class LinkedHome {
public:
    kvtest::TempHome home;

    kv::LinkedFile link(const QString& name, qint64 size = 10, double date = 700000000.0)
    {
        const QString copy = home.writeFile("Drive/" + name, QByteArray(static_cast<int>(size), 'c'));
        const QString original = home.path() + "/Items/" + name;
        QDir().mkpath(QFileInfo(original).absolutePath());
        QFile::link(copy, original);
        auto r = row(name, original, copy, size, date);
        rows << r;
        return r;
    }
    kv::LinkedFile offline(const QString& name)
    {
        auto r = row(name, home.path() + "/Items/" + name, home.path() + "/Unplugged/" + name, 10);
        rows << r;
        return r;
    }
    void save() { home.writeFile(".local/share/Kestrelvault/link_registry.json", kv::encodeRegistry(rows)); }
    QList<kv::LinkedFile> rows;
};

QString idOf(const kv::LinkedFile& f) { return f.id.toString(QUuid::WithoutBraces).toUpper(); }

class RegistryScreen : public ::testing::Test {
protected:
    LinkedHome fx;
    std::unique_ptr<kv::LinkService> service;
    std::unique_ptr<kv::LinkRegistryViewModel> vm;
    void open()
    {
        fx.save();
        service = std::make_unique<kv::LinkService>();
        vm = std::make_unique<kv::LinkRegistryViewModel>();
        vm->setLinkService(service.get());
    }
    bool idle() { return waitUntil([this] { return !vm->isRestoring(); }); }
    // A folder of three 1 MB files on the drive, linked from Items/album;
    // returns the link's path.
    QString albumOnTheDrive()
    {
        for (const char* side : {"a", "b", "c"})
            fx.home.writeFile(QStringLiteral("Drive/album/side-%1.wav").arg(side), QByteArray(1'000'000, *side));
        const QString original = fx.home.path() + "/Items/album";
        QDir().mkpath(fx.home.path() + "/Items");
        QFile::link(fx.home.path() + "/Drive/album", original);
        return original;
    }
};

TEST_F(RegistryScreen, EmptyRegistryShowsNoPillAndZeroCounts)
{
    open();
    EXPECT_FALSE(vm->hasLinks());
    EXPECT_EQ(vm->healthyCount(), 0);
    EXPECT_EQ(vm->brokenCount(), 0);
    EXPECT_EQ(vm->statusPill(), "");
    EXPECT_FALSE(vm->showErrorAlert());
    EXPECT_EQ(vm->errorMessage(), "An unknown error occurred.");
}

TEST_F(RegistryScreen, SummaryFollowsTheDrivesAtEachRefresh)
{
    fx.link("a.mov");
    fx.link("b.mov");
    const auto gone = fx.link("c.mov");
    QFile::rename(gone.destinationPath, gone.destinationPath + ".away");
    open();
    EXPECT_EQ(vm->healthyCount(), 2);
    EXPECT_EQ(vm->brokenCount(), 1);
    EXPECT_EQ(vm->statusPill(), "broken");
    EXPECT_EQ(vm->sortedFiles().first().fileName, "c.mov") << "the broken link leads the status order";

    QFile::rename(gone.destinationPath + ".away", gone.destinationPath);
    vm->refresh();
    EXPECT_EQ(vm->healthyCount(), 3);
    EXPECT_EQ(vm->statusPill(), "good");
}

TEST_F(RegistryScreen, EachRowsSymbolFollowsItsMediaType)
{
    fx.link("song.mp3");
    fx.link("clip.mov");
    fx.link("photo.jpg");
    fx.link("notes.txt");
    fx.rows.last().mediaType = "Folder";   // an evacuated folder
    fx.link("report.pdf");
    // A folder linked as it is keeps the media type its name gives.
    const QString album = fx.home.mkdir("Drive/Album.v2");
    fx.home.writeFile("Drive/Album.v2/track.flac", 10);
    QDir().mkpath(fx.home.path() + "/Items");
    QFile::link(album, fx.home.path() + "/Items/Album.v2");
    fx.rows << row("Album.v2", fx.home.path() + "/Items/Album.v2", album);
    ASSERT_EQ(fx.rows.last().mediaType, "Other");
    open();
    QMap<QString, QPair<QString, QString>> looks;
    kv::LinkRowsModel* rows = vm->rows();
    for (int i = 0; i < rows->rowCount(); ++i) {
        const QModelIndex at = rows->index(i);
        looks[at.data(kv::LinkRowsModel::FileNameRole).toString()] = {at.data(kv::LinkRowsModel::IconNameRole).toString(),
                                                                     at.data(kv::LinkRowsModel::IconColorRole).toString()};
    }
    const QMap<QString, QPair<QString, QString>> expected = {
        {"song.mp3", {"music.note", "green"}}, {"clip.mov", {"film", "purple"}}, {"photo.jpg", {"photo", "pink"}},
        {"notes.txt", {"folder", "gray"}},     {"report.pdf", {"doc", "gray"}}, {"Album.v2", {"folder", "gray"}},
    };
    EXPECT_EQ(looks, expected);
}

// A linked folder whose drive is unplugged is still drawn as a folder: the
// kind kept at link time decides, not the copy that cannot be seen now. A
// row from before the kind was kept goes by the copy, as it must.
TEST_F(RegistryScreen, ALinkedFolderKeepsItsSymbolWhileItsDriveIsAway)
{
    fx.offline("Album");
    fx.rows.last().isDirectory = true;
    fx.offline("Stems");   // an old row: the kind was not recorded
    const QString present = fx.home.mkdir("Drive/Takes");
    QDir().mkpath(fx.home.path() + "/Items");
    QFile::link(present, fx.home.path() + "/Items/Takes");
    fx.rows << row("Takes", fx.home.path() + "/Items/Takes", present);
    open();
    QMap<QString, QString> icons;
    kv::LinkRowsModel* rows = vm->rows();
    for (int i = 0; i < rows->rowCount(); ++i) {
        const QModelIndex at = rows->index(i);
        icons[at.data(kv::LinkRowsModel::FileNameRole).toString()] = at.data(kv::LinkRowsModel::IconNameRole).toString();
    }
    EXPECT_EQ(icons.value("Album"), "folder");
    EXPECT_EQ(icons.value("Takes"), "folder");
    EXPECT_EQ(icons.value("Stems"), "doc");
}

TEST_F(RegistryScreen, SelectAllTakesTheMatchingRowsAndTheBatchTakesEverySelectedRow)
{
    const auto a = fx.link("photos-a.jpg");
    fx.link("song.mp3");
    const auto c = fx.link("photos-c.jpg");
    open();
    // The batch button asks even with nothing selected; restoring nothing does nothing.
    vm->requestBatchRestore();
    EXPECT_TRUE(vm->showBatchRestoreConfirm());
    vm->confirmBatchRestore();
    EXPECT_FALSE(vm->isRestoring());
    EXPECT_FALSE(vm->showErrorAlert());
    EXPECT_EQ(service->linkedFiles().size(), 3);
    vm->toggleSelection(idOf(a));
    vm->setSearchText("nothing matches");
    EXPECT_EQ(vm->visibleCount(), 0);
    EXPECT_TRUE(vm->hasLinks()) << "a search that finds nothing is no empty registry";
    vm->selectAll();
    EXPECT_EQ(vm->selectedCount(), 1);
    vm->setSearchText("photos-c");
    vm->selectAll();
    EXPECT_EQ(vm->selectedCount(), 2);
    vm->setSearchText("song");
    EXPECT_EQ(vm->batchList(), (QList<kv::LinkedFile>{a, c})) << "hidden selected rows are restored too";

    vm->confirmBatchRestore();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(vm->showErrorAlert());
    EXPECT_EQ(vm->selectedCount(), 0);
    EXPECT_EQ(service->linkedFiles().size(), 1);
    EXPECT_FALSE(QFileInfo(a.originalPath).isSymLink());
    EXPECT_EQ(readAll(a.originalPath), QByteArray(10, 'c'));
}

// A selected row restored on its own (Delete, its button, its menu) leaves
// the selection: the batch button's count drops and it restores nothing twice.
TEST_F(RegistryScreen, ARowRestoredAloneLeavesTheSelection)
{
    const auto a = fx.link("one.mov");
    const auto b = fx.link("two.mov");
    open();
    vm->toggleSelection(idOf(a));
    vm->toggleSelection(idOf(b));
    ASSERT_EQ(vm->selectedCount(), 2);
    QSignalSpy selection(vm.get(), &kv::LinkRegistryViewModel::selectionChanged);
    vm->requestRestore(idOf(a));
    vm->confirmRestore();
    ASSERT_TRUE(idle());
    ASSERT_TRUE(waitUntil([&] { return service->linkedFiles().size() == 1; }));
    EXPECT_EQ(vm->selectedCount(), 1);
    EXPECT_GE(selection.count(), 1);
    EXPECT_EQ(vm->batchList(), QList<kv::LinkedFile>{b});
}

TEST_F(RegistryScreen, TheRestoreBarMovesWhileOneBigItemIsCopiedHome)
{
    // A folder of three files; the copy pauses after the first, so that the
    // bytes of the second reach the screen before the item is back.
    const QString original = albumOnTheDrive();
    const QString copy = fx.home.path() + "/Drive/album";
    const kv::LinkedFile album = row("album", original, copy, 3'000'000);
    fx.rows << album;
    open();
    std::atomic<bool> paused = false;
    kv::FaultHook::install([&paused](const QString& point, const QString&) {
        if (point == "copy.file" && !paused.exchange(true))
            QThread::msleep(300);   // a slow disk: the copy's reports come at most every 100 ms
    });
    double midway = 0;
    QObject::connect(vm.get(), &kv::LinkRegistryViewModel::restoreStateChanged, vm.get(), [&] {
        if (vm->isRestoring() && vm->restoreProgress() > 0 && vm->restoreProgress() < 1)
            midway = vm->restoreProgress();
    });
    vm->restoreFile(album);
    ASSERT_TRUE(idle());
    kv::FaultHook::install({});
    EXPECT_FALSE(vm->showErrorAlert()) << vm->errorMessage().toStdString();
    EXPECT_GT(midway, 0.5) << "the bar stood still while the item was copied";
    EXPECT_FALSE(QFileInfo(original).isSymLink());
}

// The row's size is the folder's size when it was linked; a folder that grew
// on the drive since is measured again, so the bar and the "… of …" line
// follow what is copied home rather than standing full at once.
TEST_F(RegistryScreen, ARestoreMeasuresAFolderThatGrewSinceItWasLinked)
{
    const QString original = albumOnTheDrive();
    const QString copy = fx.home.path() + "/Drive/album";
    const kv::LinkedFile album = row("album", original, copy, 5'000);   // linked at 5 KB
    fx.rows << album;
    open();
    // The copy waits after its first file, so what stands then can be read.
    auto gate = std::make_shared<std::atomic<bool>>(false);
    kv::FaultHook::install([gate](const QString& point, const QString&) {
        if (point == "copy.file" && !gate->exchange(true))
            QThread::msleep(300);   // a slow disk: the copy's reports come at most every 100 ms
    });
    qint64 total = 0, overTotal = 0;
    double fullTooSoon = 0;
    kv::LinkService& links = *service;
    QObject::connect(&links, &kv::LinkService::progressChanged, vm.get(), [&] {
        if (!links.isBusy() || links.progressTotal() <= 0)
            return;
        total = links.progressTotal();
        overTotal = std::max(overTotal, links.progressBytes() - links.progressTotal());
    });
    QObject::connect(vm.get(), &kv::LinkRegistryViewModel::restoreStateChanged, vm.get(), [&] {
        if (vm->isRestoring() && vm->restoreCount() == 0 && links.progressBytes() < 3'000'000)
            fullTooSoon = std::max(fullTooSoon, vm->restoreProgress());
    });
    vm->restoreFile(album);
    ASSERT_TRUE(idle());
    kv::FaultHook::install({});
    EXPECT_FALSE(vm->showErrorAlert()) << vm->errorMessage().toStdString();
    EXPECT_EQ(total, 3'000'000) << "the total is the folder as it is now";
    EXPECT_EQ(overTotal, 0) << "more bytes than the total were shown";
    EXPECT_LT(fullTooSoon, 0.99) << "the bar stood full while the folder was still being copied";
    EXPECT_FALSE(QFileInfo(original).isSymLink());
}

TEST_F(RegistryScreen, RestoreFlowMessages)
{
    const auto ok1 = fx.link("one.mov");
    const auto ok2 = fx.link("two.mov");
    const auto off = fx.offline("three.mov");
    const auto blocked = fx.link("four.mov");
    open();
    // Someone put a real file where the link was: that restore must fail.
    QFile::remove(blocked.originalPath);
    fx.home.writeFile("Items/four.mov", QByteArray("new"));

    vm->restoreFile(off);
    EXPECT_TRUE(vm->showErrorAlert());
    EXPECT_EQ(vm->errorMessage(), "Cannot restore 'three.mov' because the external drive is disconnected.");
    vm->setShowErrorAlert(false);

    vm->restoreFiles({off});
    EXPECT_EQ(vm->errorMessage(), "Cannot restore offline files. Please reconnect the external drive.");
    EXPECT_FALSE(vm->isRestoring());
    vm->setShowErrorAlert(false);

    vm->toggleSelection(idOf(ok1));
    vm->restoreFiles({ok1, off});
    ASSERT_TRUE(idle());
    EXPECT_EQ(vm->errorMessage(), "Restored 1 files.\nSkipped 1 offline files.");
    EXPECT_EQ(vm->selectedCount(), 0);
    vm->setShowErrorAlert(false);

    QSignalSpy progress(vm.get(), &kv::LinkRegistryViewModel::restoreStateChanged);
    kvtest::PostSpy restored(kv::Notifications::diskUsageChanged);
    vm->restoreFiles({blocked, ok2});
    ASSERT_TRUE(idle());
    EXPECT_EQ(restored.count(), 1);
    EXPECT_EQ(vm->restoreCount(), 2);
    EXPECT_EQ(vm->totalRestoreCount(), 2);
    EXPECT_DOUBLE_EQ(vm->restoreProgress(), 1.0);
    EXPECT_TRUE(vm->errorMessage().startsWith("Failed to restore 1 files:\n\nfour.mov: Something other than the link"))
        << vm->errorMessage().toStdString();
    EXPECT_EQ(readAll(blocked.originalPath), "new");
    EXPECT_EQ(readAll(ok2.originalPath), QByteArray(10, 'c'));
    EXPECT_EQ(service->linkedFiles(), (QList<kv::LinkedFile>{off, blocked}));

    vm->setShowErrorAlert(false);
    vm->requestRestore(idOf(blocked));
    EXPECT_TRUE(vm->showRestoreConfirm());
    EXPECT_EQ(vm->selectedFileName(), "four.mov");
    kvtest::PostSpy failedRestore(kv::Notifications::diskUsageChanged);
    vm->confirmRestore();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(vm->errorMessage().startsWith("Something other than the link")) << vm->errorMessage().toStdString();
    EXPECT_EQ(failedRestore.count(), 0) << "a restore that failed changed nothing";
}

// A row's drive mark follows the drive probe's rule: a copy below the drives'
// mount folders (or the demo rows' /Volumes/) is on an external drive even
// while that drive is unplugged.
TEST_F(RegistryScreen, ARowOnAnUnpluggedDriveKeepsItsDriveMark)
{
    fx.link("home.mov");
    fx.rows << row("away.mov", fx.home.path() + "/Items/away.mov", "/media/kv-unplugged-drive/Backups/away.mov", 10);
    fx.rows << row("demo.mov", fx.home.path() + "/Items/demo.mov", "/Volumes/Samsung T7/Backups/demo.mov", 10);
    open();
    QMap<QString, bool> external;
    kv::LinkRowsModel* rows = vm->rows();
    for (int i = 0; i < rows->rowCount(); ++i) {
        const QModelIndex at = rows->index(i);
        external[at.data(kv::LinkRowsModel::FileNameRole).toString()] =
            at.data(kv::LinkRowsModel::OnExternalDriveRole).toBool();
    }
    EXPECT_EQ(external, (QMap<QString, bool>{{"home.mov", false}, {"away.mov", true}, {"demo.mov", true}}));
}

// The restore question names the file on one line, "⏎" for a break.
TEST_F(RegistryScreen, TheRestoreQuestionShowsALineBreakAsTheMark)
{
    const auto twoLines = fx.link("two\nlines.mov");
    open();
    vm->requestRestore(idOf(twoLines));
    ASSERT_TRUE(vm->showRestoreConfirm());
    EXPECT_EQ(vm->selectedFileName(), "two⏎lines.mov");
}

TEST_F(RegistryScreen, SavedTermsLiveInTheDefaultsAndTheStarFollowsTheSearch)
{
    open();
    vm->setSearchText("photos");
    EXPECT_FALSE(vm->searchTermSaved());
    vm->toggleKeyword(vm->searchText());
    EXPECT_TRUE(vm->searchTermSaved());
    EXPECT_EQ(kv::UserDefaults::standard().string("savedSearchKeywords"), "photos");
    vm->toggleKeyword(vm->searchText());
    EXPECT_FALSE(vm->searchTermSaved());
    vm->toggleKeyword("raw");
    vm->removeKeyword("raw");
    EXPECT_TRUE(vm->savedKeywords().isEmpty());
    EXPECT_EQ(vm->searchText(), "photos");
}

// Names of thousands of combining marks take long to compose: a registry of
// them is sorted off the window's thread. The rows shown stay as they were
// until the new order lands, which is the order the names compare in.
TEST_F(RegistryScreen, ARegistryOfHeavyNamesIsSortedOffTheWindowsThread)
{
    QString marks;
    for (int i = 0; i < 5000; ++i)
        marks += QStringLiteral("\u0301\u0323");   // out of canonical order: composing reorders them
    for (const char* letter : {"c", "A", "f", "b", "E", "d"}) {
        kv::LinkedFile f = row(QStringLiteral("x.txt"), fx.home.path() + "/Items/" + letter, fx.home.path() + "/Drive/" + letter);
        f.fileName = QString::fromLatin1(letter) + marks + QStringLiteral(".txt");
        fx.rows << f;
    }
    open();
    ASSERT_TRUE(waitUntil([this] { return !vm->isSorting(); }));
    const QList<kv::LinkedFile> before = vm->sortedFiles();
    ASSERT_EQ(before.size(), 6);

    QSignalSpy landed(vm.get(), &kv::LinkRegistryViewModel::listChanged);
    vm->setSortOrder(kv::LinkSortOrder::nameDesc);
    EXPECT_TRUE(vm->isSorting());
    EXPECT_EQ(landed.count(), 0);
    EXPECT_EQ(vm->sortedFiles().first().id, before.first().id) << "the rows shown stay until the new order lands";
    ASSERT_TRUE(waitUntil([this] { return !vm->isSorting(); }));
    EXPECT_EQ(landed.count(), 1);

    // The order of comparing the lower-cased names themselves, Z to A (the
    // letters compose with the marks, so not the letters' own order).
    QList<kv::LinkedFile> expected = fx.rows;
    std::stable_sort(expected.begin(), expected.end(), [](const kv::LinkedFile& a, const kv::LinkedFile& b) {
        return kv::TextOrder::compare(a.fileName.toLower(), b.fileName.toLower()) > 0;
    });
    QStringList shown, wanted;
    for (const kv::LinkedFile& f : vm->sortedFiles())
        shown << f.fileName.left(1);
    for (const kv::LinkedFile& f : expected)
        wanted << f.fileName.left(1);
    EXPECT_EQ(shown, wanted);
    EXPECT_EQ(wanted, QStringList({"E", "A", "d", "b", "c", "f"}));
}

// ---------------------------------------------------------------------------
// Move-and-link sheet

class Sheet : public ::testing::Test {
protected:
    kvtest::TempHome home;
    std::unique_ptr<kv::LinkService> service;
    std::unique_ptr<kv::MoveAndLinkSheetModel> sheet;
    QString drive;
    void SetUp() override
    {
        drive = home.mkdir("Backup");
        service = std::make_unique<kv::LinkService>();
        sheet = std::make_unique<kv::MoveAndLinkSheetModel>();
        sheet->setLinkService(service.get());
        sheet->successDelayMs = 10;
        sheet->partialDelayMs = 20;
        const QString d = drive;
        sheet->volumeLister = [d] { return QStringList{d}; };
    }
    void show(const QStringList& files)
    {
        sheet->setFiles(files);
        sheet->load();
        ASSERT_TRUE(waitUntil([this] { return !sheet->isLoadingDrives() && sheet->totalSize() >= 0; }));
    }
    bool idle() { return waitUntil([this] { return !sheet->isMoving(); }); }
};

TEST_F(Sheet, OneItemGoesToItsOwnSuggestedPath)
{
    const QString clip = home.writeFile("Movies/clip.mov", 1234);
    service->setPreferredStructure(kv::FolderStructure::flat);
    show({clip});
    EXPECT_EQ(sheet->subtitle(), "clip.mov");
    EXPECT_EQ(sheet->totalSize(), 1234);
    ASSERT_EQ(sheet->availableDrives().size(), 1);
    EXPECT_TRUE(sheet->availableDrives().first().isWritable);
    EXPECT_EQ(sheet->selectedDrive(), drive);
    EXPECT_EQ(sheet->customPath(), drive + "/Kestrelvault_LinkedFiles/clip.mov");

    QSignalSpy completed(sheet.get(), &kv::MoveAndLinkSheetModel::completed);
    QSignalSpy dismissed(sheet.get(), &kv::MoveAndLinkSheetModel::dismissRequested);
    sheet->start();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(sheet->showSuccess());
    ASSERT_TRUE(waitUntil([&] { return dismissed.count() == 1; }));
    EXPECT_EQ(completed.count(), 1);
    EXPECT_TRUE(QFileInfo(clip).isSymLink());
    EXPECT_FALSE(sheet->hasPendingWork());

    // Shown again for another item, it has moved nothing yet.
    const QString song = home.writeFile("Music/song.mp3", 10);
    show({song});
    EXPECT_FALSE(sheet->showSuccess());
    EXPECT_TRUE(sheet->error().isEmpty());
    EXPECT_EQ(sheet->customPath(), drive + "/Kestrelvault_LinkedFiles/song.mp3");
}

TEST_F(Sheet, SeveralItemsShareTheSuggestedFolderAndRetryingMovesNothingTwice)
{
    const QString a = home.writeFile("Movies/a.mov", 10);
    const QString b = home.writeFile("Movies/b.mov", 10);
    const QString c = home.writeFile("Movies/c.mov", 10);
    service->setPreferredStructure(kv::FolderStructure::flat);
    show({a, b, c});
    EXPECT_EQ(sheet->subtitle(), "3 files selected");
    const QString folder = drive + "/Kestrelvault_LinkedFiles";
    EXPECT_EQ(sheet->customPath(), folder);
    sheet->setCustomPath("/edited");
    sheet->resetPath();
    EXPECT_EQ(sheet->customPath(), folder);

    // b has become a link meanwhile: it is refused, the others still move.
    QFile::remove(b);
    QFile::link(home.path() + "/elsewhere", b);
    QSignalSpy completed(sheet.get(), &kv::MoveAndLinkSheetModel::completed);
    QSignalSpy dismissed(sheet.get(), &kv::MoveAndLinkSheetModel::dismissRequested);
    kvtest::PostSpy moved(kv::Notifications::diskUsageChanged);
    sheet->start();
    ASSERT_TRUE(idle());
    EXPECT_EQ(moved.count(), 1) << "the batch tells the disk figures once, when it ends";
    EXPECT_EQ(sheet->error(), "Moved 2 files. Failed: b.mov: “b.mov” is already a link to another place, so it was not "
                              "moved again.");
    EXPECT_EQ(sheet->processedCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return completed.count() == 1; }));
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_EQ(QFileInfo(a).symLinkTarget(), folder + "/a.mov");
    EXPECT_EQ(QFileInfo(c).symLinkTarget(), folder + "/c.mov");

    // Pressing again moves nothing a second time, and changes no figure.
    kvtest::PostSpy changed(kv::Notifications::diskUsageChanged);
    sheet->performMoveAndLink();
    ASSERT_TRUE(idle());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(sheet->error().startsWith("Failed to move all files: a.mov: “a.mov” is already a link"));
    EXPECT_EQ(service->linkedFiles().size(), 2);
    EXPECT_FALSE(QFileInfo::exists(folder + "/a_1.mov"));
    QCoreApplication::processEvents();
    EXPECT_EQ(completed.count(), 1);
}

TEST_F(Sheet, ClosingTheSheetDuringABatchLetsItFinish)
{
    const QString a = home.writeFile("Movies/a.mov", 10);
    const QString b = home.writeFile("Movies/b.mov", 10);
    service->setPreferredStructure(kv::FolderStructure::flat);
    show({a, b});
    const QString folder = sheet->customPath();
    QSignalSpy completed(sheet.get(), &kv::MoveAndLinkSheetModel::completed);
    sheet->start();
    // What the screens do when the sheet closes: its item list empties.
    sheet->setFiles({});
    sheet->setCustomPath("/somewhere/else");
    ASSERT_TRUE(idle());
    EXPECT_EQ(QFileInfo(a).symLinkTarget(), folder + "/a.mov");
    EXPECT_EQ(QFileInfo(b).symLinkTarget(), folder + "/b.mov");
    EXPECT_TRUE(sheet->showSuccess());
    EXPECT_TRUE(waitUntil([&] { return completed.count() == 1; }));
}

// The registry's disk fills up once the item is copied and linked: the sheet
// says the list was not saved instead of plain success, and the next start
// still records the link from its journal.
TEST_F(Sheet, AListThatCannotBeSavedIsToldAndRecordedAtTheNextStart)
{
    service.reset();
    const QString data = home.mkdir(".local/share/Kestrelvault");
    kvtest::TmpfsMount dataDisk("1m", "mode=0700", data);
    REQUIRE_TMPFS(dataDisk);
    service = std::make_unique<kv::LinkService>();
    sheet->setLinkService(service.get());
    const QString clip = home.writeFile("Movies/clip.mov", 1234);
    service->setPreferredStructure(kv::FolderStructure::flat);
    show({clip});
    const QString filler = data + "/filler";
    kv::FaultHook::install([filler](const QString& point, const QString&) {
        if (point != "registry.writing")
            return;
        QFile f(filler);
        f.open(QIODevice::WriteOnly);
        const QByteArray block(64 * 1024, 'f');
        while (f.write(block) == block.size() && f.flush()) {
        }
    });
    QSignalSpy completed(sheet.get(), &kv::MoveAndLinkSheetModel::completed);
    QSignalSpy dismissed(sheet.get(), &kv::MoveAndLinkSheetModel::dismissRequested);
    sheet->start();
    ASSERT_TRUE(idle());
    kv::FaultHook::install({});

    EXPECT_TRUE(QFileInfo(clip).isSymLink()) << "the move itself went through";
    EXPECT_FALSE(sheet->showSuccess());
    EXPECT_TRUE(sheet->error().startsWith("Moved 1 files. The list of linked items could not be saved to " +
                                          kv::LinkRegistryStore::path()))
        << sheet->error().toStdString();
    ASSERT_TRUE(waitUntil([&] { return completed.count() == 1; }));
    EXPECT_EQ(dismissed.count(), 0) << "the sheet stays open with the reason";

    // Room again: the next start finishes the record.
    service->waitForIdle();
    ASSERT_TRUE(QFile::remove(filler));
    EXPECT_EQ(kv::LinkService::recoverInterrupted().size(), 1);
    ASSERT_EQ(registryOnDisk().size(), 1);
    EXPECT_EQ(registryOnDisk().first().originalPath, clip);
    sheet.reset();
    service.reset();
}

// A link onto the items' own drive frees nothing: the sheet says so before
// moving, and the move counts nothing as freed.
TEST_F(Sheet, TheItemsOwnDriveIsCalledOutAndFreesNothing)
{
    const QString clip = home.writeFile("Movies/clip.mov", 1234);
    show({clip});
    EXPECT_EQ(sheet->sameDriveWarning(), "“Backup” is on the same drive: linking frees nothing there.");
    const qint64 freed = kv::SessionStatsService::shared().bytesFreed();
    sheet->start();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(QFileInfo(clip).isSymLink());
    EXPECT_EQ(kv::SessionStatsService::shared().bytesFreed(), freed);

    kvtest::TmpfsMount other;
    REQUIRE_TMPFS(other);
    const QString song = home.writeFile("Music/song.flac", 1234);
    sheet->volumeLister = [&other] { return QStringList{other.path()}; };
    show({song});
    EXPECT_EQ(sheet->selectedDrive(), other.path());
    EXPECT_EQ(sheet->sameDriveWarning(), "");
    // A folder of the startup disk picked by hand is called out too.
    sheet->chooseCustomFolder(home.mkdir("Picked"));
    ASSERT_TRUE(waitUntil([this] { return sheet->selectedDrive().endsWith("/Picked"); }));
    EXPECT_EQ(sheet->sameDriveWarning(), "“Picked” is on the same drive: linking frees nothing there.");
}

// Drives that never answer the listing (a stalled network mount) leave the
// sheet neither spinning for good nor piling up questions: past the limit it
// says so, a reopening asks nothing more, and the answer lands once it comes.
TEST_F(Sheet, DrivesThatStopAnsweringShowAsNotRespondingUntilTheyAnswer)
{
    const kvtest::HeldCall held;
    const kvtest::ReleaseAtEnd releaseAnyway(held);
    const QString d = drive;
    sheet->volumeLister = [held, d] {
        held.wait();
        return QStringList{d};
    };
    sheet->setFiles({home.writeFile("Movies/clip.mov", 10)});
    sheet->load();
    EXPECT_TRUE(sheet->isLoadingDrives());
    ASSERT_TRUE(waitUntil([this] { return !sheet->isLoadingDrives(); }));
    EXPECT_TRUE(sheet->drivesNotResponding());
    EXPECT_TRUE(sheet->drives().isEmpty());
    sheet->load();
    EXPECT_FALSE(sheet->isLoadingDrives()) << "a reopening spins for nothing";

    // Both openings are answered, one after the other.
    QSignalSpy answers(sheet.get(), &kv::MoveAndLinkSheetModel::drivesChanged);
    held.release();
    ASSERT_TRUE(waitUntil([&] { return answers.count() >= 2 && !sheet->drivesNotResponding(); }));
    EXPECT_FALSE(sheet->isLoadingDrives());
    ASSERT_EQ(sheet->drives().size(), 1);
    EXPECT_EQ(sheet->selectedDrive(), drive);
}

TEST_F(Sheet, WarningsComeBeforeTheMove)
{
    const QString derived = home.mkdir("Library/Developer/Xcode/DerivedData/App");
    home.writeFile("Library/Developer/Xcode/DerivedData/App/x.o", 10);
    show({derived});
    sheet->start();
    EXPECT_TRUE(sheet->showDeveloperCacheWarning());
    EXPECT_FALSE(sheet->isMoving());
    EXPECT_TRUE(QFileInfo(derived).isDir() && !QFileInfo(derived).isSymLink());
}

TEST_F(Sheet, NestedLinksAreRestoredFirstAndFailuresStopTheMove)
{
    // Five links inside the folder; four of them have lost their copy.
    const QString folder = home.mkdir("Music");
    QList<kv::LinkedFile> rows;
    for (const QString& n : {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"}) {
        const QString copy = home.writeFile("Drive/" + n, 5);
        QFile::link(copy, folder + "/" + n);
        rows << row(n, folder + "/" + n, copy);
    }
    rows << row("x.mp3", home.path() + "/Music2/x.mp3", home.path() + "/Drive/x.mp3");
    home.writeFile(".local/share/Kestrelvault/link_registry.json", kv::encodeRegistry(rows));
    service->loadRegistry();
    for (const QString& n : {"b.mp3", "c.mp3", "d.mp3", "e.mp3"})
        QFile::remove(home.path() + "/Drive/" + n);
    show({folder});
    EXPECT_EQ(sheet->totalSize(), 0) << "only links inside";

    sheet->start();
    EXPECT_TRUE(sheet->showNestedLinkWarning()) << "a.mp3 still has its copy";
    sheet->restoreLinkedFilesAndProceed();
    ASSERT_TRUE(idle());
    // The header's total counts the file that came back.
    EXPECT_TRUE(waitUntil([&] { return sheet->totalSize() == 5; })) << sheet->totalSize();
    EXPECT_EQ(sheet->error(), "Failed to restore 4 of 5 files: b.mp3, c.mp3, d.mp3...\n\nPlease restore these manually "
                              "from Linked Files & Folders before retrying.");
    EXPECT_FALSE(QFileInfo(folder).isSymLink()) << "nothing was moved";
    EXPECT_FALSE(QFileInfo(folder + "/a.mp3").isSymLink()) << "a.mp3 came back";
    EXPECT_EQ(service->linkedFiles().size(), 5) << "the sibling folder's link is not touched";
}

TEST_F(Sheet, CustomFolderJoinsTheListOrSelectsTheSameDrive)
{
    const QString clip = home.writeFile("Movies/clip.mov", 10);
    show({clip});
    sheet->chooseCustomFolder(QUrl::fromLocalFile(drive).toString());
    EXPECT_EQ(sheet->availableDrives().size(), 1);
    const QString other = home.mkdir("Other Place");
    sheet->chooseCustomFolder(other);
    ASSERT_TRUE(waitUntil([&] { return sheet->availableDrives().size() == 2; }));
    EXPECT_EQ(sheet->selectedDrive(), other);
    EXPECT_EQ(sheet->customPath(), other + "/clip.mov");
    EXPECT_TRUE(sheet->availableDrives().last().isExternal);

    service->setBaseFolderName("");
    sheet->selectDrive(drive);
    EXPECT_TRUE(sheet->suggestedPath().isEmpty());
    EXPECT_TRUE(sheet->error().startsWith("The base folder name is empty."));
}

// A drive the probe cannot write to is listed with its reason but never
// proposed or chosen, from the list or through the folder chooser.
TEST_F(Sheet, ADriveThatCannotBeWrittenIsNeverChosen)
{
    kvtest::TmpfsMount locked(QStringLiteral("1m"), QStringLiteral("ro"));
    REQUIRE_TMPFS(locked);
    const QString d = drive;
    const QString ro = locked.path();
    sheet->volumeLister = [ro, d] { return QStringList{ro, d}; };
    show({home.writeFile("Movies/clip.mov", 10)});
    ASSERT_EQ(sheet->drives().size(), 2);
    const QVariantMap lockedRow = sheet->drives().first().toMap();
    EXPECT_FALSE(lockedRow.value("isWritable").toBool());
    EXPECT_EQ(lockedRow.value("unavailableReason").toString(), "Read Only");
    EXPECT_EQ(sheet->drives().last().toMap().value("unavailableReason").toString(), "");
    EXPECT_EQ(sheet->selectedDrive(), drive);
    sheet->selectDrive(ro);
    EXPECT_EQ(sheet->selectedDrive(), drive);
    // Chosen through the folder panel, it is refused with its reason, and
    // the drive chosen before is let go: no health banner calls the
    // destination writable beside that notice, and nothing can start.
    sheet->chooseCustomFolder(ro);
    EXPECT_TRUE(sheet->error().startsWith("Read Only: ")) << "a chosen folder that cannot be used says why";
    EXPECT_TRUE(sheet->selectedDrive().isEmpty());
    EXPECT_TRUE(sheet->selectedDriveHealth().isEmpty());
    EXPECT_FALSE(sheet->canStart());
    sheet->selectDrive(drive);
    EXPECT_EQ(sheet->error(), "");
    EXPECT_TRUE(sheet->canStart());
    // A folder not listed yet is probed first, and refused the same way.
    const QString link = home.path() + "/locked-drive";
    ASSERT_TRUE(QFile::link(ro, link));
    sheet->chooseCustomFolder(link);
    ASSERT_TRUE(waitUntil([&] { return sheet->drives().size() == 3; }));
    EXPECT_TRUE(sheet->selectedDrive().isEmpty());
    EXPECT_TRUE(sheet->selectedDriveHealth().isEmpty());
    EXPECT_FALSE(sheet->canStart());
    EXPECT_EQ(sheet->error(), "Read Only: \"locked-drive\" cannot be written to. Choose another folder.");

    // Only unwritable drives: none is chosen and nothing can start.
    sheet->volumeLister = [ro] { return QStringList{ro}; };
    show({home.writeFile("Movies/other.mov", 10)});
    EXPECT_EQ(sheet->drives().size(), 1);
    EXPECT_TRUE(sheet->selectedDrive().isEmpty());
    EXPECT_FALSE(sheet->canStart());
}

// The path field shows a break in a name as the mark; an edit elsewhere in
// the path keeps the break itself, so the move goes to the real name.
TEST_F(Sheet, ThePathFieldShowsALineBreakAsTheMark)
{
    const QString item = home.writeFile("Caches/cache\nentry.bin", 10);
    show({item});
    ASSERT_TRUE(sheet->customPath().endsWith("cache\nentry.bin")) << sheet->customPath().toStdString();
    EXPECT_EQ(sheet->customPathText(), QString(sheet->customPath()).replace('\n', QString::fromUtf8("⏎")));
    EXPECT_EQ(sheet->chooserMessage(), "Choose a folder on your external drive to move this file to.");

    QString edited = sheet->customPathText();
    edited.replace("Kestrelvault_LinkedFiles", "Moved");
    sheet->setCustomPathText(edited);
    EXPECT_TRUE(sheet->customPath().endsWith("/cache\nentry.bin")) << sheet->customPath().toStdString();
    EXPECT_TRUE(sheet->customPath().contains("/Moved/"));

    // A folder's chooser reads the same.
    show({home.mkdir("Projects")});
    EXPECT_EQ(sheet->chooserMessage(), "Choose a folder on your external drive to move this file to.");
}

TEST_F(Sheet, NoDrivesGiveAnEmptyList)
{
    sheet->volumeLister = [] { return QStringList{}; };
    show({home.writeFile("a.bin", 1)});
    EXPECT_TRUE(sheet->drives().isEmpty());
    EXPECT_TRUE(sheet->customPath().isEmpty());
    EXPECT_FALSE(sheet->canStart());
}

TEST_F(Sheet, OffersTheAttachedDrivesUnderTheirLabels)
{
    kvtest::LoopDrive usb("KVBackup");
    REQUIRE_LOOP_DRIVE(usb);
    kvtest::TmpfsMount ram;
    sheet = std::make_unique<kv::MoveAndLinkSheetModel>();   // the real drive list
    sheet->setLinkService(service.get());
    show({home.writeFile("Movies/clip.mov", 10)});

    const kv::DriveHealth* found = nullptr;
    for (const kv::DriveHealth& d : sheet->availableDrives()) {
        EXPECT_NE(d.path, ram.path()) << "a tmpfs is no drive";
        EXPECT_NE(d.path, "/");
        if (d.path == usb.path())
            found = &d;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "KVBackup");
    EXPECT_TRUE(found->isExternal);
    EXPECT_TRUE(found->isWritable);
    EXPECT_GT(found->freeSpace, 0);
}

} // namespace
