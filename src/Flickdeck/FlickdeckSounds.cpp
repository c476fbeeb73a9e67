/*
 * Hands a text to Qt's speech engine, which is created on the first call that needs it and then
 * shared by every FlickdeckSpeech object. The first failed check switches speech off for the rest
 * of the process, yet the text is still kept for lastText().
 */
#include "Flickdeck/FlickdeckSounds.h"

#include "Platform/Console.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTextToSpeech>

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
        Console::line(QStringLiteral("Flickdeck: spoken summary unavailable (") + why + QStringLiteral("), staying silent."));
    };
    if (!speech) {
        const QStringList engines = QTextToSpeech::availableEngines();
        if (engines.isEmpty())
            return giveUp(QStringLiteral("no speech engine"));
        if (QMediaDevices::audioOutputs().isEmpty())
            return giveUp(QStringLiteral("no audio output"));
        speech = new QTextToSpeech(engines.contains(QStringLiteral("flite")) ? QStringLiteral("flite") : engines.first());
    }
    // Tested on each call, not just after creation, so an engine that fails later also ends
    // speech.
    if (speech->state() == QTextToSpeech::Error || speech->availableVoices().isEmpty())
        return giveUp(QStringLiteral("no voice"));
    speech->say(text);
}

} // namespace kv
