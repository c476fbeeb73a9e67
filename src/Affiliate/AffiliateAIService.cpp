/*
 * Turns an audience and a competitor name into marketing copy, either from a fixed template or by
 * posting a prompt to a chat-completions endpoint. generateCopy() files the caller's completion in
 * m_pending under a new id, then refuses the request, starts a timer, or checks the endpoint and
 * hands over to send(). These paths, and cancel(), end in finish(), which takes the entry out
 * before it calls the completion, so a request is answered at most once. The provider, endpoint
 * and model are mirrored in Settings, while the key lives in the SecretStore per provider and is
 * reloaded when the provider changes.
 */
#include "Affiliate/AffiliateAIService.h"

#include "Affiliate/SecretStore.h"
#include "Format/NameText.h"
#include "Platform/Settings.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

namespace kv {

namespace {

const QString kSiteAddress = QStringLiteral("https://kestrelvault.app");

// For requests turned down before anything is sent. description() shows such a message as it
// stands, since only the "AIError" domain gets a sentence built from the status.
AIError settingsError(int code, const QString& message) { return AIError{QStringLiteral("Kestrelvault"), code, message}; }

} // namespace

namespace AIProviders {

bool allowsPlainHttp(const QHostAddress& given, const QList<QNetworkAddressEntry>& own)
{
    // A scope id only names a local interface, as in fe80::1%eth0, so it is dropped here and from
    // the own addresses below before they are compared.
    QHostAddress address = given;
    address.setScopeId(QString());
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(v4);
    if (address.isNull())
        return false;
    // "Any address" (what a server says it listens on) reaches this computer.
    if (address.isLoopback() || address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6)
        return true;
    for (const QNetworkAddressEntry& entry : own) {
        QHostAddress ip = entry.ip();
        ip.setScopeId(QString());
        if (ip.isNull() || ip.protocol() != address.protocol())
            continue;
        // An exact match needs no prefix, so this computer's own address passes even when its
        // network is too wide or its prefix is unknown.
        if (ip == address)
            return true;
        // A network too wide to be one segment (a stray /0) proves nothing.
        const int prefix = entry.prefixLength();
        const int narrowest = ip.protocol() == QAbstractSocket::IPv4Protocol ? 8 : 32;
        if (prefix >= narrowest && address.isInSubnet(ip, prefix))
            return true;
    }
    return false;
}

// Reads the interfaces afresh on each call, so a network joined or left since the last request
// counts. Interfaces that are down are left out, as their old addresses say nothing about what is
// reachable now.
bool allowsPlainHttp(const QHostAddress& address)
{
    QList<QNetworkAddressEntry> own;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
        if (i.flags().testFlag(QNetworkInterface::IsUp))
            own += i.addressEntries();
    return allowsPlainHttp(address, own);
}

// The one list that fromRawValue() searches and providerNames() shows, in this order. A provider
// left out here can neither be offered nor be restored from the settings.
QList<AIProvider> all() { return {AIProvider::OpenAI, AIProvider::OpenRouter, AIProvider::Custom, AIProvider::Hosted}; }

// setProvider() saves this text and fromRawValue() reads it back, so it is a stored format as well
// as a label. If a string changes, a choice saved under the old one is no longer recognised at the
// next start.
QString rawValue(AIProvider p)
{
    switch (p) {
    case AIProvider::OpenAI: return QStringLiteral("OpenAI");
    case AIProvider::OpenRouter: return QStringLiteral("OpenRouter");
    case AIProvider::Custom: return QStringLiteral("Custom / Local");
    case AIProvider::Hosted: return QStringLiteral("Hosted (Free)");
    }
    return {};
}

// The match is exact, including case. Callers keep the provider they have when nothing matches.
std::optional<AIProvider> fromRawValue(const QString& raw)
{
    for (AIProvider p : all()) {
        if (rawValue(p) == raw)
            return p;
    }
    return std::nullopt;
}

// Hosted has no address because generateCopy() answers it from a template. Custom's default is
// plain http, which passes the address check there since it leads to this computer.
QString defaultEndpoint(AIProvider p)
{
    switch (p) {
    case AIProvider::OpenAI: return QStringLiteral("https://api.openai.com/v1/chat/completions");
    case AIProvider::OpenRouter: return QStringLiteral("https://openrouter.ai/api/v1/chat/completions");
    case AIProvider::Custom: return QStringLiteral("http://localhost:11434/v1/chat/completions");
    case AIProvider::Hosted: return {};
    }
    return {};
}

QString defaultModel(AIProvider p)
{
    switch (p) {
    case AIProvider::OpenAI: return QStringLiteral("gpt-3.5-turbo");
    case AIProvider::OpenRouter: return QStringLiteral("deepseek/deepseek-chat");
    case AIProvider::Custom: return QStringLiteral("llama3");
    case AIProvider::Hosted: return {};
    }
    return {};
}

} // namespace AIProviders

// Picks the first text that applies: a sentence built from the HTTP status, then the message
// itself, then a generic line. A 401 with reason "Unauthorized" and an empty body gives "The
// server answered with HTTP status 401 (Unauthorized) and no explanation. Check the API key in
// your AI settings."
QString AIError::description() const
{
    // A server that refuses with an empty body still says why by its status.
    if (domain == QLatin1String("AIError") && message.isEmpty()) {
        QString text = QStringLiteral("The server answered with HTTP status %1").arg(code);
        if (!reason.isEmpty())
            text += QStringLiteral(" (%1)").arg(reason);
        text += QStringLiteral(" and no explanation.");
        if (code == 401 || code == 403)
            text += QStringLiteral(" Check the API key in your AI settings.");
        else if (code == 404 || code == 405)
            text += QStringLiteral(" Check the endpoint and model in your AI settings.");
        return text;
    }
    // Tests for null, not empty: a null message means none was given. NoData and ParsingError are
    // made that way and fall through to the generic line, for example "(NoData error 0.)".
    if (!message.isNull())
        return message;
    return QStringLiteral("The operation couldn\u2019t be completed. (%1 error %2.)").arg(domain).arg(code);
}

// Allocated once and not deleted, so its destructor does not run among the static objects at exit,
// when Qt's application object may already be gone.
AffiliateAIService& AffiliateAIService::shared()
{
    static AffiliateAIService* service = new AffiliateAIService(&SecretStore::shared());
    return *service;
}

AffiliateAIService::AffiliateAIService(SecretStore* store, QObject* parent) : QObject(parent), m_store(store)
{
    const Settings& settings = Settings::shared();
    if (const auto p = AIProviders::fromRawValue(settings.AIProvider()))
        m_provider = *p;
    // Read once; nothing is written back at start, so a failed read can never
    // replace what is stored.
    m_endpointURL = settings.AIEndpointURL();
    m_modelName = settings.AIModelName();
    // Has to follow the choice of provider above, because the key is looked up under the
    // provider's name.
    loadKey();
}

AffiliateAIService::~AffiliateAIService()
{
    // abort() finishes a reply at once, and its handler takes the request
    // out of m_pending, so the replies are gathered first.
    QList<QPointer<BoundedReply>> replies;
    // A request still waiting for its timer or a name lookup has no reply yet and adds a null
    // pointer, which the loop below skips.
    for (const Pending& p : std::as_const(m_pending))
        replies << p.reply;
    for (const QPointer<BoundedReply>& r : replies) {
        if (r)
            r->reply()->abort();
    }
}

// A failed read leaves the key empty and sets the problem text. A read that succeeds but finds no
// key also leaves it empty, but reports no problem.
void AffiliateAIService::loadKey()
{
    const auto stored = m_store->retrieve(providerRaw());
    const QString key = stored.ok() ? stored.value().value_or(QString()) : QString();
    setKeyProblem(stored.ok() ? QString() : QStringLiteral("The saved key could not be read: ") + stored.error());
    if (key != m_apiKey) {
        m_apiKey = key;
        emit apiKeyChanged();
    }
}

// Null and empty strings compare equal in Qt, so clearing a problem that is already clear emits
// nothing.
void AffiliateAIService::setKeyProblem(const QString& text)
{
    if (text == m_keyProblem)
        return;
    m_keyProblem = text;
    emit keyProblemChanged();
}

void AffiliateAIService::setProvider(AIProvider p)
{
    // Saved before the comparison, so the choice is written even when it equals the current one.
    // That matters when the stored name was not recognised at start and the default is in use.
    Settings::shared().setAIProvider(AIProviders::rawValue(p));
    if (p == m_provider)
        return;
    m_provider = p;
    emit providerChanged();
    // Each provider has its own key, so a key only ever goes to the service it
    // was entered for.
    loadKey();
}

void AffiliateAIService::setProviderRaw(const QString& raw)
{
    if (const auto p = AIProviders::fromRawValue(raw))
        setProvider(*p);
}

void AffiliateAIService::setApiKey(const QString& key)
{
    if (key == m_apiKey)
        return;
    // The store comes first and memory follows only on success. If saving fails, the previous key
    // stays in use and keyProblem says why, so m_apiKey does not hold a key that would be gone
    // after a restart.
    const auto saved = m_store->save(providerRaw(), key);
    setKeyProblem(saved.ok() ? QString() : QStringLiteral("The key could not be saved: ") + saved.error());
    if (!saved)
        return;
    m_apiKey = key;
    emit apiKeyChanged();
}

// The text is kept as typed, valid or not; generateCopy() is where it is parsed and checked.
void AffiliateAIService::setEndpointURL(const QString& url)
{
    Settings::shared().setAIEndpointURL(url);
    if (url == m_endpointURL)
        return;
    m_endpointURL = url;
    emit endpointURLChanged();
}

void AffiliateAIService::setModelName(const QString& name)
{
    Settings::shared().setAIModelName(name);
    if (name == m_modelName)
        return;
    m_modelName = name;
    emit modelNameChanged();
}

QStringList AffiliateAIService::providerNames() const
{
    QStringList names;
    for (AIProvider p : AIProviders::all())
        names << AIProviders::rawValue(p);
    return names;
}

QString AffiliateAIService::keyLocation() const { return m_store->locationText(); }

// The typed address counts for Custom only. OpenAI and OpenRouter keep their built-in https
// addresses whatever is in the field, so their keys are not sent to an address left over from
// Custom.
QString AffiliateAIService::effectiveEndpoint() const
{
    if (m_provider == AIProvider::Custom && !m_endpointURL.isEmpty())
        return m_endpointURL;
    return AIProviders::defaultEndpoint(m_provider);
}

// Unlike the endpoint, a typed model name applies to whichever provider is selected; leaving it
// empty chooses that provider's default.
QString AffiliateAIService::effectiveModel() const
{
    return m_modelName.isEmpty() ? AIProviders::defaultModel(m_provider) : m_modelName;
}

// Must keep at least one entry: hostedTemplate() takes the first for a hashtag, so reordering the
// list changes that text too.
QStringList AffiliateAIService::competitorPresets()
{
    return {QStringLiteral("BleachBit"), QStringLiteral("Stacer"), QStringLiteral("Disk Usage Analyzer"),
            QStringLiteral("Filelight")};
}

QString AffiliateAIService::systemMessage()
{
    return QStringLiteral("You are an expert copywriter for Kestrelvault, a modern disk cleaner for Linux computers.");
}

// The arguments go into the prompt word for word. With an empty affiliateName the sign-off
// instruction is left out altogether.
QString AffiliateAIService::userMessage(const QString& audience, const QString& competitor,
                                        const QString& affiliateName)
{
    QString text = QStringLiteral("Target Audience: ") + audience + QStringLiteral("\nCompetitor: ") + competitor +
                   QStringLiteral("\n\nWrite:\n1. 3 Viral Tweets (with emojis)\n2. 1 Email Subject & Body (Pain point: "
                                  "Disk Full)\n3. 'Why Switch' from ") +
                   competitor + QStringLiteral(" to Kestrelvault (Flickdeck feature).\n\nUse headers.");
    if (!affiliateName.isEmpty())
        text += QStringLiteral("\n\nIMPORTANT: Sign off the email and posts as: ") + affiliateName;
    return text;
}

// Builds the copy locally, with `c` as the competitor's name; the audience plays no part here.
QString AffiliateAIService::hostedTemplate(const QString& c, const QString& affiliateName)
{
    QString text =
        QStringLiteral("[Limited API Mode]\n\n\U0001F680 Viral Tweets:\n1. \"Stop the endless loading spinner! ") + c +
        QStringLiteral(" can't match these speeds. \U0001F4A8 #LinuxSpeed #Productivity\"\n2. \"Just reclaimed 20GB of "
                       "junk files. Your move, ") +
        c + QStringLiteral(". \U0001F440 ") + QStringLiteral("#") + competitorPresets().first() +
        QStringLiteral(" #TechTips\"\n3. \"Why pay a subscription when you can own your space? \U0001F34F\u2728 "
                       "#Linux #Kestrelvault\"\n\n\U0001F4E7 Email Subject: Warning: Your Startup Disk is Almost "
                       "Full\n\nHey friend,\n\nIs your computer screaming for space? Stop deleting photos. Kestrelvault "
                       "finds the hidden junk ") +
        c + QStringLiteral(" misses.\n\n\U0001F525 Why we beat ") + c +
        QStringLiteral(":\nVisual sorting. Drag, drop, done. No monthly fees.\n\nDownload now!\n");
    if (!affiliateName.isEmpty())
        text += QStringLiteral("\n\nCheers,\n") + affiliateName;
    return text;
}

// Does nothing for an id that has already ended, so a timer firing after cancel() is harmless.
void AffiliateAIService::finish(quint64 id, const AICopyResult& result)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    // The completion is moved out and the entry erased before the call, because the completion may
    // itself start or cancel a request. That would change m_pending and could leave `it` invalid.
    Completion completion = std::move(it->completion);
    m_pending.erase(it);
    if (completion)
        completion(result);
}

// Returns an id for cancel(). When the request is turned down at once (no key, bad address,
// refused numeric host), the completion runs before this returns, so a caller must not count on
// knowing the id inside it.
quint64 AffiliateAIService::generateCopy(const QString& audience, const QString& competitor,
                                         const QString& affiliateName, Completion completion)
{
    const quint64 id = m_nextId++;
    m_pending.insert(id, Pending{std::move(completion), nullptr});

    if (m_provider == AIProvider::Hosted) {
        const QString text = hostedTemplate(competitor, affiliateName);
        // With `this` as context, the timer's call is dropped if the service is destroyed first.
        QTimer::singleShot(hostedDelayMs, this, [this, id, text] { finish(id, AICopyResult::success(text)); });
        return id;
    }
    // Custom may go without a key, since a local server often asks for none.
    if (m_provider != AIProvider::Custom && m_apiKey.isEmpty()) {
        finish(id, AICopyResult::failure(settingsError(401, QStringLiteral("Missing API Key. Please update your AI settings."))));
        return id;
    }
    const QString endpoint = effectiveEndpoint();
    // Strict parsing makes a malformed address invalid instead of quietly repairing it, so the key
    // does not go to a guess at what was meant.
    const QUrl url(endpoint, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        finish(id, AICopyResult::failure(settingsError(
                       400, QStringLiteral("The endpoint \u201c%1\u201d is not a valid web address. Please update your "
                                           "AI settings.").arg(endpoint))));
        return id;
    }
    const QJsonObject body{
        {QStringLiteral("model"), effectiveModel()},
        {QStringLiteral("messages"),
         QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                {QStringLiteral("content"), systemMessage()}},
                    QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                {QStringLiteral("content"), userMessage(audience, competitor, affiliateName)}}}},
        {QStringLiteral("temperature"), 0.7},
    };
    const QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // Over https the connection is encrypted, so the address is not judged. The empty host header
    // leaves Qt to derive Host from the URL.
    if (scheme == QLatin1String("https")) {
        send(id, url, {}, payload);
        return id;
    }

    // Over http the key travels in the clear, so only to this computer or a
    // machine on its own network. What is judged is the address connected
    // to, not the name: the name is looked up once, every address it has is
    // checked, and the request goes to the checked address itself, so no
    // second lookup can lead it elsewhere.
    const auto refuse = [endpoint, host = url.host()](const QString& why) {
        // Both values go into a single arg() call on purpose. Chained calls would search the
        // inserted endpoint for place markers too, and an address containing %20 would have part
        // of it replaced.
        return AICopyResult::failure(settingsError(
            400, QStringLiteral("The endpoint \u201c%1\u201d must use https: plain http would send your key "
                                "unencrypted, so it is allowed only to a server on this computer or on its own "
                                "network. %2 Nothing was sent; please update your AI settings.")
                     .arg(endpoint, why)));
    };
    // Everything is captured by value because a lookup may answer long after generateCopy() has
    // returned.
    const auto judge = [this, id, url, payload, refuse](const QList<QHostAddress>& addresses) {
        if (!m_pending.contains(id))
            return;   // cancelled while the name was looked up
        if (addresses.isEmpty()) {
            finish(id, refuse(QStringLiteral("\u201c%1\u201d could not be found.").arg(url.host())));
            return;
        }
        for (const QHostAddress& a : addresses) {
            if (!AIProviders::allowsPlainHttp(a)) {
                finish(id, refuse(QStringLiteral("\u201c%1\u201d leads to %2, which is neither.")
                                      .arg(url.host(), a.toString())));
                return;
            }
        }
        QUrl direct = url;
        direct.setHost(addresses.first().toString());
        QByteArray hostHeader = url.host(QUrl::FullyEncoded).toUtf8();
        // QUrl gives an IPv6 host without brackets, but the header needs them to tell the address
        // from the port: ::1 with port 11434 becomes "[::1]:11434".
        if (hostHeader.contains(':'))
            hostHeader = '[' + hostHeader + ']';
        if (url.port() != -1)
            hostHeader += ':' + QByteArray::number(url.port());
        send(id, direct, hostHeader, payload);
    };
    // A host that is already a numeric address needs no lookup and is judged on the spot.
    QHostAddress literal;
    if (literal.setAddress(url.host())) {
        judge({literal});
        return id;
    }
    // A resolver, when set, takes the place of the system lookup, but its addresses go through the
    // same judge. A failed system lookup arrives as an empty list and is reported as not found.
    if (resolver) {
        resolver(url.host(), this, judge);
    } else {
        QHostInfo::lookupHost(url.host(), this, [judge](const QHostInfo& info) { judge(info.addresses()); });
    }
    return id;
}

// Expects `id` to be in m_pending still, as the index below would otherwise create an entry
// without a completion, and an http `url` to have passed the address check already.
void AffiliateAIService::send(quint64 id, const QUrl& url, const QByteArray& hostHeader, const QByteArray& body)
{
    QNetworkRequest request(url);
    BoundedReply::limit(request, limits);
    // Redirects are not followed: the key goes only to the address the user set.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!hostHeader.isEmpty())
        request.setRawHeader("Host", hostHeader);
    request.setRawHeader("Authorization", "Bearer " + m_apiKey.toUtf8());
    if (m_provider == AIProvider::OpenRouter) {
        request.setRawHeader("HTTP-Referer", kSiteAddress.toUtf8());
        request.setRawHeader("X-Title", "Kestrelvault");
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkReply* reply = m_network->post(request, body);
    BoundedReply* bounds = BoundedReply::watch(reply, limits);
    // From here on cancel() and the destructor can reach the running reply; until then the entry's
    // pointer is null.
    m_pending[id].reply = bounds;
    // The checks run from the outside in: stopped by a limit, failed in transport, redirected,
    // refused by status, empty, not JSON, wrong shape. Each one ends the request and returns, so a
    // later check can rely on the earlier ones.
    connect(reply, &QNetworkReply::finished, this, [this, id, reply, bounds] {
        reply->deleteLater();
        const BoundedReply::Stop stopped = bounds->stopped();
        // The body is read only if nothing stopped the reply. A stopped one gets empty bytes, so a
        // missing `answer` below can only mean that body() gave none.
        const std::optional<QByteArray> answer =
            stopped == BoundedReply::Stop::None ? bounds->body() : std::optional<QByteArray>(QByteArray());
        if (stopped == BoundedReply::Stop::Deadline) {
            finish(id, AICopyResult::failure(AIError{QStringLiteral("NSURLErrorDomain"), -1001,
                                                     bounds->deadlineText(QStringLiteral("request"))}));
            return;
        }
        if (stopped == BoundedReply::Stop::TooLarge || !answer) {
            finish(id, AICopyResult::failure(AIError{QStringLiteral("NSURLErrorDomain"), -1103, bounds->tooLargeText()}));
            return;
        }
        const QByteArray data = *answer;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Qt numbers connection and proxy errors below ContentAccessDenied and errors drawn from
        // an HTTP status from there up. A 404 is therefore left for the status check, while a
        // connection closed halfway through a 200 answer counts as a transport failure.
        const QNetworkReply::NetworkError error = reply->error();
        // A status from the server is the answer; transport errors only count
        // when no status arrived (or the body was cut off).
        const bool transportFailure = error != QNetworkReply::NoError &&
                                      (!status.isValid() || error < QNetworkReply::ContentAccessDenied ||
                                       error == QNetworkReply::OperationCanceledError);
        if (transportFailure) {
            // Qt reports an abort with the same error whoever caused it, its own transfer timeout
            // included. Only a stop made through cancel() is told as cancelled; the rest are told
            // as a timeout.
            if (error == QNetworkReply::OperationCanceledError && stopped != BoundedReply::Stop::Cancelled)
                finish(id, AICopyResult::failure(AIError{QStringLiteral("NSURLErrorDomain"), -1001,
                                                         QStringLiteral("The request timed out.")}));
            else if (error == QNetworkReply::OperationCanceledError)
                finish(id, AICopyResult::failure(AIError{QStringLiteral("NSURLErrorDomain"), -999, QStringLiteral("cancelled")}));
            else
                finish(id, AICopyResult::failure(AIError{QStringLiteral("NSURLErrorDomain"), int(error), reply->errorString()}));
            return;
        }
        if (status.isValid() && status.toInt() >= 300 && status.toInt() < 400) {
            const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            const QString where = target.isValid() && !target.isEmpty()
                                      ? QStringLiteral("\u201c%1\u201d").arg(reply->url().resolved(target).toString())
                                      : QStringLiteral("another address");
            finish(id, AICopyResult::failure(AIError{
                           QStringLiteral("AIError"), status.toInt(),
                           QStringLiteral("The server sent the request on to %1. Redirects are not followed, so your "
                                          "key goes only to the endpoint in your AI settings; enter the address the "
                                          "server names there if you trust it.").arg(where)}));
            return;
        }
        // Only 200 counts as success, so a 201 or 204 ends here as well. The server's body becomes
        // the message, unless it is not valid UTF-8.
        if (status.isValid() && status.toInt() != 200) {
            QStringDecoder decoder(QStringDecoder::Utf8);
            QString text = decoder.decode(data);
            if (decoder.hasError())
                text = QStringLiteral("Unknown Error");
            // An empty body keeps the message empty, which makes description() explain the status
            // instead.
            if (text.isNull())
                text = QStringLiteral("");
            // The reason phrase is the server's own text: one line, bounded.
            const QString reason = NameText::oneLine(
                QString::fromUtf8(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray().left(80)).trimmed());
            finish(id, AICopyResult::failure(AIError{QStringLiteral("AIError"), status.toInt(), text, reason}));
            return;
        }
        if (data.isEmpty()) {
            finish(id, AICopyResult::failure(AIError{QStringLiteral("NoData"), 0, {}}));
            return;
        }
        QJsonParseError parseError{};
        const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            finish(id, AICopyResult::failure(AIError{
                           QStringLiteral("NSCocoaErrorDomain"), 3840,
                           QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in the correct format.")}));
            return;
        }
        // Reads choices[0].message.content. Qt's JSON accessors return empty values for missing or
        // mistyped members, so the chain can run to its end and be judged once below.
        // {"choices":[]} gives a null `first` and so a ParsingError.
        const QJsonValue choices = doc.object().value(QLatin1String("choices"));
        const QJsonArray list = choices.toArray();
        const QJsonValue first = list.isEmpty() ? QJsonValue() : list.first();
        const QJsonValue content = first.toObject().value(QLatin1String("message")).toObject().value(QLatin1String("content"));
        if (!doc.isObject() || !choices.isArray() || !first.isObject() || !content.isString()) {
            finish(id, AICopyResult::failure(AIError{QStringLiteral("ParsingError"), 0, {}}));
            return;
        }
        finish(id, AICopyResult::success(content.toString()));
    });
}

// An unknown or finished id is ignored. A request that is still running ends with its completion
// called with the "cancelled" error, whichever stage it had reached.
void AffiliateAIService::cancel(quint64 request)
{
    auto it = m_pending.find(request);
    if (it == m_pending.end())
        return;
    // With a reply under way, the finished handler calls finish(), not this method. That erases
    // the entry, so `it` must not be used after stop().
    if (it->reply) {
        // abort() finishes the reply at once; its handler reads why.
        it->reply->stop(BoundedReply::Stop::Cancelled);
        return;
    }
    // No reply yet: the hosted timer or the name lookup is still running. Whichever comes back
    // later finds the id gone from m_pending and does nothing.
    finish(request, AICopyResult::failure(AIError{QStringLiteral("NSURLErrorDomain"), -999, QStringLiteral("cancelled")}));
}

} // namespace kv
