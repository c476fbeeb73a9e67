#include "App/Launch.h"

#include "Demo/DemoMode.h"
#include "Platform/UserDefaults.h"

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QStandardPaths>

namespace kv {

void prepareLaunch()
{
    UserDefaults::standard().setValue(DemoKeys::demoModeTypeRaw, QStringLiteral("off"));
    DemoBadge::setMarketingMode(false);

    // Inter for text; colour emoji in the screens' texts come from Noto.
    QFont font(QStringLiteral("Inter"));
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("Noto Color Emoji")});
    font.setPixelSize(13);
    QGuiApplication::setFont(font);
    // File-type icons come from the desktop's icon theme; without one, Papirus.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Papirus-Dark"));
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
