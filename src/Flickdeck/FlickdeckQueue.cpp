/*
 * Holds the undecided cards in a list whose first element is decided next, and flattens a card
 * into the map its view reads. Cards are matched by id alone, with a linear scan from the front.
 * front, find and cardAt return copies, so changing a result does not touch the queue.
 */
#include "Flickdeck/FlickdeckQueue.h"

#include "Format/ByteFormat.h"
#include "Format/DateText.h"
#include "Format/FileKinds.h"
#include "Format/NameText.h"

#include <QFileInfo>

namespace kv {

std::optional<FlickdeckFile> FlickdeckQueue::front() const
{
    return m_cards.isEmpty() ? std::nullopt : std::optional<FlickdeckFile>(m_cards.first());
}

bool FlickdeckQueue::insertFront(const FlickdeckFile& file)
{
    // std::as_const keeps the loop from detaching the implicitly shared list, which would copy it
    // when another holder shares the data.
    for (const FlickdeckFile& q : std::as_const(m_cards))
        if (q.id == file.id)
            return false;
    m_cards.prepend(file);
    return true;
}

bool FlickdeckQueue::remove(const QUuid& id)
{
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        if (m_cards[i].id == id) {
            // Returning right after the removal keeps the shifted indexes from mattering.
            // insertFront refuses a second card of the same id but set does not check, so with
            // duplicates just the first one goes.
            m_cards.removeAt(i);
            return true;
        }
    }
    return false;
}

std::optional<FlickdeckFile> FlickdeckQueue::find(const QString& fileId) const
{
    // QUuid reads the id with or without braces, so the form cardAt writes can be passed back.
    // Malformed text becomes the null id.
    const QUuid id(fileId);
    for (const FlickdeckFile& f : m_cards)
        if (f.id == id)
            return f;
    return std::nullopt;
}

QVariantMap FlickdeckQueue::cardAt(int index) const
{
    if (index < 0 || index >= m_cards.size())
        return {};
    const FlickdeckFile& f = m_cards[index];
    QVariantMap m;
    m[QStringLiteral("id")] = f.id.toString(QUuid::WithoutBraces);
    m[QStringLiteral("path")] = f.path;
    m[QStringLiteral("name")] = f.name;
    // A double, because QML has no 64-bit integer; byte counts stay exact up to 2^53.
    m[QStringLiteral("size")] = double(f.size);
    m[QStringLiteral("sizeText")] = ByteFormat::file(f.size);
    m[QStringLiteral("folder")] = QFileInfo(f.path).absolutePath();
    // As shown: a line break in a name stays on the card's one line.
    m[QStringLiteral("nameText")] = NameText::oneLine(f.name);
    m[QStringLiteral("folderText")] = NameText::oneLine(QFileInfo(f.path).absolutePath());
    m[QStringLiteral("extension")] = FileKinds::extension(f.path);
    m[QStringLiteral("fileAge")] = f.fileAge();
    m[QStringLiteral("createdText")] =
        QStringLiteral("Created: ") + DateText::date(f.dateCreated, DateText::DateStyle::Medium);
    m[QStringLiteral("secondDateText")] =
        f.dateAccessed ? QStringLiteral("Last Opened: ") + DateText::date(*f.dateAccessed, DateText::DateStyle::Medium)
                       : QStringLiteral("Modified: ") + DateText::date(f.dateModified, DateText::DateStyle::Medium);
    m[QStringLiteral("isViewable")] = f.isViewable;
    m[QStringLiteral("isManaged")] = f.isManaged;
    m[QStringLiteral("matchedReason")] = f.matchedReason.value_or(QString());
    // A missing thumbnail and an empty one both read as an empty string here; hasThumbnail tells
    // them apart.
    m[QStringLiteral("thumbnail")] = f.thumbnail.value_or(QString());
    m[QStringLiteral("hasThumbnail")] = f.thumbnail.has_value();
    m[QStringLiteral("smartHint")] = f.smartHint.value_or(QString());
    return m;
}

qint64 FlickdeckQueue::remainingSize() const
{
    qint64 total = 0;
    for (const FlickdeckFile& f : m_cards)
        total += f.size;
    return total;
}

} // namespace kv
