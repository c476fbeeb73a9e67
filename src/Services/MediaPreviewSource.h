#pragma once

#include "Platform/Background.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QAudioOutput;
class QIODevice;
class QMediaDevices;
class QMediaPlayer;

namespace kv {

// Every player of the application (the finder's pane and full preview, the
// quick preview window the swipe review's Peek and the lists open) goes
// through this source.
// Gives a preview's media player the file at `path` as a device over the
// descriptor we opened, never by its name, and only once our own media reader
// has taken it for a single-file container (MediaInput::openSingleFile): a
// player left to open a playlist or manifest would open the files and fetch
// the URLs it names. The device gives the player the bytes our reader judged
// (PinnedFile), so a file rewritten after the check cannot turn into one.
// Anything else leaves the player empty and `unplayable` set. The player must
// run on the backend that demuxes as our reader does (MediaBackend::player);
// on any other, nothing is handed to it. The file is identified off the
// window's thread; a newer path or player supersedes a check under way.
//
// The player gets a sound output only while the computer has one: Qt 6.4's
// FFmpeg backend ends the process when it plays a sound track without a
// device, so there a video plays its picture silently. A file with nothing
// but sound has nothing to pace its clock without an output: the player
// would claim to play and stand at 0:00 for ever, so it does not play
// (`noSoundOutput`) until an output appears.
class MediaPreviewSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    // The file is a song (by its kind): it has no picture to show.
    Q_PROPERTY(bool isAudio READ isAudio NOTIFY pathChanged)
    // The file's name, on one line.
    Q_PROPERTY(QString fileName READ fileName NOTIFY pathChanged)
    // True while the file is being identified.
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    // True once the file is known to be nothing the player may have.
    Q_PROPERTY(bool unplayable READ unplayable NOTIFY unplayableChanged)
    // True while the file has only sound to play and the computer has no
    // sound output: the player is kept from playing.
    Q_PROPERTY(bool noSoundOutput READ noSoundOutput NOTIFY noSoundOutputChanged)
public:
    explicit MediaPreviewSource(QObject* parent = nullptr);
    ~MediaPreviewSource() override;

    QObject* player() const;
    void setPlayer(QObject* player);
    QString path() const { return m_path; }
    void setPath(const QString& path);
    bool isAudio() const;
    QString fileName() const;
    bool checking() const { return m_checking; }
    bool unplayable() const { return m_unplayable; }
    bool noSoundOutput() const { return m_noSoundOutput; }

signals:
    void playerChanged();
    void pathChanged();
    void checkingChanged();
    void unplayableChanged();
    void noSoundOutputChanged();

private:
    void reload();
    void release();
    void setChecking(bool checking);
    void setUnplayable(bool unplayable);
    void followSoundOutputs();
    // Whether the file shows a picture that paces the player without sound.
    bool playsAPicture() const;
    void updateNoSoundOutput();

    QPointer<QMediaPlayer> m_player;
    // A child of the player: it lives as long as the player that uses it.
    QPointer<QAudioOutput> m_output;
    QMediaDevices* m_devices = nullptr;
    QMetaObject::Connection m_playerWatch[3];
    QString m_path;
    bool m_checking = false;
    bool m_unplayable = false;
    bool m_noSoundOutput = false;
    // What the player reads; it outlives the player's use of it.
    std::unique_ptr<QIODevice> m_device;
    Latest m_latest;
};

} // namespace kv
