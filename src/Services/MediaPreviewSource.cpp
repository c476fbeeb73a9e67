#include "Services/MediaPreviewSource.h"

#include "Format/FileKinds.h"
#include "Format/NameText.h"
#include "Platform/MediaBackend.h"
#include "Platform/MediaInput.h"
#include "Platform/PinnedFile.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

namespace kv {

namespace {
bool isSong(const QString& path)
{
    return FileKinds::kindOfExtension(FileKinds::extension(path).toLower(), FileKinds::Preview) == FileKinds::Kind::Audio;
}
} // namespace

MediaPreviewSource::MediaPreviewSource(QObject* parent) : QObject(parent), m_devices(new QMediaDevices(this))
{
    connect(m_devices, &QMediaDevices::audioOutputsChanged, this, &MediaPreviewSource::followSoundOutputs);
}

MediaPreviewSource::~MediaPreviewSource() { release(); }

QObject* MediaPreviewSource::player() const { return m_player; }

bool MediaPreviewSource::isAudio() const { return isSong(m_path); }

QString MediaPreviewSource::fileName() const { return NameText::oneLine(m_path.mid(m_path.lastIndexOf(QLatin1Char('/')) + 1)); }

void MediaPreviewSource::setPlayer(QObject* player)
{
    auto* mediaPlayer = qobject_cast<QMediaPlayer*>(player);
    if (mediaPlayer == m_player)
        return;
    release();
    for (QMetaObject::Connection& c : m_playerWatch)
        disconnect(c);
    if (m_player && m_output) {
        m_player->setAudioOutput(nullptr);
        delete m_output;
    }
    m_player = mediaPlayer;
    if (m_player) {
        m_playerWatch[0] = connect(m_player, &QMediaPlayer::hasVideoChanged, this, &MediaPreviewSource::updateNoSoundOutput);
        m_playerWatch[1] =
            connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &MediaPreviewSource::updateNoSoundOutput);
        // Whoever asks it to play (the button, a key, a script), a player with
        // nothing to pace it stays put. On the next turn: the backend is still
        // inside play() when it announces the state.
        m_playerWatch[2] =
            connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
                if (state != QMediaPlayer::PlayingState || !m_noSoundOutput)
                    return;
                QTimer::singleShot(0, this, [this] {
                    if (m_noSoundOutput && m_player && m_player->playbackState() == QMediaPlayer::PlayingState)
                        m_player->pause();
                });
            });
    }
    followSoundOutputs();
    emit playerChanged();
    reload();
}

void MediaPreviewSource::followSoundOutputs()
{
    if (!m_player)
        return;
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    const bool wasPlaying = m_player->playbackState() == QMediaPlayer::PlayingState;
    const bool detach = outputs.isEmpty() && m_output;
    const bool attach = !outputs.isEmpty() && !m_output;
    const bool moved = m_output && !outputs.isEmpty() && !outputs.contains(m_output->device());
    if (!detach && !attach && !moved) {
        updateNoSoundOutput();
        return;
    }
    // The sound's thread is taken down or built while the clock stands.
    if (wasPlaying)
        m_player->pause();
    const QAudioDevice device = outputs.contains(QMediaDevices::defaultAudioOutput())
                                    ? QMediaDevices::defaultAudioOutput()
                                    : outputs.value(0);
    if (detach) {
        m_player->setAudioOutput(nullptr);
        delete m_output;
    } else if (attach) {
        m_output = new QAudioOutput(device, m_player);
        m_player->setAudioOutput(m_output);
    } else {
        m_output->setDevice(device);
    }
    updateNoSoundOutput();
    if (wasPlaying && !m_noSoundOutput)
        m_player->play();
}

bool MediaPreviewSource::playsAPicture() const
{
    // A song's cover is never shown (MediaPreviewView), so only a loaded
    // file of another kind that has a picture track counts.
    if (!m_player || isSong(m_path))
        return false;
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::EndOfMedia: return m_player->hasVideo();
    default: return true;  // not known yet: no claim either way
    }
}

void MediaPreviewSource::updateNoSoundOutput()
{
    const bool none = m_player && !m_path.isEmpty() && !m_unplayable && !m_output && !playsAPicture();
    if (none == m_noSoundOutput)
        return;
    m_noSoundOutput = none;
    if (none && m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
    emit noSoundOutputChanged();
}

void MediaPreviewSource::setPath(const QString& path)
{
    if (path == m_path)
        return;
    m_path = path;
    emit pathChanged();
    reload();
}

void MediaPreviewSource::release()
{
    // The player lets go of the device before it is closed.
    if (m_player && m_device)
        m_player->setSource(QUrl());
    m_device.reset();
}

void MediaPreviewSource::reload()
{
    release();
    setUnplayable(false);
    updateNoSoundOutput();
    const Latest::Ticket ticket = m_latest.next();
    if (!m_player || m_path.isEmpty()) {
        setChecking(false);
        return;
    }
    setChecking(true);
    const QString path = m_path;
    runInBackground(
        this,
        [path, ticket] {
            const AVIOInterruptCB interrupt{
                [](void* superseded) { return static_cast<const std::atomic<bool>*>(superseded)->load() ? 1 : 0; },
                const_cast<std::atomic<bool>*>(&ticket.superseded())};
            // Songs are played without a picture (MediaPreviewView).
            return MediaInput::openSingleFile(path, interrupt, !isSong(path));
        },
        ticket.ifCurrent([this, path](const std::shared_ptr<PinnedFile>& file) {
            setChecking(false);
            // Only a backend that demuxes as our reader did is handed the
            // bytes, as our reader read them; where Qt fell back to another
            // backend, nothing plays.
            auto device = file ? std::make_unique<PinnedFileDevice>(file) : nullptr;
            if (!m_player || !MediaBackend::playerInUse() || !device ||
                !device->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
                setUnplayable(true);
                return;
            }
            m_device = std::move(device);
            // The backend wants a non-empty URL with the device: the name our
            // reader probed the file under, which names no real file.
            m_player->setSourceDevice(m_device.get(), QUrl(MediaInput::playerName(path)));
        }));
}

void MediaPreviewSource::setChecking(bool checking)
{
    if (checking == m_checking)
        return;
    m_checking = checking;
    emit checkingChanged();
}

void MediaPreviewSource::setUnplayable(bool unplayable)
{
    if (unplayable == m_unplayable)
        return;
    m_unplayable = unplayable;
    emit unplayableChanged();
    updateNoSoundOutput();
}

} // namespace kv
