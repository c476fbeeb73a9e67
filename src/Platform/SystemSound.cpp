/*
 * Turns a short sound name into a bundled WAV file and plays it. Calls pass through one
 * replaceable function: while it is empty the real sound is made, otherwise the name goes straight
 * to the replacement, before any file or device check. The shared statics have no lock, so calls
 * belong on the main thread.
 */
#include "Platform/SystemSound.h"

#include "Platform/Console.h"

#include <QFile>
#include <QAudioDevice>
#include <QHash>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace kv::SystemSound {

namespace {

Player& player()
{
    static Player p;
    return p;
}

void sound(const QString& name)
{
    const QString file = fileFor(name);
    if (file.isEmpty())
        return;
    static bool noOutputLogged = false;
    if (QMediaDevices::audioOutputs().isEmpty()) {
        if (!noOutputLogged) {
            noOutputLogged = true;
            Console::line(QStringLiteral("Sounds: no audio output, sounds stay silent."));
        }
        return;
    }
    // One effect per sound, loaded once and kept for the whole run.
    static QHash<QString, QSoundEffect*> effects;
    // Reached only for a name with a file, so unknown names leave no null entry behind.
    QSoundEffect*& effect = effects[name];
    if (!effect) {
        effect = new QSoundEffect();
        // fileFor() gives ":/sounds/Funk.wav", so the source becomes "qrc:/sounds/Funk.wav".
        effect->setSource(QUrl(QStringLiteral("qrc") + file));
    }
    effect->play();
}

} // namespace

QString fileFor(const QString& name)
{
    const QString path = QStringLiteral(":/sounds/") + name + QStringLiteral(".wav");
    return QFile::exists(path) ? path : QString();
}

void play(const QString& name)
{
    if (player())
        player()(name);
    else
        sound(name);
}

void beep() { play(QStringLiteral("Funk")); }

Player setPlayer(Player p)
{
    Player previous = std::move(player());
    player() = std::move(p);
    return previous;
}

} // namespace kv::SystemSound
