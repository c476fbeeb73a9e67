#pragma once

#include <QObject>

class QSoundEffect;

namespace kv {

// The short chime that confirms a copy, a save or an export (the named
// system sound "Glass" of the toolkit's screens). The sound is synthesised
// once into the cache folder; where no audio output exists nothing plays.
class AffiliateSounds : public QObject {
    Q_OBJECT
public:
    static AffiliateSounds& shared();
    Q_INVOKABLE void glass();

    // The chime as a WAV file's bytes (mono, 16-bit, 44.1 kHz).
    static QByteArray glassWave();

private:
    using QObject::QObject;
    QSoundEffect* m_effect = nullptr;
};

} // namespace kv
