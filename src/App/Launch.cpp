#include "App/Launch.h"

#include "App/MemoryRelief.h"
#include "Demo/DemoDataService.h"
#include "Demo/DemoMode.h"
#include "Platform/AppInfo.h"
#include "Platform/Background.h"
#include "Platform/MediaBackend.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Settings.h"

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>

namespace kv {

int answerCommandLine(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::printf("Usage: kestrelvault [options]\n\n"
                        "Shows where the space on the startup disk and the attached drives has gone,\n"
                        "and helps win it back.\n\n"
                        "Options:\n"
                        "  -h, --help     Show this help and exit.\n"
                        "  --version      Show the version and exit.\n\n"
                        "Qt's own options (-platform, -style, ...) are passed on to Qt.\n");
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::printf("Kestrelvault %s (%s)\n", qUtf8Printable(AppInfo::shortVersion()),
                        qUtf8Printable(AppInfo::buildNumber()));
            return 0;
        }
    }
    return -1;
}

void prepareLaunch()
{
    MemoryRelief::configureHeap();
    leaveGlobalPoolRoomForPictures();
    // Every launch starts on real data; a switch left on is told like any
    // other change of it, so the demo documents go with it.
    const bool switchWasOn = DemoDataService::demoModeType() != DemoModeType::off;
    Settings::shared().setDemoModeTypeRaw(QStringLiteral("off"));
    if (switchWasOn)
        NotificationCenter::defaultCenter().post(Notifications::demoModeChanged);
    DemoBadge::setMarketingMode(false);

    // Inter for text; colour emoji in the screens' texts come from Noto.
    QFont font(QStringLiteral("Inter"));
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("Noto Color Emoji")});
    font.setPixelSize(13);
    QGuiApplication::setFont(font);
    // File-type icons come from the desktop's icon theme; without one,
    // Papirus where it is installed (it is only recommended), else Adwaita.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
        const bool papirus = !QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("icons/Papirus-Dark"),
                                                     QStandardPaths::LocateDirectory)
                                  .isEmpty();
        QIcon::setThemeName(papirus ? QStringLiteral("Papirus-Dark") : QStringLiteral("Adwaita"));
    }
    // Platforms without a desktop theme (offscreen, minimal) search only the
    // built-in icons: add the XDG icon folders, and the legacy pixmaps
    // folders that some applications' icons still live in.
    auto withDataFolders = [](QStringList paths, const QString& name) {
        for (const QString& dir :
             QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, name, QStandardPaths::LocateDirectory))
            if (!paths.contains(dir))
                paths << dir;
        return paths;
    };
    QIcon::setThemeSearchPaths(withDataFolders(QIcon::themeSearchPaths(), QStringLiteral("icons")));
    QIcon::setFallbackSearchPaths(withDataFolders(QIcon::fallbackSearchPaths(), QStringLiteral("pixmaps")));
}

std::optional<QString> chooseSceneGraphBackend(const std::optional<QString>& userBackend, const QString& glRenderer)
{
    if (userBackend && !userBackend->trimmed().isEmpty())
        return std::nullopt;
    if (glRenderer.trimmed().isEmpty())
        return QStringLiteral("software");
    // Renderers that rasterise on the processor, as Mesa, Google and
    // Microsoft name them.
    static const char* const software[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader",
                                           "basic render driver", "mesa offscreen"};
    const QString r = glRenderer.toLower();
    for (const char* name : software)
        if (r.contains(QLatin1String(name)))
            return QStringLiteral("software");
    return std::nullopt;
}

QString probeGlRenderer()
{
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = text ? QString::fromLatin1(text) : QString();
    context.doneCurrent();
    return renderer;
}

std::optional<QString> chooseRenderer()
{
    std::optional<QString> user;
    if (const QString set = qEnvironmentVariable("QT_QUICK_BACKEND"); !set.trimmed().isEmpty())
        user = set;
    // The probe costs a context; skipped when the user has chosen.
    const auto backend = chooseSceneGraphBackend(user, user ? QString() : probeGlRenderer());
    if (backend)
        QQuickWindow::setSceneGraphBackend(*backend);
    return backend;
}

void chooseMediaBackend() { qputenv("QT_MEDIA_BACKEND", MediaBackend::player); }

} // namespace kv
