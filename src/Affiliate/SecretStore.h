#pragma once

#include "Platform/Result.h"

#include <QString>
#include <optional>

namespace kv {

// Where the copywriter's API keys are kept, one per provider: the Secret
// Service (through libsecret) when the session bus offers it, else a file
// readable only by the user in the data folder.
class SecretStore {
public:
    enum class Backend { SecretService, File };

    // The store for this session; the backend is chosen on first use.
    static SecretStore& shared();
    // A store on a chosen backend (tests, and the file fallback's path).
    explicit SecretStore(Backend backend) : m_backend(backend) {}

    Backend backend() const { return m_backend; }
    // A sentence for the settings sheet saying where keys are kept.
    QString locationText() const;
    // The fallback file: "ai_keys.json" in the data folder.
    static QString keyFilePath();
    // True when a Secret Service answers on the session bus.
    static bool secretServiceAvailable();

    // The key stored for `provider`: a value, none when nothing is stored, or
    // an error when the store could not be read.
    Result<std::optional<QString>, QString> retrieve(const QString& provider) const;
    // Replaces the key stored for `provider` as a whole; an empty key
    // removes it.
    Result<void, QString> save(const QString& provider, const QString& key);

private:
    Backend m_backend;
};

} // namespace kv
