#include "ImportantItems/PreviewRules.h"

#include "Format/FileKinds.h"
#include "Format/NameText.h"
#include "Platform/MediaBackend.h"
#include "Platform/MediaInput.h"
#include "Platform/Paths.h"
#include "Platform/PinnedFile.h"
#include "Platform/Thumbnails.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QLocale>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <algorithm>
#include <unistd.h>

namespace kv::PreviewRules {

namespace {

using FileKinds::Kind;

Kind previewKind(const QString& ext) { return FileKinds::kindOfExtension(ext, FileKinds::Preview); }

bool isMedia(Kind k) { return k == Kind::Audio || k == Kind::Video; }

// What the text viewer shows whole; word-processor files only in the full preview.
bool isPlainText(Kind k) { return k == Kind::Text || k == Kind::Code || k == Kind::Log || k == Kind::Spreadsheet; }

bool localizedContains(const QString& haystack, const QString& needle)
{
    return QLocale().toLower(haystack).contains(QLocale().toLower(needle));
}

} // namespace

QString localPath(const QString& urlOrPath)
{
    QString path = Paths::fromUrlOrPath(urlOrPath);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString extensionOf(const QString& urlOrPath)
{
    return FileKinds::extension(localPath(urlOrPath));
}

bool isFolderUrl(const QString& url) { return url.size() > 1 && url.endsWith(QLatin1Char('/')); }

bool isArchiveExtension(const QString& ext) { return previewKind(ext) == Kind::Archive; }
bool isMediaExtension(const QString& ext) { return isMedia(previewKind(ext)); }
bool isAudioExtension(const QString& ext) { return previewKind(ext) == Kind::Audio; }

PaneViewer paneViewerFor(const QString& ext)
{
    const Kind kind = previewKind(ext);
    if (isMedia(kind))
        return PaneViewer::media;
    if (kind == Kind::Pdf)
        return PaneViewer::pdf;
    if (isPlainText(kind))
        return PaneViewer::text;
    return PaneViewer::thumbnail;
}

ExpandedViewer expandedViewerFor(const QString& ext)
{
    const Kind kind = previewKind(ext);
    if (kind == Kind::Image)
        return ExpandedViewer::image;
    if (isMedia(kind))
        return ExpandedViewer::media;
    if (FileKinds::kindOfExtension(ext, FileKinds::PreviewQuickLook) != Kind::None)
        return ExpandedViewer::quickLook;
    if (kind == Kind::Pdf)
        return ExpandedViewer::pdf;
    if (isPlainText(kind) || kind == Kind::Document)
        return ExpandedViewer::text;
    return ExpandedViewer::card;
}

QStringList deduplicateTags(const QStringList& reasons)
{
    QStringList sorted = reasons;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList kept;
    QStringList keptLower;
    for (const QString& tag : sorted) {
        const QString lower = tag.toLower();
        if (std::any_of(keptLower.cbegin(), keptLower.cend(), [&](const QString& k) { return k.contains(lower); }))
            continue;
        kept << tag;
        keptLower << lower;
    }
    std::sort(kept.begin(), kept.end(), [](const QString& a, const QString& b) {
        return a.normalized(QString::NormalizationForm_C) < b.normalized(QString::NormalizationForm_C);
    });
    return kept;
}

QStringList displayedTags(const QStringList& reasons, const QString& userQuery, const QStringList& selectedKeywords)
{
    const QStringList tags = deduplicateTags(reasons);
    if (!userQuery.isEmpty() || selectedKeywords.isEmpty())
        return tags;
    QStringList passing;
    for (const QString& tag : tags) {
        const bool related = std::any_of(selectedKeywords.cbegin(), selectedKeywords.cend(), [&](const QString& k) {
            return localizedContains(k, tag) || localizedContains(tag, k);
        });
        if (related)
            passing << tag;
    }
    return passing.isEmpty() ? tags : passing;
}

QString paneSearchTerm(const QString& activeKeyword, const QString& userQuery, const QStringList& reasons)
{
    if (!activeKeyword.isEmpty())
        return activeKeyword;
    if (!userQuery.isEmpty())
        return userQuery;
    return reasons.isEmpty() ? QString() : reasons.first();
}

QString viewerIdentity(const QString& url, const QString& term, const QString& suffix)
{
    return url + QLatin1Char('-') + term + suffix;
}

} // namespace kv::PreviewRules

namespace kv {

QString PreviewRulesQml::fileUrl(const QString& path) const { return Paths::fileUrl(path); }

QString PreviewRulesQml::imageSource(const QString& path) const { return Thumbnails::pictureSource(path); }

QString PreviewRulesQml::paneViewer(const QString& url) const
{
    switch (PreviewRules::paneViewerFor(PreviewRules::extensionOf(url))) {
    case PreviewRules::PaneViewer::media: return QStringLiteral("media");
    case PreviewRules::PaneViewer::pdf: return QStringLiteral("pdf");
    case PreviewRules::PaneViewer::text: return QStringLiteral("text");
    case PreviewRules::PaneViewer::thumbnail: break;
    }
    return QStringLiteral("thumbnail");
}

QString PreviewRulesQml::expandedViewer(const QString& url) const
{
    switch (PreviewRules::expandedViewerFor(PreviewRules::extensionOf(url))) {
    case PreviewRules::ExpandedViewer::image: return QStringLiteral("image");
    case PreviewRules::ExpandedViewer::media: return QStringLiteral("media");
    case PreviewRules::ExpandedViewer::quickLook: return QStringLiteral("quickLook");
    case PreviewRules::ExpandedViewer::pdf: return QStringLiteral("pdf");
    case PreviewRules::ExpandedViewer::text: return QStringLiteral("text");
    case PreviewRules::ExpandedViewer::card: break;
    }
    return QStringLiteral("card");
}

bool PreviewRulesQml::isArchive(const QString& url) const
{
    return PreviewRules::isArchiveExtension(PreviewRules::extensionOf(url));
}
bool PreviewRulesQml::isMedia(const QString& url) const
{
    return PreviewRules::isMediaExtension(PreviewRules::extensionOf(url));
}
bool PreviewRulesQml::isAudio(const QString& url) const
{
    return PreviewRules::isAudioExtension(PreviewRules::extensionOf(url));
}

QString PreviewRulesQml::containingFolder(const QString& url) const
{
    const QString path = PreviewRules::localPath(url);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return NameText::oneLine(slash <= 0 ? QStringLiteral("/") : path.left(slash));
}

QString PreviewRulesQml::fileName(const QString& url) const
{
    const QString path = PreviewRules::localPath(url);
    return NameText::oneLine(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

QString PreviewRulesQml::oneLine(const QString& name) const { return NameText::oneLine(name); }

} // namespace kv

namespace kv {

MediaPreviewSource::MediaPreviewSource(QObject* parent) : QObject(parent), m_devices(new QMediaDevices(this))
{
    connect(m_devices, &QMediaDevices::audioOutputsChanged, this, &MediaPreviewSource::followSoundOutputs);
}

MediaPreviewSource::~MediaPreviewSource() { release(); }

QObject* MediaPreviewSource::player() const { return m_player; }

void MediaPreviewSource::setPlayer(QObject* player)
{
    auto* mediaPlayer = qobject_cast<QMediaPlayer*>(player);
    if (mediaPlayer == m_player)
        return;
    release();
    if (m_player && m_output) {
        m_player->setAudioOutput(nullptr);
        delete m_output;
    }
    m_player = mediaPlayer;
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
    if (!detach && !attach && !moved)
        return;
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
    if (wasPlaying)
        m_player->play();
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
            // Audio files are played without a picture (MediaPreviewView).
            const bool withPicture = !PreviewRules::isAudioExtension(PreviewRules::extensionOf(path));
            return MediaInput::openSingleFile(path, interrupt, withPicture);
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
}

} // namespace kv
