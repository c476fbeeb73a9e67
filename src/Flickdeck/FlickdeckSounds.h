#pragma once

#include <QObject>
#include <QString>

namespace kv::FlickdeckSounds {

// Plays one of the game's short sounds ("Tink", "Basso", "Glass", "Morse",
// "bottle", "Funk", "Hero") once. A name without a sound file plays
// nothing; without an audio output nothing plays and the debug log says so
// once.
void play(const QString& name);
// The sound file behind a name (a resource path), empty when there is none.
QString fileFor(const QString& name);

} // namespace kv::FlickdeckSounds

namespace kv {

// Speaks the celebration's summary with the system's speech engine (flite),
// with its default voice, rate and volume. Where no engine, voice or audio
// output exists it stays silent and says so once in the debug log.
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
