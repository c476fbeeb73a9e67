#pragma once

#include "Platform/Background.h"

#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QRandomGenerator>
#include <QSize>
#include <QStringList>
#include <optional>

namespace kv::FlickdeckPreviewRules {

// The entries of an archive on disk (at most 20, folders left out), a single
// "Content: <name>" for a plain gzip file, or nothing when the file is not
// an archive that can be listed or the listing failed. Blocks: call off the
// main thread.
std::optional<QStringList> listArchiveContents(const QString& path);
inline constexpr int shownArchiveEntries = 20;

// Invented archive entries for demo cards: 12 to 35 names "File_<i>.<ext>".
QStringList generateFakeArchiveContents(QRandomGenerator& random);
// A stylised text page and a sunset over the sea, for demo cards.
QImage createDocumentPreviewImage(const QSize& size, QRandomGenerator& random);
QImage createVacationPhotoImage(const QSize& size);
// The demo video frame (indigo to black) and the fallback (teal to cyan).
QImage createGradientImage(const QSize& size, const QColor& bottom, const QColor& top);

// The symbol of an archive entry by its extension.
QString iconForFilename(const QString& name);
// The demo placeholder's symbol and two colour names by extension.
QStringList iconAndColors(const QString& extension);
// Whether a shown picture fills the frame top-aligned (page-like files).
bool isPageLike(const QString& extension);

} // namespace kv::FlickdeckPreviewRules

namespace kv {

// One card's preview: what it shows ("archive", "image", "folder" or
// "loading") and what it loaded. The load runs off the main thread; a late
// result for a card that is already gone is dropped.
class FlickdeckPreviewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY inputChanged)
    Q_PROPERTY(QString thumbnail READ thumbnail WRITE setThumbnail NOTIFY inputChanged)
    Q_PROPERTY(bool hasThumbnail READ hasThumbnail WRITE setHasThumbnail NOTIFY inputChanged)
    Q_PROPERTY(QString kind READ kind NOTIFY stateChanged)
    Q_PROPERTY(QStringList fileList READ fileList NOTIFY stateChanged)
    Q_PROPERTY(QString imageSource READ imageSource NOTIFY stateChanged)
    // The picture is the file's icon, not a picture of its content.
    Q_PROPERTY(bool isIcon READ isIcon NOTIFY stateChanged)
    Q_PROPERTY(bool pageLike READ pageLike NOTIFY inputChanged)
    Q_PROPERTY(bool demo READ demo NOTIFY stateChanged)
    Q_PROPERTY(QString extension READ extension NOTIFY inputChanged)
    Q_PROPERTY(QStringList placeholder READ placeholder NOTIFY inputChanged)
public:
    using QObject::QObject;
    ~FlickdeckPreviewModel() override;

    QString path() const { return m_path; }
    void setPath(const QString& p);
    QString thumbnail() const { return m_thumbnail; }
    void setThumbnail(const QString& t);
    bool hasThumbnail() const { return m_hasThumbnail; }
    void setHasThumbnail(bool on);
    QString kind() const;
    QStringList fileList() const { return m_fileList.value_or(QStringList{}); }
    QString imageSource() const { return m_image; }
    bool isIcon() const;
    bool pageLike() const;
    bool demo() const { return m_demo; }
    QString extension() const;
    QStringList placeholder() const;

    // Starts the load (the loading view calls it when it is shown).
    Q_INVOKABLE void load();
    // The shown picture could not be read: the file's icon instead.
    Q_INVOKABLE void imageFailed();
    Q_INVOKABLE QString iconForFilename(const QString& name) const { return FlickdeckPreviewRules::iconForFilename(name); }

signals:
    void inputChanged();
    void stateChanged();

private:
    bool isFolder() const;
    void loadDemo();

    QString m_path;
    QString m_thumbnail;
    bool m_hasThumbnail = false;
    std::optional<QStringList> m_fileList;
    QString m_image;
    bool m_started = false;
    bool m_demo = false;
    Latest m_load;   // superseded when the path changes: a listing under way is for the old file
};

// "image://flickdeckdemo/<document|vacation|video|other>/<width>x<height>":
// the generated demo pictures.
class FlickdeckDemoImageProvider : public QQuickImageProvider {
public:
    FlickdeckDemoImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace kv
