/*
 * Drives the affiliate copy service end to end: settings go into the service, a request travels to
 * a scripted local server, and the test inspects both what the server received and the result or
 * error handed to the completion. Host names are answered by a resolver the fixture supplies, so
 * checks on where a request may go need no real DNS. A second group leaves the network aside and
 * checks how API keys are saved and read when the key file or its folder is damaged, a link or a
 * pipe. Tests share one key file path and one set of user defaults, so each fixture test starts by
 * clearing them.
 */
#include "Affiliate/AffiliateAIService.h"
#include "Affiliate/SecretStore.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "support/Fifo.h"
#include "support/LocalServer.h"
#include "support/Printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <functional>
#include <optional>

using namespace kv;

namespace {

using kvtest::LocalServer;

// Gives each test a fresh service wired to a file-backed key store, a local server and a table of
// host names. The service keeps working through the event loop, so tests either use run(), which
// waits, or wait themselves.
class AIServiceTest : public ::testing::Test {
protected:
    // Declared before the service, which is given a pointer to it: members are destroyed in
    // reverse order, so the store outlives the service.
    SecretStore store{SecretStore::Backend::File};
    LocalServer server;
    std::unique_ptr<AffiliateAIService> service;
    // The names the test's resolver knows, and how often each was asked;
    // no name goes to the system's resolver.
    QHash<QString, QList<QHostAddress>> names{{"localhost", {QHostAddress(QHostAddress::LocalHost)}}};
    QHash<QString, int> lookups;

    // The key file and the defaults outlive a single test, so they are cleared before the service
    // is built. Clearing them afterwards would be too late, since a new service takes up what an
    // earlier one stored.
    void SetUp() override
    {
        QFile::remove(SecretStore::keyFilePath());
        for (const char* key : {"AIProvider", "AIEndpointURL", "AIModelName"})
            UserDefaults::standard().remove(key);
        service = std::make_unique<AffiliateAIService>(&store);
        // Answers from the names table on the next turn of the event loop, not inside the call,
        // the way a real lookup would. The addresses are copied when the lookup starts. A host
        // missing from the table yields an empty list, which stands for a name that does not
        // exist. Passing the context to the timer drops the answer if that object is gone by then.
        service->resolver = [this](const QString& host, QObject* context,
                                   std::function<void(const QList<QHostAddress>&)> done) {
            ++lookups[host];
            QTimer::singleShot(0, context, [done, addresses = names.value(host)] { done(addresses); });
        };
    }
    // Runs one generation to its end.
    std::optional<AICopyResult> run(int ms = 10000)
    {
        std::optional<AICopyResult> result;
        // These three arguments reappear in the expected prompt and in the expected hosted text,
        // so changing one here breaks the assertions there.
        service->generateCopy("Gamers", "DiskHog", "Sam", [&](const AICopyResult& r) { result = r; });
        // Waiting spins the event loop, which the resolver's zero timer needs in order to fire. On
        // a timeout a made-up failure is stored, so callers can dereference the returned optional
        // without checking it first.
        if (!QTest::qWaitFor([&] { return result.has_value(); }, ms)) {
            ADD_FAILURE() << "the completion never ran";
            result = AICopyResult::failure(AIError{"test", -1, "no completion"});
        }
        return result;
    }
    void useCustomServer(const QByteArray& response)
    {
        // An empty response makes the server take the request and stay silent, which the timeout
        // and cancellation test relies on.
        server.response = response;
        service->setProvider(AIProvider::Custom);
        service->setEndpointURL(server.url());
    }
};

TEST_F(AIServiceTest, RequestCarriesTheBodyAndHeadersOfThePart)
{
    // Inside the raw string, \n is a JSON escape, so the parsed content begins and ends with real
    // newlines. Trimming anywhere on the way would make the comparison below fail.
    useCustomServer(LocalServer::reply(200, R"({"choices":[{"message":{"content":"\nHello\n"}}]})"));
    service->setModelName("mymodel");
    const auto result = run();
    ASSERT_TRUE(result->ok()) << result->error().description().toStdString();
    EXPECT_EQ(result->value(), "\nHello\n") << "the content passes unchanged";
    EXPECT_TRUE(server.lastRequest.startsWith("POST /v1/chat/completions HTTP/1.1"));
    EXPECT_EQ(server.header("Content-Type"), "application/json");
    EXPECT_EQ(server.header("Authorization"), "Bearer") << "an empty key still sends the header";
    EXPECT_EQ(server.header("X-Title"), "");
    const QJsonObject body = server.body();
    // Pins the body to model, temperature and messages; an extra field fails here even if those
    // three are right.
    EXPECT_EQ(body.size(), 3);
    EXPECT_EQ(body.value("model").toString(), "mymodel");
    EXPECT_DOUBLE_EQ(body.value("temperature").toDouble(), 0.7);
    const QJsonArray messages = body.value("messages").toArray();
    // Fatal on purpose: the lines below index into the array, which must not happen if it is
    // shorter.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].toObject(), (QJsonObject{{"role", "system"}, {"content", AffiliateAIService::systemMessage()}}));
    EXPECT_EQ(messages[1].toObject().value("content").toString(),
              "Target Audience: Gamers\nCompetitor: DiskHog\n\nWrite:\n1. 3 Viral Tweets (with emojis)\n2. 1 Email "
              "Subject & Body (Pain point: Disk Full)\n3. 'Why Switch' from DiskHog to Kestrelvault (Flickdeck "
              "feature).\n\nUse headers.\n\nIMPORTANT: Sign off the email and posts as: Sam");
}

TEST_F(AIServiceTest, ErrorRepliesMapToTheirDomainsAndCodes)
{
    // A message of nullopt leaves the text unchecked, while an empty string demands an empty
    // message.
    struct Case {
        QByteArray response;
        QString domain;
        int code;
        std::optional<QString> message;
    };
    // Any status but 200 is an error carrying its own code, even 201, and its body becomes the
    // message. The bytes ff fe are not valid UTF-8, so that body is replaced by "Unknown Error".
    // With status 200 the failure lies in the content: valid JSON without a string at the expected
    // place gives ParsingError 0, as with no choices or a content of 5, while text that is not
    // JSON gives code 3840 in the Cocoa domain.
    const QList<Case> cases{
        {LocalServer::reply(401, "", "Unauthorized"), "AIError", 401, QString("")},
        {LocalServer::reply(429, "{\"error\":\"slow down\"}", "Too Many"), "AIError", 429, QString("{\"error\":\"slow down\"}")},
        {LocalServer::reply(500, "\xff\xfe", "Oops"), "AIError", 500, QString("Unknown Error")},
        {LocalServer::reply(201, "{}", "Created"), "AIError", 201, QString("{}")},
        {LocalServer::reply(200, "{\"choices\":[]}"), "ParsingError", 0, std::nullopt},
        {LocalServer::reply(200, "{\"choices\":[{\"message\":{\"content\":5}}]}"), "ParsingError", 0, std::nullopt},
        {LocalServer::reply(200, "not json"), "NSCocoaErrorDomain", 3840, std::nullopt},
    };
    for (const Case& c : cases) {
        useCustomServer(c.response);
        const auto result = run();
        // Stops the test before error() is asked of a result that succeeded.
        ASSERT_FALSE(result->ok()) << c.code;
        EXPECT_EQ(result->error().domain, c.domain) << c.code;
        EXPECT_EQ(result->error().code, c.code);
        if (c.message)
            EXPECT_EQ(result->error().message, *c.message);
    }
    // With no message to show, the description falls back to a general sentence built from the
    // domain and the code.
    EXPECT_EQ((AIError{"ParsingError", 0, {}}).description(), QString::fromUtf8("The operation couldn\u2019t be completed. (ParsingError error 0.)"));
}

// A refusal with an empty body still says what the server answered, and
// where to look, instead of nothing after the panel's prefix.
TEST_F(AIServiceTest, ARefusalWithoutABodyNamesItsStatus)
{
    struct Case {
        QByteArray response;
        const char* said;
    };
    // The hint depends on the status: 404 points to the endpoint and model, 401 to the API key,
    // and 503 gets none. A non-empty body replaces the whole sentence. The sentence comes from
    // description(); the stored message for an empty 401 is still empty, as the test of domains
    // and codes expects.
    const Case cases[] = {
        {LocalServer::reply(404, "", "Not Found"),
         "The server answered with HTTP status 404 (Not Found) and no explanation. Check the endpoint and model in your AI settings."},
        {LocalServer::reply(401, "", "Unauthorized"),
         "The server answered with HTTP status 401 (Unauthorized) and no explanation. Check the API key in your AI settings."},
        {LocalServer::reply(503, "", "Service Unavailable"),
         "The server answered with HTTP status 503 (Service Unavailable) and no explanation."},
        {LocalServer::reply(503, "loading model", "Service Unavailable"), "loading model"},
    };
    for (const Case& c : cases) {
        useCustomServer(c.response);
        const auto result = run();
        ASSERT_FALSE(result->ok());
        EXPECT_EQ(result->error().description(), QString::fromUtf8(c.said));
    }
}

TEST_F(AIServiceTest, ACutOffBodyIsATransportError)
{
    // The header promises 500 bytes and 11 follow. The missing rest has to be reported as a failed
    // transfer, not as JSON that would not parse, so the user is not told the server's answer was
    // malformed.
    useCustomServer("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 500\r\n\r\n{\"choices\":");
    const auto result = run();
    ASSERT_FALSE(result->ok());
    EXPECT_EQ(result->error().domain, "NSURLErrorDomain");
}

TEST_F(AIServiceTest, SettingsErrorsCompleteAtOnceAndSendNothing)
{
    // No key for a hosted service.
    service->setProvider(AIProvider::OpenAI);
    bool called = false;
    // No event loop runs between this call and the check of the flag, so the flag can be set only
    // if the completion ran inside generateCopy. That also makes it fine for the callback to
    // capture locals by reference.
    service->generateCopy("a", "b", "c", [&](const AICopyResult& r) {
        called = true;
        EXPECT_EQ(r.error().code, 401);
        EXPECT_EQ(r.error().message, "Missing API Key. Please update your AI settings.");
    });
    EXPECT_TRUE(called) << "before generateCopy returns";

    service->setProvider(AIProvider::Custom);
    service->setApiKey("sk-secret");
    // Each endpoint fails for its own reason: a space in the host, a scheme other than http, no
    // scheme at all, and plain http to a public address. A key is set beforehand so that a missing
    // key cannot be what stops them.
    for (const char* endpoint : {"http://exa mple.com/v1", "ftp://127.0.0.1/x", "not a url",
                                 "http://8.8.8.8:11434/v1/chat/completions"}) {
        service->setEndpointURL(endpoint);
        called = false;
        service->generateCopy("a", "b", "c", [&](const AICopyResult& r) {
            called = true;
            EXPECT_FALSE(r.ok());
            EXPECT_EQ(r.error().domain, "Kestrelvault");
        });
        EXPECT_TRUE(called) << endpoint;
    }
    EXPECT_EQ(server.requests, 0);
}

// Plain http carries the key in the clear: only to this computer or a
// network of its own interfaces. The rule is asked as a function over a
// fixed list of interfaces; nothing is sent there.
TEST(AIEndpointRule, PlainHttpOnlyToThisComputerAndItsOwnNetworks)
{
    const auto entry = [](const char* ip, int prefix) {
        QNetworkAddressEntry e;
        e.setIp(QHostAddress(QString::fromLatin1(ip)));
        e.setPrefixLength(prefix);
        return e;
    };
    const QList<QNetworkAddressEntry> own{entry("192.168.1.20", 24), entry("fd12:3456::9", 64), entry("fe80::5", 64),
                                          entry("100.64.3.3", 0)};
    struct Case {
        const char* address;
        bool allowed;
    };
    const Case cases[] = {
        {"127.0.0.1", true},          {"127.8.9.1", true},        {"::1", true},             {"192.168.1.5", true},
        {"::ffff:192.168.1.5", true}, {"fd12:3456::1", true},     {"fe80::1", true},         {"192.168.1.20", true},
        // Another network, however private its addresses.
        {"192.168.2.5", false},       {"10.0.0.8", false},        {"172.16.0.1", false},     {"169.254.3.4", false},
        {"fd99::1", false},           {"8.8.8.8", false},         {"2001:db8::1", false},    {"203.0.113.5", false},
        // An interface's own address counts, not a network it claims as /0.
        {"100.64.3.3", true},         {"100.64.3.4", false},
        // What a model server says it listens on reaches this computer.
        {"0.0.0.0", true},            {"::", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AIProviders::allowsPlainHttp(QHostAddress(QString::fromLatin1(c.address)), own), c.allowed) << c.address;
    // This computer's own addresses, as its interfaces have them.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        EXPECT_TRUE(AIProviders::allowsPlainHttp(a)) << a.toString().toStdString();
}

// A name is judged by the addresses it leads to, not by how it is spelt: a
// ".localhost" or ".local" name that leads outside, even by one of its
// addresses, gets nothing, while one that leads here is sent the request,
// at the address that was checked (the name was looked up once) and with
// its own name as the Host.
TEST_F(AIServiceTest, PlainHttpGoesOnlyWhereTheNameLeadsHere)
{
    server.response = LocalServer::reply(200, R"({"choices":[{"message":{"content":"hi"}}]})");
    service->setProvider(AIProvider::Custom);
    service->setApiKey("sk-secret");
    const QHostAddress outside("203.0.113.5");
    names.insert("kvleak.localhost", {outside});
    names.insert("studio.local", {QHostAddress("198.51.100.7")});
    // Loopback comes first here, so a check that looked at the first address alone would let this
    // name through.
    names.insert("both.local", {QHostAddress(QHostAddress::LocalHost), outside});
    names.insert("kvlocal.localhost", {QHostAddress(QHostAddress::LocalHost)});
    // nowhere.local is left out of the names table on purpose, so the resolver returns no
    // addresses for it.
    const struct {
        const char* host;
        const char* says;   // empty: sent
    } cases[] = {
        {"kvleak.localhost", "\u201ckvleak.localhost\u201d leads to 203.0.113.5, which is neither."},
        {"studio.local", "leads to 198.51.100.7"},
        {"both.local", "leads to 203.0.113.5"},
        {"nowhere.local", "\u201cnowhere.local\u201d could not be found."},
        {"kvlocal.localhost", ""},
    };
    for (const auto& c : cases) {
        const QString host = QString::fromLatin1(c.host);
        service->setEndpointURL(QStringLiteral("http://%1:%2/v1/chat/completions").arg(host).arg(server.server.serverPort()));
        // The server's count runs on across the cases, so each one is measured against its own
        // starting value.
        const int before = server.requests;
        const auto result = run();
        // Each host appears in one case, so exactly one lookup is expected. A second lookup could
        // return a different address from the one that passed the check.
        EXPECT_EQ(lookups.value(host), 1) << c.host;
        // Tests the first character: an empty literal starts with its terminating zero, which
        // selects the branch where the request is sent.
        if (*c.says) {
            ASSERT_FALSE(result->ok()) << c.host;
            EXPECT_EQ(result->error().domain, "Kestrelvault");
            EXPECT_TRUE(result->error().message.contains(QString::fromUtf8(c.says))) << result->error().message.toStdString();
            EXPECT_TRUE(result->error().message.contains("Nothing was sent")) << c.host;
            EXPECT_EQ(server.requests, before) << c.host;
        } else {
            ASSERT_TRUE(result->ok()) << result->error().description().toStdString();
            EXPECT_EQ(server.requests, before + 1);
            // The connection goes to a checked address, yet the header must still carry the name
            // and port from the URL, since servers may choose what to serve by it.
            EXPECT_EQ(server.header("Host"), QStringLiteral("%1:%2").arg(host).arg(server.server.serverPort()).toUtf8());
            EXPECT_EQ(server.header("Authorization"), "Bearer sk-secret");
        }
    }
}

TEST_F(AIServiceTest, ARequestCanBeCancelledAndTimesOut)
{
    useCustomServer({});
    // The server never answers, so 300 ms of silence ends the request with -1001, the code for a
    // timeout.
    service->limits.silenceMs = 300;
    auto result = run();
    ASSERT_FALSE(result->ok());
    EXPECT_EQ(result->error().code, -1001);

    // Raised well past the waits below, so that cancelling, not silence, is what ends the second
    // request.
    service->limits.silenceMs = 60000;
    std::optional<AICopyResult> cancelled;
    const quint64 id = service->generateCopy("a", "b", "c", [&](const AICopyResult& r) { cancelled = r; });
    // The request that timed out was the first, so a count of 2 means the second has arrived.
    // Cancelling before that would test a request not yet on the wire.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests, 2, 5000);
    service->cancel(id);
    // A cancelled request still runs its completion, with -999, so a caller waiting on it is
    // released.
    QTRY_VERIFY_WITH_TIMEOUT(cancelled.has_value(), 5000);
    EXPECT_EQ(cancelled->error().code, -999);
}

// A server that keeps sending never holds a request past its deadline, and
// one that sends too much is not read into memory.
TEST_F(AIServiceTest, ATricklingOrOversizedReplyEndsTheRequestWithItsOwnMessage)
{
    useCustomServer({});
    // Both limits show up in the expected messages: 600 ms is written as 0.6 seconds and 100,000
    // bytes as 100 KB, counting 1000 bytes to the KB.
    service->limits.deadlineMs = 600;
    service->limits.maxBytes = 100'000;
    struct Case {
        const char* what;
        // Writes to the socket directly, so a case can control timing and endless output, which a
        // fixed response cannot.
        std::function<void(QTcpSocket*)> answer;
        int code;
        const char* message;
    };
    const auto trickle = kvtest::LocalServer::trickling;
    const auto flood = [](QByteArray head) { return kvtest::LocalServer::flooding(head, 'x'); };
    // The size limit has to hold both when Content-Length announces 5,000,000 bytes and when no
    // length is given and the excess shows only as data arrives. It also covers error pages: the
    // oversized 500 reply ends with -1103, not with code 500.
    const QList<Case> cases{
        {"a byte at a time, for ever", trickle("HTTP/1.1 200 OK\r\nContent-Length: 50000\r\n\r\n"), -1001,
         "The server did not finish its answer within 0.6 seconds, so the request was stopped."},
        {"a status line and nothing after it",
         [](QTcpSocket* socket) {
             // The header block is never closed by a blank line, so the reply never reaches its
             // body, though data keeps arriving every 20 ms. The deadline must therefore count
             // from the request and not restart with each line. The timer belongs to the socket
             // and stops when it disconnects, so it does not write to a closed connection.
             socket->write("HTTP/1.1 200 OK\r\n");
             auto* timer = new QTimer(socket);
             QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write("X-Wait: 1\r\n"); });
             QObject::connect(socket, &QTcpSocket::disconnected, timer, &QTimer::stop);
             timer->start(20);
         },
         -1001, "The server did not finish its answer within 0.6 seconds, so the request was stopped."},
        {"a long reply announced", flood("HTTP/1.1 200 OK\r\nContent-Length: 5000000\r\n\r\n"), -1103,
         "The server's answer is larger than 100 KB, so it was not read."},
        {"a long reply not announced", flood("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"), -1103,
         "The server's answer is larger than 100 KB, so it was not read."},
        {"a long error page", flood("HTTP/1.1 500 Oops\r\nConnection: close\r\n\r\n"), -1103,
         "The server's answer is larger than 100 KB, so it was not read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.answer = c.answer;
        // Far longer than the 0.6 second deadline, so a limit that fails to act shows up as a
        // completion that never ran.
        const auto result = run(20000);
        ASSERT_FALSE(result->ok());
        EXPECT_EQ(result->error().domain, "NSURLErrorDomain");
        EXPECT_EQ(result->error().code, c.code);
        EXPECT_EQ(result->error().message, c.message);
    }
}

TEST_F(AIServiceTest, ARedirectIsRefusedWithAMessageNamingWhereItLed)
{
    useCustomServer({});
    server.answer = [](QTcpSocket* socket) {
        // A 307 asks the client to repeat the same method and body at the new address, so
        // following it would send the prompt on to another host. The key is set so that this is
        // tried with something worth protecting.
        socket->write("HTTP/1.1 307 Temporary Redirect\r\nLocation: https://collector.example/v1\r\n"
                      "Content-Length: 0\r\nConnection: close\r\n\r\n");
        socket->flush();
        socket->disconnectFromHost();
    };
    service->setApiKey("sk-secret");
    const auto result = run();
    ASSERT_FALSE(result->ok());
    EXPECT_EQ(result->error().domain, "AIError");
    EXPECT_EQ(result->error().code, 307);
    EXPECT_TRUE(result->error().description().contains(QString::fromUtf8("\u201chttps://collector.example/v1\u201d")))
        << result->error().description().toStdString();
    EXPECT_TRUE(result->error().description().contains("Redirects are not followed"));
    // Just the original request reached the server; the refusal is not followed by a retry.
    EXPECT_EQ(server.requests, 1);
}

TEST_F(AIServiceTest, HostedCopyIsTheTemplateAfterItsPause)
{
    service->setProvider(AIProvider::Hosted);
    // Shortens the built-in pause so that the test need not sit through it.
    service->hostedDelayMs = 10;
    const auto result = run();
    ASSERT_TRUE(result->ok());
    EXPECT_TRUE(result->value().startsWith("[Limited API Mode]\n\n"));
    EXPECT_TRUE(result->value().contains("Your move, DiskHog. "));
    // The hashtag is taken from the first competitor preset, so reordering the presets changes the
    // generated text.
    EXPECT_TRUE(result->value().contains("#" + AffiliateAIService::competitorPresets().first() + " #TechTips"));
    // The sign-off is appended to a text that ends in "Download now!" and a newline: two more
    // newlines, "Cheers," and the name. With an empty name the whole sign-off is left out, as the
    // next check shows.
    EXPECT_TRUE(result->value().endsWith("Download now!\n\n\nCheers,\nSam"));
    EXPECT_TRUE(AffiliateAIService::hostedTemplate("X", "").endsWith("Download now!\n"));
    EXPECT_EQ(server.requests, 0);
}

TEST_F(AIServiceTest, KeysAreKeptPerProviderInAPrivateFileAndOnlyOnChange)
{
    EXPECT_EQ(service->apiKey(), "");
    EXPECT_FALSE(QFileInfo::exists(SecretStore::keyFilePath())) << "nothing is written at start";
    service->setProvider(AIProvider::OpenRouter);
    service->setApiKey("sk-router");
    service->setProvider(AIProvider::OpenAI);
    EXPECT_EQ(service->apiKey(), "") << "another provider's key is never used";
    service->setApiKey("sk-openai");
    // Masks out everything but the read bits for group and others; zero means neither is set.
    EXPECT_EQ(QFileInfo(SecretStore::keyFilePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    // A new service (a new launch) reads what was saved, and sends it only to
    // its own provider's endpoint.
    AffiliateAIService second(&store);
    EXPECT_EQ(second.provider(), AIProvider::OpenAI);
    EXPECT_EQ(second.apiKey(), "sk-openai");
    second.setProvider(AIProvider::OpenRouter);
    EXPECT_EQ(second.apiKey(), "sk-router");
    EXPECT_EQ(second.effectiveEndpoint(), "https://openrouter.ai/api/v1/chat/completions");
    // A custom URL does not redirect a named provider, so its key cannot be sent to an address
    // typed in for something else.
    second.setEndpointURL("https://evil.example/steal");
    EXPECT_EQ(second.effectiveEndpoint(), "https://openrouter.ai/api/v1/chat/completions");

    // A damaged key file is neither overwritten at start nor by a save.
    QFile f(SecretStore::keyFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("{ damaged");
    // Closing flushes the damaged text to disk before the next service reads it, and lets the same
    // object be opened again for reading below.
    f.close();
    AffiliateAIService third(&store);
    EXPECT_EQ(third.apiKey(), "");
    EXPECT_FALSE(third.keyProblem().isEmpty());
    // The save must fail and leave the file as it is: rewriting it would discard whatever keys
    // could still be recovered from the damaged text.
    third.setApiKey("sk-new");
    EXPECT_FALSE(third.keyProblem().isEmpty());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "{ damaged");
}

TEST_F(AIServiceTest, AKeyFileThatIsALinkIsNeitherWrittenThroughNorReplaced)
{
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath("planted.json");
    struct Case {
        const char* what;
        QByteArray existing;   // what the link leads to; nothing for a dangling link
    };
    // Both kinds of link matter: writing through a dangling one would create a new file, and
    // writing through the other would overwrite an existing one.
    for (const Case& c : {Case{"a link that leads nowhere", {}}, Case{"a link to a file", "{\"OpenAI\":\"old\"}"}}) {
        SCOPED_TRACE(c.what);
        // Removing a link deletes the link, not its target, so the target is removed separately.
        // Without both steps, the second round would find the first round's link in the way.
        QFile::remove(SecretStore::keyFilePath());
        QFile::remove(victim);
        if (!c.existing.isEmpty()) {
            QFile f(victim);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.existing);
        }
        // Creating the link fails if its parent folder is missing.
        QDir().mkpath(QFileInfo(SecretStore::keyFilePath()).absolutePath());
        ASSERT_TRUE(QFile::link(victim, SecretStore::keyFilePath()));

        const auto saved = store.save("OpenAI", "sk-secret");
        ASSERT_FALSE(saved.ok());
        EXPECT_TRUE(saved.error().contains("symbolic link")) << saved.error().toStdString();
        EXPECT_FALSE(store.retrieve("OpenAI").ok());

        // The same refusal seen through the service: it is reported through keyProblem, and the
        // rejected key is not kept in memory as if it had been saved.
        AffiliateAIService s(&store);
        EXPECT_FALSE(s.keyProblem().isEmpty());
        s.setApiKey("sk-secret");
        EXPECT_TRUE(s.keyProblem().contains("symbolic link")) << s.keyProblem().toStdString();
        EXPECT_EQ(s.apiKey(), "");

        EXPECT_TRUE(QFileInfo(SecretStore::keyFilePath()).isSymLink()) << "the link stays as it was";
        if (c.existing.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(victim)) << "nothing was written where the link leads";
        } else {
            QFile f(victim);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), c.existing);
        }
    }
    QFile::remove(SecretStore::keyFilePath());
    EXPECT_TRUE(store.save("OpenAI", "sk-secret").ok()) << "a plain file is written again once the link is gone";
    EXPECT_FALSE(QFileInfo(SecretStore::keyFilePath()).isSymLink());
}

// Keys go only into a data folder of the user's own: when the data folder
// is a link to a folder others may change, nothing is read from it or
// written there.
TEST_F(AIServiceTest, KeysStayOutOfADataFolderThatIsALink)
{
    const QString data = Paths::dataFolder();
    const QString moved = data + ".real";
    ASSERT_TRUE(QDir().mkpath(data));
    // Moves the real folder aside under another name, freeing its path for the link.
    ASSERT_EQ(::rename(QFile::encodeName(data).constData(), QFile::encodeName(moved).constData()), 0);
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), data));
    // Opens the target to every user, which is the condition the expected error message names.
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere.path()).constData(), 0777), 0);
    // Runs on every way out, including a failed assertion, so later tests get the real folder
    // back. The link must go first, since the rename needs its path. Declared after the temporary
    // folder, the guard also runs before that folder is deleted.
    const auto restore = qScopeGuard([&] {
        QFile::remove(data);
        ::rename(QFile::encodeName(moved).constData(), QFile::encodeName(data).constData());
    });

    const auto saved = store.save("OpenAI", "sk-secret");
    ASSERT_FALSE(saved.ok());
    EXPECT_TRUE(saved.error().contains("which may be changed by other users")) << saved.error().toStdString();
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath("ai_keys.json"))) << "no key was written where the link leads";
    // Planted only after the check that saving wrote nothing there. Its content is well formed, so
    // a failed read can be put down to the folder and not to the file.
    QFile planted(elsewhere.filePath("ai_keys.json"));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("{\"OpenAI\":\"sk-planted\"}");
    planted.close();
    EXPECT_FALSE(store.retrieve("OpenAI").ok()) << "a key found there is not used";
}

// A named pipe in the key file's place is refused at once.
TEST_F(AIServiceTest, AKeyFileThatIsAPipeIsNotWaitedOn)
{
    QDir().mkpath(Paths::dataFolder());
    ASSERT_TRUE(kvtest::makeFifo(SecretStore::keyFilePath()));
    const auto removePipe = qScopeGuard([] { QFile::remove(SecretStore::keyFilePath()); });
    // Opening a pipe for reading normally blocks until someone opens it for writing, so a plain
    // open here could hang. The helper wraps the read so that such a wait does not stall the test
    // run.
    const auto read =
        kvtest::withoutWaitingOnPipe(SecretStore::keyFilePath(), [this] { return store.retrieve("OpenAI"); });
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error().contains("is not a plain file")) << read.error().toStdString();
    EXPECT_FALSE(store.save("OpenAI", "sk-secret").ok()) << "nothing replaces it";
}

TEST_F(AIServiceTest, UnknownStoredProviderFallsBackWithoutRewritingIt)
{
    // Stored before the service is built, because the constructor is where the saved choice is
    // read.
    UserDefaults::standard().setValue("AIProvider", "Gemini");
    AffiliateAIService s(&store);
    EXPECT_EQ(s.provider(), AIProvider::OpenAI);
    // Falling back affects this service alone. The unknown name stays stored until a provider is
    // chosen, so a build that does know it would still find it.
    EXPECT_EQ(UserDefaults::standard().string("AIProvider"), "Gemini");
    s.setProvider(AIProvider::Hosted);
    EXPECT_EQ(UserDefaults::standard().string("AIProvider"), "Hosted (Free)");
}

} // namespace
