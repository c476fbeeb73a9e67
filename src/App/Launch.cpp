#include "App/Launch.h"

#include "Demo/DemoMode.h"
#include "Platform/UserDefaults.h"

#include <QFont>
#include <QGuiApplication>
#include <QIcon>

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
}

} // namespace kv
