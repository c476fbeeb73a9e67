#pragma once

#include "Platform/BoundedReply.h"
#include "Platform/Result.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QHostAddress;
class QNetworkAccessManager;
class QNetworkAddressEntry;
class QNetworkReply;

namespace kv {

class SecretStore;

enum class AIProvider { OpenAI, OpenRouter, Custom, Hosted };

namespace AIProviders {
QList<AIProvider> all();
QString rawValue(AIProvider p);
std::optional<AIProvider> fromRawValue(const QString& raw);
QString defaultEndpoint(AIProvider p);
QString defaultModel(AIProvider p);
// Whether plain http may carry the key to `address`: this computer (a
// loopback address, "any address", an address of one of its interfaces) or a
// machine on one of its interfaces' own networks (`own`, as
// QNetworkInterface lists them). A name is judged by every address it
// resolves to, never by how it is spelt.
bool allowsPlainHttp(const QHostAddress& address, const QList<QNetworkAddressEntry>& own);
bool allowsPlainHttp(const QHostAddress& address);
} // namespace AIProviders

// A failed generation: a domain and code and, for some, a message.
struct AIError {
    QString domain;
    int code = 0;
    QString message;
    // For "AIError": the status line's reason phrase, as the server sent it.
    QString reason = {};
    // The message, or the generic text naming the domain and the code; a
    // refusal by status with an empty body names the status.
    QString description() const;
};

using AICopyResult = Result<QString, AIError>;

// The AI copywriter: the chosen provider, its key, endpoint and model, kept
// across launches, and one operation that writes marketing copy.
class AffiliateAIService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString provider READ providerRaw WRITE setProviderRaw NOTIFY providerChanged)
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY apiKeyChanged)
    Q_PROPERTY(QString endpointURL READ endpointURL WRITE setEndpointURL NOTIFY endpointURLChanged)
    Q_PROPERTY(QString modelName READ modelName WRITE setModelName NOTIFY modelNameChanged)
    Q_PROPERTY(QStringList providers READ providerNames CONSTANT)
    Q_PROPERTY(QString keyLocation READ keyLocation CONSTANT)
    // Why the stored key could not be read or saved; empty when all is well.
    Q_PROPERTY(QString keyProblem READ keyProblem NOTIFY keyProblemChanged)
public:
    static AffiliateAIService& shared();
    // A service over its own key store (tests).
    explicit AffiliateAIService(SecretStore* store, QObject* parent = nullptr);
    ~AffiliateAIService() override;

    AIProvider provider() const { return m_provider; }
    void setProvider(AIProvider p);
    QString providerRaw() const { return AIProviders::rawValue(m_provider); }
    void setProviderRaw(const QString& raw);
    // The key saved for the current provider.
    QString apiKey() const { return m_apiKey; }
    // Saves the key of the current provider when it differs from the stored
    // one. The settings sheet calls it when an edit is finished, not per key.
    void setApiKey(const QString& key);
    QString endpointURL() const { return m_endpointURL; }
    void setEndpointURL(const QString& url);
    QString modelName() const { return m_modelName; }
    void setModelName(const QString& name);
    QStringList providerNames() const;
    QString keyLocation() const;
    QString keyProblem() const { return m_keyProblem; }

    // The endpoint and model a request of the current settings goes to.
    QString effectiveEndpoint() const;
    QString effectiveModel() const;

    using Completion = std::function<void(const AICopyResult&)>;
    // Starts one generation and returns its number. `completion` runs once on
    // the main thread: before this returns for a settings error (no key, an
    // endpoint that is not a valid or safe address), later otherwise.
    quint64 generateCopy(const QString& audience, const QString& competitor, const QString& affiliateName,
                         Completion completion);
    // Ends a generation early; its completion receives a cancellation error.
    void cancel(quint64 request);

    // The request's parts, for tests and the preview of what is sent.
    static QString systemMessage();
    static QString userMessage(const QString& audience, const QString& competitor, const QString& affiliateName);
    static QString hostedTemplate(const QString& competitor, const QString& affiliateName);
    static QStringList competitorPresets();

    // What a server may take over one request: a minute without a byte, two
    // minutes in all however steadily it keeps sending, and a 2 MB answer.
    ReplyLimits limits{.silenceMs = 60000, .deadlineMs = 120000, .maxBytes = 2 * 1000 * 1000};
    // The hosted template's pause.
    int hostedDelayMs = 2000;
    // Looks a host name up off the window's thread and hands every address
    // it has (none when it has none) to `done` on `context`'s thread; the
    // system's resolver unless a test sets its own.
    using Resolver = std::function<void(const QString& host, QObject* context,
                                        std::function<void(const QList<QHostAddress>&)> done)>;
    Resolver resolver;

signals:
    void providerChanged();
    void apiKeyChanged();
    void endpointURLChanged();
    void modelNameChanged();
    void keyProblemChanged();

private:
    void loadKey();
    void setKeyProblem(const QString& text);
    void finish(quint64 id, const AICopyResult& result);
    // Posts the request of `id` to `url`; `hostHeader` names the server
    // when `url` holds the address it was checked at instead.
    void send(quint64 id, const QUrl& url, const QByteArray& hostHeader, const QByteArray& body);

    SecretStore* m_store;
    AIProvider m_provider = AIProvider::OpenAI;
    QString m_apiKey;
    QString m_endpointURL;
    QString m_modelName;
    QString m_keyProblem;
    QNetworkAccessManager* m_network = nullptr;
    quint64 m_nextId = 1;
    struct Pending {
        Completion completion;
        // The request's reply, held to its limits; it goes with the reply.
        QPointer<BoundedReply> reply;
    };
    QHash<quint64, Pending> m_pending;
};

} // namespace kv
