#pragma once

#include "Scanners/DuplicateScan.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace kv {

struct IgnoredItem {
    QString hash;
    QString filename;
};

// The groups a scan leaves out: those the user ignored for good, kept by
// digest with a file name in "ignored_duplicates.json" (read at creation,
// written whole on every change), and those skipped until the next scan.
class DuplicateIgnoreList : public QObject {
    Q_OBJECT
public:
    explicit DuplicateIgnoreList(QObject* parent = nullptr);

    // A longer file is not read (and is set aside as unreadable).
    static constexpr qint64 maxBytes = qint64(16) * 1000 * 1000;

    // Where the list is kept (resolved on every call).
    static QString path();
    // The group's digest, worked out from a copy when the scan left it empty;
    // empty when no copy can be read any more.
    static QString digestOf(const DuplicateGroup& group);

    const QHash<QString, QString>& ignored() const { return m_ignored; }
    // By file name, then digest.
    QList<IgnoredItem> items() const;
    // The digests a scan leaves out: ignored and skipped.
    QSet<QByteArray> leaveOut() const;

    // Each change but a skip is written to the file.
    void ignore(const DuplicateGroup& group);
    void skip(const DuplicateGroup& group);
    void clearSkipped() { m_skipped.clear(); }
    void unignore(const QString& hash);
    void clearAll();

    // Set when the file could not be read; says what became of it.
    QString warning() const { return m_warning; }
    void clearWarning();

signals:
    void changed();
    void warningChanged();

private:
    void load();
    void save();

    QHash<QString, QString> m_ignored;   // digest -> file name
    QSet<QString> m_skipped;
    QString m_warning;
    bool m_saveBlocked = false;          // an unreadable file could not be set aside
};

} // namespace kv
