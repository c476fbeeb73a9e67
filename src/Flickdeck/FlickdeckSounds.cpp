#include "Flickdeck/FlickdeckSounds.h"

#include "Platform/DebugLogger.h"

#include <QFile>
#include <QHash>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTextToSpeech>
#include <QUrl>

namespace kv::FlickdeckSounds {

QString fileFor(const QString& name)
{
    const QString path = QStringLiteral(":/flickdeck/sounds/") + name + QStringLiteral(".wav");
    return QFile::exists(path) ? path : QString();
}

void play(const QString& name)
{
    const QString file = fileFor(name);
    if (file.isEmpty())
        return;
    static bool noOutputLogged = false;
    if (QMediaDevices::audioOutputs().isEmpty()) {
        if (!noOutputLogged) {
            noOutputLogged = true;
            DebugLogger::log(QStringLiteral("Flickdeck: no audio output, the game's sounds stay silent."));
        }
        return;
    }
    // One effect per sound, loaded once and kept for the whole run.
    static QHash<QString, QSoundEffect*> effects;
    QSoundEffect*& effect = effects[name];
    if (!effect) {
        effect = new QSoundEffect();
        effect->setSource(QUrl(QStringLiteral("qrc") + file));
    }
    effect->play();
}

} // namespace kv::FlickdeckSounds

namespace kv {

void FlickdeckSpeech::speak(const QString& text)
{
    m_last = text;
    static QTextToSpeech* speech = nullptr;
    static bool silent = false;
    if (silent)
        return;
    const auto giveUp = [](const QString& why) {
        silent = true;
        DebugLogger::log(QStringLiteral("Flickdeck: spoken summary unavailable (") + why + QStringLiteral("), staying silent."));
    };
    if (!speech) {
        const QStringList engines = QTextToSpeech::availableEngines();
        if (engines.isEmpty())
            return giveUp(QStringLiteral("no speech engine"));
        if (QMediaDevices::audioOutputs().isEmpty())
            return giveUp(QStringLiteral("no audio output"));
        speech = new QTextToSpeech(engines.contains(QStringLiteral("flite")) ? QStringLiteral("flite") : engines.first());
    }
    if (speech->state() == QTextToSpeech::Error || speech->availableVoices().isEmpty())
        return giveUp(QStringLiteral("no voice"));
    speech->say(text);
}

} // namespace kv
