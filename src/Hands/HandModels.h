#pragma once

#include "Platform/Result.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kv {

// One hand that can be drawn over the joystick. For a built-in hand
// `imagePath` is the name of a bundled picture; in a manifest it is relative
// to the pack's folder; once loaded from a pack it is absolute.
struct HandAsset {
    QString id;
    QString name;
    QString imagePath;
    QString category;
    std::optional<bool> mirror;

    friend bool operator==(const HandAsset&, const HandAsset&) = default;

    QVariantMap toVariantMap() const;
};

size_t qHash(const HandAsset& hand, size_t seed = 0);

// The "manifest.json" of one pack folder.
struct HandPack {
    QString packId;
    QString packName;
    QString version;
    QString author;
    QList<HandAsset> hands;

    friend bool operator==(const HandPack&, const HandPack&) = default;
};

// The hand creator's settings for one of the user's own hands.
struct HandMetadata {
    double scale = 0;
    double rotation = 0;
    bool mirror = false;
    double offsetX = 0;
    double offsetY = 0;
    QString name;

    friend bool operator==(const HandMetadata&, const HandMetadata&) = default;
};

namespace HandFormats {

// Manifest JSON: every key required except "mirror" (absent or null gives no
// value); unknown keys are ignored; a missing or mistyped key fails.
Result<HandPack, QString> decodePack(const QByteArray& json);
// Compact JSON with the keys in field order; "mirror" only when it has a value.
QByteArray encodePack(const HandPack& pack);

Result<HandMetadata, QString> decodeMetadata(const QByteArray& json);
QByteArray encodeMetadata(const HandMetadata& meta);

// Pack folder names and hand ids: one or more ASCII letters, digits, "_" or "-".
bool isValidName(const QString& name);
// A path inside a pack folder: relative, no empty, "." or ".." component,
// no backslash, no NUL.
bool isSafeRelativePath(const QString& path);

} // namespace HandFormats

} // namespace kv

Q_DECLARE_METATYPE(kv::HandAsset)
