#pragma once

#include <QObject>
#include <QString>

namespace kv {

// Speaks the celebration's summary with the system's speech engine (flite),
// with its default voice, rate and volume. Where no engine, voice or audio
// output exists it stays silent and says so once on standard output.
class FlickdeckSpeech : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void speak(const QString& text);
    // The text last handed to speak() (what the user would have heard).
    Q_INVOKABLE QString lastText() const { return m_last; }

private:
    QString m_last;
};

} // namespace kv
