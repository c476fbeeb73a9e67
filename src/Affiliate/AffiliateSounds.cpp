/*
 * Synthesises a short chime in memory, keeps it as a WAV file in the cache folder and plays it
 * from there. The first successful play creates the sound effect, and later plays reuse it.
 */
#include "Affiliate/AffiliateSounds.h"

#include "Platform/Paths.h"
#include "Files/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>
#include <QtEndian>
#include <cmath>

namespace kv {

AffiliateSounds& AffiliateSounds::shared()
{
    static AffiliateSounds* sounds = new AffiliateSounds;
    return *sounds;
}

QByteArray AffiliateSounds::glassWave()
{
    constexpr int rate = 44100;
    constexpr double seconds = 0.45;
    // 44100 * 0.45 gives 19845 frames, at two bytes each 39690 bytes of samples.
    const int frames = int(rate * seconds);
    QByteArray pcm(frames * 2, '\0');
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        // Two bright partials that ring out, like a tapped glass.
        const double v = 0.55 * std::sin(2 * M_PI * 1568.0 * t) * std::exp(-t * 9.0) +
                         0.25 * std::sin(2 * M_PI * 3136.0 * t) * std::exp(-t * 14.0);
        // The partials add up to at most 0.8, and 0.8 * 0.6 * 32767 is about 15728, so the sample
        // stays within 16 bits.
        qToLittleEndian<qint16>(qint16(std::lround(v * 0.6 * 32767)), samples + i);
    }
    QByteArray wav;
    const auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    const auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    wav.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 36 + 39690 = 39726 in a file of 39734.
    u32(36 + quint32(pcm.size()));
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(quint32(pcm.size()));
    wav.append(pcm);
    return wav;
}

void AffiliateSounds::glass()
{
    if (!m_effect) {
        const QString folder = Paths::join(Paths::cacheHome(), QStringLiteral("Kestrelvault"));
        const QString file = Paths::join(folder, QStringLiteral("glass.wav"));
        // An existing file is played as it is, so a change to glassWave is heard only once the
        // cached file is gone.
        if (!QFileInfo(file).isFile()) {
            if (!QDir().mkpath(folder) || !SafeFile::writeWhole(file, glassWave()))
                return;
        }
        m_effect = new QSoundEffect(this);
        m_effect->setSource(QUrl::fromLocalFile(file));
        m_effect->setVolume(0.6);
    }
    m_effect->play();
}

} // namespace kv
