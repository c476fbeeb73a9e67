#pragma once

#include <QObject>
#include <QStringList>

namespace kv {

// What the start-up recovery of cut-short file operations did, shown to the
// user in one alert.
class RecoveryNotice : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
public:
    static RecoveryNotice& shared();

    QString title() const;
    // Empty when nothing was recovered, or once dismissed.
    QString message() const { return m_message; }
    void setLines(const QStringList& lines);
    Q_INVOKABLE void dismiss();

signals:
    void messageChanged();

private:
    QString m_message;
};

} // namespace kv
