#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace kv {

// Our own quick preview of one file in a window of the application: images
// through the image readers, text as text, anything else as its icon and
// facts. The preview window registers itself as the panel; without one, the
// file is shown in the file manager instead.
class QuickLookPreview : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString filePath READ filePath NOTIFY changed)
    Q_PROPERTY(bool isActive READ isActive NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)          // "image", "text" or "other"
    Q_PROPERTY(QString text READ text NOTIFY changed)          // the start of a text file
    Q_PROPERTY(QString fileName READ fileName NOTIFY changed)      // on one line
    Q_PROPERTY(QString imageSource READ imageSource NOTIFY changed)  // for an image element
    Q_PROPERTY(QString details READ details NOTIFY changed)    // kind and size, one line
    // A video container: a frame of it is shown when one can be made.
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY changed)
    // A song or a video by its kind: it plays in the preview, through the
    // same player and rules as every other preview (MediaPreviewSource).
    Q_PROPERTY(bool isMedia READ isMedia NOTIFY changed)
    Q_PROPERTY(bool hasPanel READ hasPanel WRITE setHasPanel NOTIFY hasPanelChanged)
    // Whether the panel is on screen; the window reports it, since it can
    // also be closed by its own title bar while a preview is still active.
    Q_PROPERTY(bool panelVisible READ panelVisible WRITE setPanelVisible NOTIFY panelVisibleChanged)
public:
    static QuickLookPreview& shared();
    explicit QuickLookPreview(QObject* parent = nullptr);

    static void show(const QString& path) { shared().showFile(path); }
    static void close() { shared().closePreview(); }

    Q_INVOKABLE void showFile(const QString& path);
    Q_INVOKABLE void closePreview();

    QString filePath() const { return m_path; }
    bool isActive() const { return m_active; }
    QString kind() const { return m_kind; }
    QString text() const { return m_text; }
    QString fileName() const;
    QString imageSource() const;
    QString details() const { return m_details; }
    bool isVideo() const { return m_video; }
    bool isMedia() const { return m_media; }
    bool hasPanel() const { return m_hasPanel; }
    void setHasPanel(bool on);
    bool panelVisible() const { return m_panelVisible; }
    void setPanelVisible(bool on);

    // How much of a text file the preview reads.
    static constexpr qint64 textLimit = 256 * 1024;
    // Classifies a file for the preview: "image", "text" or "other".
    static QString kindOf(const QString& path);

    // Where the file goes when there is no panel (tests replace it).
    std::function<void(const QString&)> revealFallback;

signals:
    void changed();
    void hasPanelChanged();
    void panelVisibleChanged();
    // The panel should come to the front.
    void presentRequested();

private:
    QString m_path;
    bool m_active = false;
    QString m_kind;
    QString m_text;
    QString m_details;
    bool m_video = false;
    bool m_media = false;
    bool m_hasPanel = false;
    bool m_panelVisible = false;
};

} // namespace kv
