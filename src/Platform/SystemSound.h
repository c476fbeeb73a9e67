#pragma once

#include <QString>

#include <functional>

namespace kv::SystemSound {

// Plays one of the named short sounds ("Tink", "Basso", "Glass", "Morse",
// "bottle", "Funk", "Hero") once, on the main thread. A name without a sound
// plays nothing; without an audio output nothing plays and standard output
// says so once.
void play(const QString& name);
// The alert sound, for an end that the user should notice.
void beep();
// The sound file behind a name (a resource path), empty when there is none.
QString fileFor(const QString& name);

// Replaces what play() does (tests record the names instead of sounding
// them); returns the one it replaces. An empty function restores the default.
using Player = std::function<void(const QString&)>;
Player setPlayer(Player player);

} // namespace kv::SystemSound
