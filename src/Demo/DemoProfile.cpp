/*
 * Gives the demo categories and personas their fixed texts, turns such texts back into enum
 * values, and finds the pictures of a demo profile. Persona texts come from one table read through
 * facts(), and the description and full label are put together from it. The reverse lookups
 * compare against rawValue() of each known case, so both directions follow the same strings.
 * resolveAssetPath has separate rules for a folder on disk and for a shipped copy.
 */
#include "Demo/DemoProfile.h"

#include "Platform/Console.h"
#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"
#include "Platform/RegularFile.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace kv {

QString rawValue(DemoFileCategory c)
{
    // bin and trash have similar texts: "Trash" reads back as bin and "Trash Bin" as trash, so
    // exchanging the two would also exchange what demoFileCategoryFromRaw returns.
    switch (c) {
    case DemoFileCategory::apps: return QStringLiteral("Apps");
    case DemoFileCategory::system: return QStringLiteral("System");
    case DemoFileCategory::bin: return QStringLiteral("Trash");
    case DemoFileCategory::trash: return QStringLiteral("Trash Bin");
    case DemoFileCategory::documents: return QStringLiteral("Documents");
    case DemoFileCategory::images: return QStringLiteral("Images");
    case DemoFileCategory::audio: return QStringLiteral("Audio");
    case DemoFileCategory::video: return QStringLiteral("Videos");
    case DemoFileCategory::archives: return QStringLiteral("Archives");
    case DemoFileCategory::other: return QStringLiteral("Other");
    case DemoFileCategory::developer: return QStringLiteral("Developer");
    case DemoFileCategory::logs: return QStringLiteral("Logs");
    }
    return {};
}

std::optional<DemoFileCategory> demoFileCategoryFromRaw(const QString& raw)
{
    for (DemoFileCategory c : allDemoFileCategories)
        if (rawValue(c) == raw)
            return c;
    return std::nullopt;
}

namespace {
struct PersonaFacts {
    const char* label;
    const char* json;
    const char* model;
    const char* chip;
    int size;
    const char* unit;
    int percent;
};

const PersonaFacts& facts(DemoPersona p)
{
    // Indexed by the enum's numeric value, so the rows must keep the order in which DemoPersona is
    // declared: contentCreator has the value 4 and reads the fifth row.
    static const PersonaFacts table[] = {
        {"Logic Pro Creator", "logicCreator", "Mini PC Ryzen 7", "AMD Ryzen 7 8845HS", 245, "GB", 94},
        {"Xcode Developer", "xcodeDev", "Laptop Pro 16", "Intel Core Ultra 9 185H", 494, "GB", 85},
        {"Photographer", "photographer", "Ultrabook 13", "Intel Core Ultra 7 155U", 245, "GB", 98},
        {"Student Gamer", "gamer", "All-in-One Intel", "Intel Core i7-12700", 494, "GB", 77},
        {"Content Creator", "contentCreator", "Studio Workstation", "AMD Threadripper 7970X", 8, "TB", 81},
    };
    return table[static_cast<int>(p)];
}
} // namespace

QString rawValue(DemoPersona p) { return QString::fromUtf8(facts(p).label); }
QString jsonId(DemoPersona p) { return QString::fromUtf8(facts(p).json); }
QString macModel(DemoPersona p) { return QString::fromUtf8(facts(p).model); }
QString demoChip(DemoPersona p) { return QString::fromUtf8(facts(p).chip); }

QString description(DemoPersona p)
{
    const PersonaFacts& f = facts(p);
    // Each arg() fills the lowest-numbered marker left, and the last % has no digit after it and
    // stays as text. For contentCreator 8, "TB" and 81 give "8TB • 81% Full".
    return QStringLiteral("%1%2 • %3% Full").arg(f.size).arg(QString::fromUtf8(f.unit)).arg(f.percent);
}

QString fullLabel(DemoPersona p)
{
    return rawValue(p) + QStringLiteral(" • ") + macModel(p) + QStringLiteral(" • ") + description(p);
}

std::optional<DemoPersona> demoPersonaFromRaw(const QString& raw)
{
    for (DemoPersona p : allDemoPersonas)
        if (rawValue(p) == raw)
            return p;
    return std::nullopt;
}

std::optional<QUrl> DemoProfile::resolveAssetPath(const QString& name) const
{
    if (!baseURL || name.isEmpty())
        return std::nullopt;
    const auto outside = [&name]() -> std::optional<QUrl> {
        Console::line(QStringLiteral("⚠️ DemoAssetLoader: The picture \"%1\" lies outside the persona's folder and "
                                     "is not shown.")
                          .arg(name));
        return std::nullopt;
    };
    if (!baseURL->isLocalFile()) {
        // A shipped copy: the name is joined to the folder's address, and
        // may not climb out of it.
        if (name.startsWith(QLatin1Char('/')) || name.split(QLatin1Char('/')).contains(QStringLiteral("..")))
            return outside();
        QUrl u = *baseURL;
        QString path = u.path();
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        // The slash is added only if missing: "/packs/gamer" and "Thumbs/a.jpg" give
        // "/packs/gamer/Thumbs/a.jpg". Whether the picture exists is not checked here.
        u.setPath(path + name);
        return u;
    }
    // A copy of the user's: the kernel resolves the name from the folder's
    // own descriptor and refuses every way out of it ("..", an absolute
    // name, a link leading elsewhere), so a persona cannot show another of
    // the user's pictures.
    const PrivateFiles::TrustedFolder folder = PrivateFiles::openTrusted(baseURL->toLocalFile());
    if (!folder.isOpen())
        return std::nullopt;
    // The descriptor stays open to the end of the function, because the /proc link read below
    // exists only as long as it does.
    const UniqueFd fd = RegularFile::openBeneath(folder.fd(), Paths::toNative(name));
    // EXDEV is the kernel's answer when a name leads out of the folder; only that is told on the
    // console, while other failures return nothing without a message.
    if (fd.get() < 0)
        return errno == EXDEV ? outside() : std::nullopt;
    // Where the opened file is, for the picture reader.
    QByteArray real(PATH_MAX, Qt::Uninitialized);
    const QByteArray via = QByteArray("/proc/self/fd/") + QByteArray::number(fd.get());
    const ssize_t n = ::readlink(via.constData(), real.data(), size_t(real.size()));
    // readlink cuts a long path short without an error, so a result that fills the whole buffer
    // may be incomplete and is dropped.
    if (n <= 0 || n >= real.size())
        return std::nullopt;
    real.truncate(n);
    return QUrl::fromLocalFile(Paths::fromNative(real));
}

} // namespace kv
