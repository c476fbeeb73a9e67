#pragma once

#include "Files/ListedItem.h"
#include "Models/RavaVozuvCategory.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

namespace kv {

// One file the scattered-file engine found, with why it was found.
struct ScatteredFile {
    QUuid id = QUuid::createUuid();
    QString path;  // the file's location (the record's URL)
    bool isFolder = false;  // a folder found by its name
    QString name;
    qint64 size = 0;
    RavaVozuvCategory category = RavaVozuvCategory::documents;
    QSet<QString> matchedReasons;
    QHash<QString, QString> matchSnippets;  // keyword -> excerpt around its first match
    int matchCount = 0;
    int sortIndex = 0;
    std::optional<QDateTime> creationDate;
    std::optional<QDateTime> modificationDate;
    std::optional<double> duration;
    std::optional<int> width;
    std::optional<int> height;
    // The entry the search listed: what the review acts on.
    ListedItem listed;

    // The one reason a list shows: the only reason, else one other than
    // "Contains Text" (the alphabetically first, so a list stays steady).
    std::optional<QString> matchedReason() const;
    // "1080p • 01:02:05": resolution class and play time, when known.
    std::optional<QString> mediaInfo() const;
    // The record's address; a folder's ends in "/", as a directory URL does.
    QString url() const;
    // A snippet to show: the one of the alphabetically first keyword.
    std::optional<QString> firstSnippet() const;
};

namespace RavaVozuvReasons {
inline const QString containsText = QStringLiteral("Contains Text");
inline const QString audioStem = QStringLiteral("Audio Stem");
inline const QString importantDocument = QStringLiteral("Important Document");
} // namespace RavaVozuvReasons

} // namespace kv
