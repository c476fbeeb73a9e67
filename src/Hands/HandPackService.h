#pragma once

#include "Hands/HandModels.h"
#include "Platform/Result.h"
#include "Platform/SettingsKeys.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace kv {

// The one store of the hands that can be drawn over the joystick: ten
// built-in pictures, the packs the user imported (one folder each under
// HandPacks in the data folder) and the user's own hands (the pack folder
// "CustomHands"). Everything runs on the main thread.
class HandPackService : public QObject {
    Q_OBJECT
    // Lists of hand records (id, name, imagePath, category, mirror) for QML.
    Q_PROPERTY(QVariantList installedHands READ installedHandsForQml NOTIFY installedHandsChanged)
    Q_PROPERTY(QVariantList installedPacks READ installedPacksForQml NOTIFY installedPacksChanged)
    // Grows with every reload, so that picture addresses change with it.
    Q_PROPERTY(int revision READ revision NOTIFY installedHandsChanged)
public:
    static HandPackService& shared();
    // A store of its own over the data folder (tests); the window's screens
    // share the one above.
    HandPackService();

    const QList<HandAsset>& installedHands() const { return m_installedHands; }
    const QList<HandPack>& installedPacks() const { return m_installedPacks; }
    int revision() const { return m_revision; }

    // The ten built-in hands, in display order.
    static QList<HandAsset> builtInHands();
    // The id the joystick uses while "selectedHandId" was never written.
    static QString defaultHandId() { return SettingsKeys::Default::selectedHandId; }

    // Rebuilds both lists from the built-ins and the disk.
    void loadAllHands();

    // The largest hand picture, in pixels each way: an import refuses a pack
    // with a larger one, and a larger one found later is not drawn.
    static constexpr int maxPictureSide = 2048;

    // Installs the pack in the zip archive at `archivePath`, replacing an
    // earlier pack of the same file name only once the new one validated.
    // Gives the pack as its manifest reads (image paths still relative).
    Result<HandPack, QString> importHandPack(const QString& archivePath);
    // Puts right what an import cut short by a crash or a kill left behind:
    // the earlier pack goes back in place when the new one never got there,
    // and no working folder stays. Returns one sentence per repair. Runs
    // before the first load.
    static QStringList recoverInterruptedImports();

    // The first installed hand with this id.
    std::optional<HandAsset> getHand(const QString& id) const;
    // The hand's picture, loaded afresh; null when missing, unreadable or
    // larger than maxPictureSide. With `shownSize`, decoded at the largest
    // size that fits in it (aspect ratio kept, never enlarged).
    QImage getHandImage(const HandAsset& hand, const QSize& shownSize = {}) const;

    // Writes one of the user's own hands ("<id>.png", "<id>_source.png",
    // "<id>_meta.json" and the manifest of CustomHands) and reloads.
    void saveUserHand(const QImage& finalImage, const QImage& sourceImage, const HandMetadata& metadata,
                      const QString& id);

    struct EditorData {
        QImage source;
        HandMetadata meta;
    };
    // The saved photo and settings of one of the user's own hands.
    std::optional<EditorData> loadEditorData(const QString& id) const;

    // The hand-packs folder and the folder of the user's own hands (created
    // on each call, 0700; empty when they cannot be made).
    static QString handPacksDirectory();
    static QString customHandsDirectory();

    // QML: the hand with this id as a record, or null.
    Q_INVOKABLE QVariant hand(const QString& id) const;
    // QML: an "image://hand/…" address of the hand's picture (a record or an
    // id); empty when there is no such hand.
    Q_INVOKABLE QString imageSource(const QVariant& handOrId) const;

    // For the image provider, on any thread: whether `imagePath` belongs to
    // a hand of the last load (so the provider serves no other file).
    bool isInstalledImagePath(const QString& imagePath) const;

signals:
    void installedHandsChanged();
    void installedPacksChanged();

private:
    QList<HandPack> loadUserPacks() const;

    QVariantList installedHandsForQml() const;
    QVariantList installedPacksForQml() const;

    QList<HandAsset> m_installedHands;
    QList<HandPack> m_installedPacks;
    int m_revision = 0;

    mutable QMutex m_pathsMutex;
    QSet<QString> m_imagePaths;
};

} // namespace kv
