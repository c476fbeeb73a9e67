#pragma once

#include <QObject>
#include <QString>

namespace kv {

// The scattered-file search engine, as far as its debug log goes: the text
// the engine writes while it searches, shown by the Deep Search Log sheet.
class RavaVozuvService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString debugLog READ debugLog WRITE setDebugLog NOTIFY debugLogChanged)
    Q_PROPERTY(int debugLogLength READ debugLogLength NOTIFY debugLogChanged)
public:
    static RavaVozuvService& shared();

    QString debugLog() const { return m_debugLog; }
    void setDebugLog(const QString& text);
    // The log's length in characters as a reader counts them: "⚠️" or an
    // accented letter made of two code points is one character.
    int debugLogLength() const;
    // Adds one line at the end of the log (main thread).
    Q_INVOKABLE void appendDebugLog(const QString& line);

signals:
    void debugLogChanged();

private:
    using QObject::QObject;
    QString m_debugLog;
};

} // namespace kv
