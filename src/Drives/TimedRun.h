#pragma once

#include <QObject>
#include <QString>

namespace kv {

// What the migration and the revert publish while they run: a fraction done
// and a status text, both written on the main thread.
class TimedRun : public QObject {
    Q_OBJECT
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
public:
    using QObject::QObject;

    double progress() const { return m_progress; }
    QString statusMessage() const { return m_statusMessage; }

signals:
    void progressChanged();
    void statusMessageChanged();

protected:
    void setProgress(double value);
    void setStatus(const QString& text);
    // "1 item", "3 items".
    static QString itemsText(int n);

private:
    double m_progress = 0.0;
    QString m_statusMessage;
};

} // namespace kv
