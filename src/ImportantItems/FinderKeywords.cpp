/*
 * Holds the fixed word and extension lists that the finder's filtering, grouping and scan
 * restriction draw on. Each list is a local static, built on the first call and handed out by
 * reference, so callers can keep the reference and pay no copy. The category lists are derived
 * from the shared file-kind tables instead of being spelled out here. Only keywordsOfKind() builds
 * a new list on each call, as its answer depends on the user's own and hidden keywords.
 */
#include "ImportantItems/FinderRules.h"

#include "Format/FileKinds.h"

// The important-items finder's own word lists: its keywords, the crypto
// keywords, the developer pack, the noise it leaves out and the extensions
// of each smart category. How they are matched is FinderRules.cpp.

namespace kv::Finder {

const QStringList& defaultKeywords()
{
    static const QStringList list = {"tax return", "passport", "survey", "license", "birth certificate",
                                     "social security", "passwords", "user name", "resume", "w2", "1099",
                                     "contract", "agreement"};
    return list;
}

const QStringList& cryptoKeywords()
{
    static const QStringList list = {
        "Bitcoin", "BTC", "Ethereum", "ETH", "Crypto", "Cryptocurrency", "Litecoin", "LTC", "Dogecoin", "DOGE",
        "Solana", "SOL", "Polygon", "MATIC", "Cardano", "ADA", "XRP", "Ripple", "Coinbase", "Binance", "Kraken",
        "Bitstamp", "Crypto.com", "FTX", "Bitfinex", "KuCoin", "OKX", "Huobi", "Robinhood", "eToro", "Uphold",
        "BlockFi", "Celsius", "MetaMask", "Ledger", "Trezor", "Trust Wallet", "Exodus", "Electrum",
        "Atomic Wallet", "Phantom", "Rainbow", "Seed phrase", "Recovery phrase", "Mnemonic", "Private key",
        "Public key", "wallet.dat", "keystore", "Wallet backup", "Hardware wallet", "Cold wallet", "Hot wallet",
        "NFT", "OpenSea", "Rarible"};
    return list;
}

const QStringList& developerExtensions()
{
    // The order shows: allowedExtensions() returns the active kinds in this sequence, whatever
    // order they were ticked in.
    static const QStringList list = {"xml", "json", "html", "css", "js", "ts", "swift", "py",
                                     "c",   "cpp",  "h",    "env", "yml", "md", "sh",   "yaml"};
    return list;
}

const QStringList& developerPack()
{
    // Each entry is also in developerExtensions(), so what the pack adds stays within the
    // developer kinds.
    static const QStringList list = {"xml", "json", "html", "css", "js", "swift", "py", "yml", "env"};
    return list;
}

const QStringList& noisePatterns()
{
    // isNoise() compares these with a lower-cased name, so the entries with capitals never match
    // there; a new fragment has to be written in lower case.
    static const QStringList list = {
        "license", "licence", "LICENSE", "LICENCE", "license-mit", "license-apache", "license-bsd",
        "mit-license", "apache-license", "gpl-license", "copying", "COPYING", "readme", "README",
        "changelog", "CHANGELOG", "contributing", "CONTRIBUTING", "node_modules", ".git", ".svn",
        "package-lock", ".npm", ".yarn", "pods", "Pods", ".ds_store", ".localized"};
    return list;
}

const QStringList& categoryExtensions(SmartCategory c)
{
    using FileKinds::Kind;
    constexpr auto use = FileKinds::FinderCategory;
    static const QStringList none;
    static const QStringList documents = FileKinds::extensions(use, {Kind::Pdf, Kind::Document, Kind::Text});
    // Slides are often shared as PDF.
    static const QStringList presentations = FileKinds::extensions(use, {Kind::Presentation, Kind::Pdf});
    static const QStringList images = FileKinds::extensions(use, {Kind::Image});
    static const QStringList media = FileKinds::extensions(use, {Kind::Audio, Kind::Video});
    static const QStringList archives = FileKinds::extensions(use, {Kind::Archive, Kind::Installer});
    switch (c) {
    case SmartCategory::documents: return documents;
    case SmartCategory::presentations: return presentations;
    case SmartCategory::images: return images;
    case SmartCategory::media: return media;
    case SmartCategory::archives: return archives;
    case SmartCategory::developer: return developerExtensions();
    // filteredResults() does not consult the list for these two: everything skips the extension
    // test, and custom compares with the typed extension.
    case SmartCategory::everything:
    case SmartCategory::custom: return none;
    }
    return none;
}

QStringList keywordsOfKind(bool crypto, const QStringList& customOfKind, const QSet<QString>& hidden)
{
    QStringList out;
    // A custom keyword that repeats a built-in one comes out twice, since nothing is deduplicated
    // here. Hiding is case-sensitive: a hidden "btc" leaves "BTC" in the list.
    for (const QStringList* list : {crypto ? &cryptoKeywords() : &defaultKeywords(), &customOfKind})
        for (const QString& k : *list)
            if (!hidden.contains(k))
                out << k;
    return out;
}

} // namespace kv::Finder
