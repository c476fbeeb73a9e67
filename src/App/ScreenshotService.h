#pragma once

#include <QColor>
#include <QObject>
#include <QString>

class QQuickWindow;


namespace kv {

// Captures the application's own window to a PNG file on the Desktop.
class ScreenshotService : public QObject {
    Q_OBJECT
public:
    static ScreenshotService& shared();

    // The active window, else the first visible one; prints a message and
    // gives an empty path when there is none or the file cannot be written.
    Q_INVOKABLE QString captureCurrentScreen();
    static QString captureWindow(QQuickWindow* window);

private:
    using QObject::QObject;
};

// The privacy screenshot kit's published flags, as far as the root view
// reads them. Configured at launch and each time the root view appears.
class PrivacyScreenshotKit : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY changed)
    Q_PROPERTY(bool isCapturing READ isCapturing NOTIFY changed)
    Q_PROPERTY(bool isEditorOpen READ isEditorOpen WRITE setEditorOpen NOTIFY isEditorOpenChanged)
    Q_PROPERTY(bool isFlickdeckActive READ isFlickdeckActive WRITE setFlickdeckActive NOTIFY changed)
    Q_PROPERTY(bool showPrivacyNotice READ showPrivacyNotice NOTIFY changed)
    Q_PROPERTY(QString appName READ appName NOTIFY changed)
    // The screen whose legends the editor offers ("dashboard", "systemJunk" …).
    Q_PROPERTY(QString selectedScreenType READ selectedScreenType WRITE setSelectedScreenType NOTIFY changed)
public:
    static PrivacyScreenshotKit& shared();

    Q_INVOKABLE void configure(const QString& appName, const QColor& accentColor, const QString& privacyMessage = {});
    // The launch configuration, shared by the application and the root view.
    Q_INVOKABLE void configureForApp();

    bool isEnabled() const { return m_enabled; }
    bool isCapturing() const { return m_capturing; }
    bool isEditorOpen() const { return m_editorOpen; }
    void setEditorOpen(bool on);
    QString selectedScreenType() const { return m_screenType; }
    void setSelectedScreenType(const QString& type);
    // The legend screen type for the root view's tab number; tabs without a
    // type of their own (0, 14, 15, any other number) give "dashboard".
    Q_INVOKABLE static QString screenTypeForTab(int tab);
    bool isFlickdeckActive() const { return m_flickdeckActive; }
    void setFlickdeckActive(bool on);
    bool showPrivacyNotice() const { return m_showPrivacyNotice; }
    QString appName() const { return m_appName; }
    QString fileNamePrefix() const { return m_prefix; }

signals:
    void changed();
    void isEditorOpenChanged();

private:
    using QObject::QObject;
    QString m_appName;
    QString m_screenType = QStringLiteral("dashboard");
    QString m_prefix;
    QString m_privacyMessage;
    bool m_enabled = false;
    bool m_capturing = false;
    bool m_editorOpen = false;
    bool m_flickdeckActive = false;
    bool m_showPrivacyNotice = false;
};

} // namespace kv
