#include "App/Launch.h"

#include "Demo/DemoMode.h"
#include "Platform/AppInfo.h"
#include "Platform/UserDefaults.h"

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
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
    UserDefaults::standard().setValue(DemoKeys::demoModeTypeRaw, QStringLiteral("off"));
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

} // namespace kv
