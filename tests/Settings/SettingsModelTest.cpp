/*
 * Checks the update check and the settings view model against a replaced fetcher, a local server
 * and a temporary home. A feed's answer is turned into a status and a message by a static
 * function, the model sorts out answers that arrive out of order, and the default fetcher limits
 * time and size. The settings cases follow values both ways: what the view model writes to the
 * stored defaults, and how it takes up changes written past it.
 */
#include "ImportantItems/ImportantItemsProfileManager.h"
#include "Platform/Settings.h"
#include "Platform/UserDefaults.h"
#include "Settings/SettingsViewModel.h"
#include "Settings/UpdateCheck.h"
#include "support/LocalServer.h"
#include "support/TempHome.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

using kv::UserDefaults;

namespace {

using Answer = kv::Result<QByteArray, QString>;

TEST(UpdateCheck, TellsUpToDateOnlyWhenTheFeedSaysSo)
{
    // An older version in the feed, such as 0.9.5 against 1.0, still counts as up to date, while
    // 1.0.1 and 1.10 are newer. A version with parts that are not numbers, or a page that is not
    // JSON, gives "failed", so an unreadable answer is never reported as up to date.
    const struct {
        Answer answer;
        const char* status;
        const char* message;
    } cases[] = {
        {Answer::success(R"({"version":"1.0"})"), "upToDate", "Kestrelvault 1.0 is the latest version."},
        {Answer::success(R"({"version":"0.9.5"})"), "upToDate", "Kestrelvault 1.0 is the latest version."},
        {Answer::success(R"({"version":"1.0.1"})"), "updateAvailable", "Kestrelvault 1.0.1 is available. You have version 1.0."},
        {Answer::success(R"({"version":"1.10"})"), "updateAvailable", "Kestrelvault 1.10 is available. You have version 1.0."},
        {Answer::success(R"({"version":"soon"})"), "failed", "The update server gave an answer that could not be read."},
        {Answer::success(R"({"version":"2.0-beta"})"), "failed", "The update server gave an answer that could not be read."},
        {Answer::success("<html>captive portal</html>"), "failed", "The update server gave an answer that could not be read."},
        {Answer::failure("Host not found"), "failed", "The update server could not be reached: Host not found"},
    };
    for (const auto& c : cases) {
        const auto o = kv::CheckForUpdatesModel::interpret(c.answer, "1.0");
        EXPECT_EQ(o.status, c.status) << c.message;
        EXPECT_EQ(o.message, c.message);
    }
}

TEST(UpdateCheck, ALateAnswerOfAnEarlierCheckIsIgnored)
{
    std::function<void(const Answer&)> first, second;
    // Keeps each callback instead of answering, so the case can answer in any order. The first
    // check fills first, the next one second.
    kv::CheckForUpdatesModel::setFetcher([&](const QUrl& url, QObject*, std::function<void(const Answer&)> done) {
        EXPECT_EQ(url.scheme(), "https");
        (first ? second : first) = std::move(done);
    });
    kv::CheckForUpdatesModel model;
    model.check();
    EXPECT_TRUE(model.isChecking());
    // The second check starts while the first is still open, and from then on only its answer
    // counts.
    model.check();
    second(Answer::failure("offline"));
    EXPECT_EQ(model.status(), "failed");
    // If this answer were accepted, the status would turn to "upToDate".
    first(Answer::success(R"({"version":"1.0"})"));
    EXPECT_EQ(model.status(), "failed");
    // The fetcher is set on the class and refers to the two local callbacks, so it is cleared
    // before they go.
    kv::CheckForUpdatesModel::setFetcher({});
}

// The feed's server is not ours to trust: one that keeps the line open by
// trickling bytes is stopped at the check's deadline, however steadily it
// sends, and a long answer is never read into memory whole.
TEST(UpdateCheck, ATricklingOrHugeFeedEndsTheCheckWithItsOwnMessage)
{
    kvtest::LocalServer server;
    const auto trickle = kvtest::LocalServer::trickling;
    // Sends the given head and then spaces without end, so only the reader's size limit can stop
    // it.
    const auto flood = [](QByteArray head) { return kvtest::LocalServer::flooding(head, ' '); };
    // A complete answer with a proper close shows that the limits leave an ordinary feed alone.
    // The body is captured by value because the server calls the function later.
    const auto whole = [](QByteArray body) {
        return [body](QTcpSocket* socket) {
            socket->write(kvtest::LocalServer::reply(200, body));
            socket->flush();
            socket->disconnectFromHost();
        };
    };
    // Both messages name the limits given to defaultFetcher below: 600 ms reads as 0.6 seconds and
    // 100,000 bytes as 100 KB.
    const QString late = "The server did not finish its answer within 0.6 seconds, so the check was stopped.";
    const QString large = "The server's answer is larger than 100 KB, so it was not read.";
    const struct {
        const char* what;
        std::function<void(QTcpSocket*)> answer;
        Answer expected;
    } cases[] = {
        {"a byte at a time, for ever", trickle("HTTP/1.1 200 OK\r\nContent-Length: 50000\r\n\r\n"), Answer::failure(late)},
        {"headers that never end", trickle("HTTP/1.1 200 OK\r\nX-Wait: 1"), Answer::failure(late)},
        {"a long feed announced", flood("HTTP/1.1 200 OK\r\nContent-Length: 5000000\r\n\r\n"), Answer::failure(large)},
        {"a long feed not announced", flood("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"), Answer::failure(large)},
        {"a feed within bounds", whole(R"({"version":"9.9"})"), Answer::success(R"({"version":"9.9"})")},
    };
    // The silence limit of 10 s is far longer than the deadline of 0.6 s, so the trickling cases
    // can end only by the deadline. The size limit has to hold both for an announced length of
    // 5,000,000 bytes and for a body of unannounced length.
    const auto fetch = kv::CheckForUpdatesModel::defaultFetcher({.silenceMs = 10000, .deadlineMs = 600, .maxBytes = 100'000});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the fetch, as the server uses it to answer the connection that follows.
        server.answer = c.answer;
        QObject context;
        std::optional<Answer> got;
        fetch(QUrl(server.url("/updates/latest.json")), &context, [&](const Answer& a) { got = a; });
        // Has to stop the case on failure, since got is read through its pointer operators right
        // after.
        ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 20000)) << "the check never ended";
        // Success is compared first, so that value() is read only from a success and error() only
        // from a failure.
        ASSERT_EQ(got->ok(), c.expected.ok()) << (got->ok() ? got->value().toStdString() : got->error().toStdString());
        if (got->ok())
            EXPECT_EQ(got->value(), c.expected.value());
        else
            EXPECT_EQ(got->error(), c.expected.error());
    }
}

TEST(SettingsViewModel, ForcedPersonaIsStoredOrRemoved)
{
    kvtest::TempHome home;
    {
        // This model is gone before the value is written by hand below, so a new one has to read
        // that value on its own.
        kv::SettingsViewModel vm;
        EXPECT_EQ(vm.personaOverride(), "auto");
        EXPECT_EQ(vm.currentPersonaText(), "Auto-Detect");
        vm.setPersonaOverride("professional");
        EXPECT_EQ(UserDefaults::standard().string("PersonaOverride"), "professional");
        EXPECT_EQ(vm.currentPersonaText(), "Professional");
        // Automatic detection is stored as no key at all, not as the text "auto".
        vm.setPersonaOverride("auto");
        EXPECT_FALSE(UserDefaults::standard().contains("PersonaOverride"));
    }
    // A hand-written value is shown with capitals and never written back.
    UserDefaults::standard().setValue("PersonaOverride", "power user");
    kv::SettingsViewModel vm;
    EXPECT_EQ(vm.currentPersonaText(), "Power User");
    // The setter ignores a name it does not know, so the stored value stays, even though that
    // value is not one of the standard names either.
    vm.setPersonaOverride("weird");
    EXPECT_EQ(UserDefaults::standard().string("PersonaOverride"), "power user");
    UserDefaults::standard().setValue("PersonaOverride", "");
    EXPECT_EQ(kv::SettingsViewModel().personaOverride(), "") << "an empty stored string is taken as stored";
}

TEST(SettingsViewModel, ForcedPersonaFollowsTheSettingWrittenElsewhere)
{
    kvtest::TempHome home;
    kv::SettingsViewModel vm;
    QSignalSpy changed(&vm, &kv::SettingsViewModel::personaOverrideChanged);
    // The change goes through the shared settings and not through vm, which has to pick it up and
    // announce it.
    kv::Settings::shared().setPersonaOverride("creative");
    EXPECT_EQ(vm.personaOverride(), "creative");
    EXPECT_EQ(vm.currentPersonaText(), "Creative");
    EXPECT_EQ(changed.count(), 1);
    // Removing the key, without going through Settings, counts as a change back to "auto" and is
    // announced too.
    UserDefaults::standard().remove("PersonaOverride");
    EXPECT_EQ(vm.personaOverride(), "auto");
    EXPECT_EQ(changed.count(), 2);
    // The model's own write also comes back to it as a change of the setting. The count may rise
    // only from 2 to 3, so that echo must not be announced a second time.
    vm.setPersonaOverride("developer");   // one change, announced once
    EXPECT_EQ(changed.count(), 3);
}

TEST(SettingsViewModel, ProfileResetWritesTheEmptyProfile)
{
    kvtest::TempHome home;
    kv::ImportantItemsProfileManager manager;
    // Filled with values that differ from the empty profile, so the reset has something to clear.
    manager.setProfile({true, false, true, false, {"Logic Pro"}, true});
    kv::SettingsViewModel vm({&manager}, nullptr);
    QSignalSpy changed(&vm, &kv::SettingsViewModel::profileChanged);
    EXPECT_EQ(vm.profileCompletedText(), "Yes");
    vm.resetProfile();
    EXPECT_EQ(vm.profileCompletedText(), "No");
    EXPECT_EQ(changed.size(), 1);
    // Decoded from the stored text instead of asked from the manager, which shows that the reset
    // reached the defaults.
    const auto stored = kv::ImportantItemsProfileManager::decode(
        UserDefaults::standard().string("ImportantItemsProfile").toUtf8());
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, kv::ImportantItemsProfile{});
    // A field of the wrong type, here text where a bool belongs, makes the whole profile
    // unreadable instead of falling back for that field.
    EXPECT_FALSE(kv::ImportantItemsProfileManager::decode(R"({"isDeveloper":"yes"})"));
}

TEST(SettingsViewModel, DataFolderIsNeverCreatedByShowingIt)
{
    kvtest::TempHome home;
    // A fresh home has no data folder yet, and a request to show it has to leave it that way.
    kv::SettingsViewModel::showAppDataFolder();
    EXPECT_FALSE(QFileInfo::exists(kv::SettingsViewModel::appDataFolder()));
    EXPECT_EQ(kv::SettingsViewModel::versionLine(), "Version 1.0 (Build 1)");
}

} // namespace
