#pragma once

#include "Demo/DemoManifest.h"
#include "Demo/DemoProfile.h"

#include <QHash>
#include <QUrl>
#include <optional>

namespace kv {

// Finds, reads and converts a persona's manifest. The user copy under the
// data folder wins over the copy shipped in the application's resources.
// Nothing is cached: an edited manifest takes effect at the next load.
class DemoAssetLoader {
public:
    static DemoAssetLoader& shared();

    struct LoadedManifest {
        DemoManifest manifest;
        QUrl baseURL; // the folder holding the manifest that was read
    };

    static inline const QString assetsFolder = QStringLiteral("DemoAssets");
    // A longer manifest is not read.
    static constexpr qint64 maxManifestBytes = qint64(16) * 1000 * 1000;
    // Persona JSON id → persona folder name.
    static const QHash<QString, QString>& personaFolders();

    // The folder holding a persona's user copy ($XDG_DATA_HOME/Kestrelvault/
    // DemoAssets/<persona folder>); empty for an unknown id.
    static QString userPersonaFolder(const QString& personaId);
    // The resource path of the shipped copy, e.g. ":/DemoAssets/<folder>/manifest.json".
    static QString bundleManifestPath(const QString& personaId);

    std::optional<DemoProfile> loadDemoProfile(const QString& personaId) const;
    std::optional<LoadedManifest> loadFilteredManifest(const QString& personaId) const;
    std::optional<LoadedManifest> loadManifest(const QString& personaId) const;

    // Converts a filtered manifest into a profile, dating every entry from `now`.
    static DemoProfile makeProfile(const DemoManifest& manifest, const QUrl& baseURL, const QDateTime& now);

private:
    DemoAssetLoader() = default;
    std::optional<DemoManifest> decodeManifest(const QString& path) const;
};

} // namespace kv
