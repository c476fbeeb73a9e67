#include "Hands/HandPackService.h"

#include "Hands/HandPackArchive.h"
#include "Platform/Console.h"
#include "Files/DataFiles.h"
#include "Platform/Paths.h"
#include "Platform/PictureInput.h"
#include "Platform/PrivateFiles.h"
#include "Platform/RegularFile.h"
#include "Files/SafeFile.h"
#include "Files/FaultHook.h"
#include "Files/PermanentDelete.h"
#include "Files/TreeCopy.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QMutexLocker>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace kv {

namespace {

const QString kManifest = QStringLiteral("manifest.json");
const QString kCustomHands = QStringLiteral("CustomHands");
const QString kHandPacks = QStringLiteral("HandPacks");
// An import works in a hidden folder of the data folder: "pack" unpacked,
// "target" the name of the pack folder it replaces, "previous" that pack
// while the new one is moved in.
const QString kImportFolderPattern = QStringLiteral(".handpack-import-*");
const QString kImportTarget = QStringLiteral("target");
const QString kImportPrevious = QStringLiteral("previous");
constexpr qint64 kMaxManifestBytes = 1024 * 1024;
// Built-in pictures are drawn at two pixels per point of the 120 x 180 frame.
constexpr int kBuiltInWidth = 240;
constexpr int kBuiltInHeight = 360;

// Never inside a data folder that PrivateFiles refuses.
QString makeFolder(const QString& path) { return PrivateFiles::ensureFolder(path) ? path : QString(); }

// A small regular file read whole; links and oversized files are refused.
std::optional<QByteArray> readSmallFile(const QString& path, qint64 cap = kMaxManifestBytes)
{
    QFile f;
    if (!RegularFile::openForReading(f, path, nullptr, O_NOFOLLOW) || f.size() > cap)
        return std::nullopt;
    QByteArray bytes = f.read(cap + 1);
    if (bytes.size() > cap)
        return std::nullopt;
    return bytes;
}

QByteArray pngData(const QImage& image)
{
    if (image.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return {};
    return data;
}

bool fitsPictureLimit(const QSize& size)
{
    return size.width() <= HandPackService::maxPictureSide && size.height() <= HandPackService::maxPictureSide;
}

// A picture of a pack: the pack's folder is opened only when it and every
// folder on the way are the user's alone, and `name` is resolved inside it by
// the kernel, which refuses every step out of it (a link in the middle of the
// name as much as at its end), so a pack cannot show another of the user's
// files, nor one that someone else could put there.
PictureFile pictureIn(const QString& folder, const QString& name)
{
    const PrivateFiles::TrustedFolder dir = PrivateFiles::openTrusted(folder);
    if (!dir.isOpen())
        return PictureFile(UniqueFd(), name);
    // The pack's folder itself is never a link: a pack is what the packs'
    // folder holds, not a folder elsewhere that a link names.
    struct stat named {};
    struct stat opened {};
    if (::lstat(Paths::toNative(folder).constData(), &named) != 0 || !S_ISDIR(named.st_mode) ||
        ::fstat(dir.fd(), &opened) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
        return PictureFile(UniqueFd(), name);
    return PictureFile(RegularFile::openBeneath(dir.fd(), Paths::toNative(name)), name);
}

// A few bytes of a zip can describe a picture of billions of pixels: a
// picture is decoded only when its header tells a size within the limit, and
// at the size it is shown at. The reader's allocation limit is no bound here:
// it is one setting for the whole process.
QImage loadImageFile(const QString& folder, const QString& name, const QSize& shown = {})
{
    PictureFile picture = pictureIn(folder, name);
    const QSize size = picture.size();
    if (!size.isValid() || !fitsPictureLimit(size))
        return {};
    return picture.read(shown.isValid() && !shown.isEmpty() ? shown : QSize());
}

// Why a pack's picture may not be imported: it is larger than the limit.
std::optional<QString> oversizedPicture(const QString& folder, const QString& name)
{
    const QSize size = pictureIn(folder, name).size();
    if (!size.isValid() || fitsPictureLimit(size))
        return std::nullopt;
    return QStringLiteral("is %1 × %2 pixels; a hand picture may be at most %3 × %3 pixels")
        .arg(size.width())
        .arg(size.height())
        .arg(HandPackService::maxPictureSide);
}

// Rebuilds the list of the user's own hands from their "<id>_meta.json"
// files, for when the folder's manifest cannot be read: the hands the user
// made stay offered instead of vanishing with the manifest.
QList<HandAsset> handsFromMetadataFiles(const QString& folder)
{
    QList<HandAsset> hands;
    const QStringList metas = QDir(folder).entryList({QStringLiteral("*_meta.json")}, QDir::Files, QDir::Name);
    for (const QString& file : metas) {
        const QString id = file.left(file.size() - int(qstrlen("_meta.json")));
        if (!HandFormats::isValidName(id) || !QFileInfo(Paths::join(folder, id + QStringLiteral(".png"))).isFile())
            continue;
        const auto bytes = readSmallFile(Paths::join(folder, file));
        if (!bytes)
            continue;
        const auto meta = HandFormats::decodeMetadata(*bytes);
        if (!meta)
            continue;
        hands.append(HandAsset{id, meta.value().name, id + QStringLiteral(".png"), QStringLiteral("custom"),
                               meta.value().mirror});
    }
    return hands;
}

HandPack newCustomPack()
{
    return HandPack{QStringLiteral("custom_pack"), QStringLiteral("My Custom Hands"), QStringLiteral("1.0"),
                    QStringLiteral("User"), {}};
}

// The hands of a pack that may be offered: ids of the allowed characters and
// pictures that stay inside the pack's folder.
QList<HandAsset> safeHands(const QList<HandAsset>& hands)
{
    QList<HandAsset> out;
    for (const HandAsset& h : hands) {
        if (HandFormats::isValidName(h.id) && HandFormats::isSafeRelativePath(h.imagePath))
            out.append(h);
    }
    return out;
}

} // namespace

HandPackService& HandPackService::shared()
{
    static HandPackService* instance = new HandPackService;
    return *instance;
}

HandPackService::HandPackService()
{
    recoverInterruptedImports();
    loadAllHands();
}

QList<HandAsset> HandPackService::builtInHands()
{
    const auto h = [](const char* id, const QString& name, const char* category) {
        return HandAsset{QString::fromLatin1(id), name, QString::fromLatin1(id), QString::fromLatin1(category), false};
    };
    return {
        h("hand_bling_kong", QStringLiteral("Bling Kong ") + QString::fromUcs4(U"\U0001F98D", 1), "bling"),
        h("hand_bubba", QStringLiteral("Bubba"), "default"),
        h("hand_pointing", QStringLiteral("Pointing (3D)"), "default"),
        h("hand_bracelet", QStringLiteral("Friendship Bracelets"), "y2k"),
        h("hand_woman", QStringLiteral("Woman (Elegant)"), "default"),
        h("hand_man", QStringLiteral("Man (Rugged)"), "default"),
        h("hand_cat", QStringLiteral("Cat Paw"), "animals"),
        h("hand_dog", QStringLiteral("Dog Paw"), "animals"),
        h("hand_skeleton", QStringLiteral("Skeleton"), "spooky"),
        h("hand_ai", QStringLiteral("AI Robot"), "scifi"),
    };
}

QString HandPackService::handPacksDirectory()
{
    const QString data = Paths::dataFolder();
    if (data.isEmpty())
        return {};
    return makeFolder(Paths::join(data, kHandPacks));
}

QString HandPackService::customHandsDirectory()
{
    const QString packs = handPacksDirectory();
    return packs.isEmpty() ? QString() : makeFolder(Paths::join(packs, kCustomHands));
}

void HandPackService::loadAllHands()
{
    QList<HandAsset> hands = builtInHands();
    const QList<HandPack> packs = loadUserPacks();
    for (const HandPack& pack : packs)
        hands += pack.hands;

    QSet<QString> paths;
    for (const HandAsset& h : hands)
        paths.insert(h.imagePath);
    {
        QMutexLocker lock(&m_pathsMutex);
        m_imagePaths = paths;
    }
    m_installedHands = hands;
    ++m_revision;
    emit installedHandsChanged();
    m_installedPacks = packs;
    emit installedPacksChanged();
}

QList<HandPack> HandPackService::loadUserPacks() const
{
    QList<HandPack> packs;
    const QString root = handPacksDirectory();
    if (root.isEmpty())
        return packs;
    const QDir dir(root);
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Unsorted);
    for (const QString& name : names) {
        const QString folder = Paths::join(root, name);
        const QFileInfo info(folder);
        // A link could point the store at any folder of the disk.
        if (info.isSymLink() || !info.isDir())
            continue;
        std::optional<HandPack> pack;
        if (const auto bytes = readSmallFile(Paths::join(folder, kManifest))) {
            if (auto decoded = HandFormats::decodePack(*bytes))
                pack = decoded.value();
        }
        if (!pack && name == kCustomHands) {
            const QList<HandAsset> recovered = handsFromMetadataFiles(folder);
            if (!recovered.isEmpty()) {
                pack = newCustomPack();
                pack->hands = recovered;
            }
        }
        if (!pack)
            continue;
        pack->hands = safeHands(pack->hands);
        for (HandAsset& h : pack->hands)
            h.imagePath = Paths::join(folder, h.imagePath);
        packs.append(*pack);
    }
    return packs;
}

Result<HandPack, QString> HandPackService::importHandPack(const QString& archivePath)
{
    using R = Result<HandPack, QString>;
    const QFileInfo archive(archivePath);
    const QString name = archive.completeBaseName();
    if (!HandFormats::isValidName(name))
        return R::failure(QStringLiteral("The pack's file name \"%1\" may hold only letters, digits, \"_\" and \"-\".")
                              .arg(archive.fileName()));
    if (name == kCustomHands)
        return R::failure(QStringLiteral("A pack may not be called \"%1\": that name holds your own hands.")
                              .arg(kCustomHands));
    if (!archive.isFile())
        return R::failure(QStringLiteral("The file \"%1\" couldn't be opened because there is no such file.")
                              .arg(archive.fileName()));
    const QString root = handPacksDirectory();
    if (root.isEmpty())
        return R::failure(QStringLiteral("The folder for hand packs could not be created."));

    // Unpacked beside the packs (one file system, so the swap is a rename) but
    // outside their folder, so that a half-done import is never listed.
    QTemporaryDir staging(Paths::join(Paths::dataFolder(), QStringLiteral(".handpack-import-XXXXXX")));
    if (!staging.isValid())
        return R::failure(QStringLiteral("A folder to unpack into could not be created: %1.").arg(staging.errorString()));
    const QString unpacked = Paths::join(staging.path(), QStringLiteral("pack"));
    if (::mkdir(Paths::toNative(unpacked).constData(), 0700) != 0)
        return R::failure(QStringLiteral("A folder to unpack into could not be created."));
    if (auto extracted = HandPackArchive::extract(archivePath, unpacked); !extracted)
        return R::failure(extracted.error());

    const auto bytes = readSmallFile(Paths::join(unpacked, kManifest));
    if (!bytes)
        return R::failure(QStringLiteral("The file \"manifest.json\" couldn't be opened because there is no such file."));
    auto decoded = HandFormats::decodePack(*bytes);
    if (!decoded)
        return R::failure(QStringLiteral("The data couldn't be read because it isn't in the correct format. ") +
                          decoded.error());
    const HandPack pack = decoded.value();
    if (!HandFormats::isValidName(pack.packId))
        return R::failure(QStringLiteral("The pack id \"%1\" may hold only letters, digits, \"_\" and \"-\".")
                              .arg(pack.packId));
    for (const HandAsset& h : pack.hands) {
        if (!HandFormats::isValidName(h.id))
            return R::failure(QStringLiteral("The hand id \"%1\" may hold only letters, digits, \"_\" and \"-\".")
                                  .arg(h.id));
        if (!HandFormats::isSafeRelativePath(h.imagePath))
            return R::failure(QStringLiteral("The picture \"%1\" of the hand \"%2\" lies outside the pack.")
                                  .arg(h.imagePath, h.id));
        if (const auto why = oversizedPicture(unpacked, h.imagePath))
            return R::failure(QStringLiteral("The picture \"%1\" of the hand \"%2\" %3.").arg(h.imagePath, h.id, *why));
    }

    // The working folder names the pack it replaces, so that a start after a
    // kill can put the earlier pack back (recoverInterruptedImports).
    if (!SafeFile::writeWhole(Paths::join(staging.path(), kImportTarget), name.toUtf8()).ok())
        return R::failure(QStringLiteral("The import could not be recorded, so the pack was not installed."));
    FaultHook::hit(QStringLiteral("handImport.ready"), name);

    // The older pack of this name goes only now that the new one validated.
    const QString destination = Paths::join(root, name);
    const QString previous = Paths::join(staging.path(), kImportPrevious);
    const bool hadPrevious = QFileInfo(destination).exists() || QFileInfo(destination).isSymLink();
    if (hadPrevious && ::rename(Paths::toNative(destination).constData(), Paths::toNative(previous).constData()) != 0)
        return R::failure(QStringLiteral("The earlier pack \"%1\" could not be replaced.").arg(name));
    FaultHook::hit(QStringLiteral("handImport.swapping"), name);
    if (::rename(Paths::toNative(unpacked).constData(), Paths::toNative(destination).constData()) != 0) {
        if (hadPrevious)
            ::rename(Paths::toNative(previous).constData(), Paths::toNative(destination).constData());
        return R::failure(QStringLiteral("The pack could not be moved into place."));
    }
    FaultHook::hit(QStringLiteral("handImport.swapped"), name);
    // `staging` removes the earlier pack with itself.
    loadAllHands();
    return R::success(pack);
}

namespace {

// A working folder of an earlier version names no pack: its earlier pack is
// put back under its pack id, unless an installed pack already has that id
// (then it had been replaced before the import died).
QStringList restoreUnnamedPack(const QString& previous, const QString& root)
{
    const auto bytes = readSmallFile(Paths::join(previous, kManifest));
    const auto decoded = bytes ? HandFormats::decodePack(*bytes) : Result<HandPack, QString>::failure({});
    if (!decoded)
        return {};
    const QString id = decoded.value().packId;
    if (!HandFormats::isValidName(id) || id == kCustomHands || TreeCopy::entryExists(Paths::join(root, id)))
        return {};
    const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& n : names) {
        const auto other = readSmallFile(Paths::join(Paths::join(root, n), kManifest));
        if (const auto pack = other ? HandFormats::decodePack(*other) : Result<HandPack, QString>::failure({});
            pack && pack.value().packId == id)
            return {};
    }
    if (::rename(Paths::toNative(previous).constData(), Paths::toNative(Paths::join(root, id)).constData()) != 0)
        return {};
    return {QStringLiteral("The import of a hand pack had been cut short; the earlier pack \u201c%1\u201d was put "
                           "back.")
                .arg(decoded.value().packName)};
}

} // namespace

QStringList HandPackService::recoverInterruptedImports()
{
    QStringList lines;
    const QString data = Paths::dataFolder();
    const QString root = handPacksDirectory();
    if (data.isEmpty() || root.isEmpty())
        return lines;
    const QStringList working = QDir(data).entryList({kImportFolderPattern},
                                                     QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : working) {
        const QString folder = Paths::join(data, entry);
        const QFileInfo info(folder);
        if (info.isDir() && !info.isSymLink()) {
            const auto recorded = readSmallFile(Paths::join(folder, kImportTarget), 256);
            const QString name = recorded ? QString::fromUtf8(*recorded) : QString();
            const QString previous = Paths::join(folder, kImportPrevious);
            const QString destination = Paths::join(root, name);
            const QFileInfo previousInfo(previous);
            // The new pack never reached its place: the earlier one goes back whole.
            if (HandFormats::isValidName(name) && name != kCustomHands && !TreeCopy::entryExists(destination) &&
                (previousInfo.exists() || previousInfo.isSymLink()) &&
                ::rename(Paths::toNative(previous).constData(), Paths::toNative(destination).constData()) == 0)
                lines << QStringLiteral("The import of the hand pack \u201c%1\u201d had been cut short; the earlier pack "
                                        "was put back.")
                             .arg(name);
            else if (!recorded && previousInfo.isDir() && !previousInfo.isSymLink())
                lines += restoreUnnamedPack(previous, root);
        }
        PermanentDelete::remove(folder);
    }
    for (const QString& line : lines)
        Console::line(QStringLiteral("[Recovery] ") + line);
    return lines;
}

std::optional<HandAsset> HandPackService::getHand(const QString& id) const
{
    for (const HandAsset& h : m_installedHands) {
        if (h.id == id)
            return h;
    }
    return std::nullopt;
}

QImage HandPackService::getHandImage(const HandAsset& hand, const QSize& shownSize) const
{
    if (hand.imagePath.contains(QLatin1Char('/'))) {
        // An installed pack's picture: "<packs>/<pack>/<name in the pack>".
        const QString root = Paths::join(Paths::dataFolder(), kHandPacks) + QLatin1Char('/');
        if (!hand.imagePath.startsWith(root))
            return {};
        const qsizetype packEnd = hand.imagePath.indexOf(QLatin1Char('/'), root.size());
        if (packEnd < 0)
            return {};
        return loadImageFile(hand.imagePath.left(packEnd), hand.imagePath.mid(packEnd + 1), shownSize);
    }
    const QString asset = QStringLiteral(":/hands/%1.svg").arg(hand.imagePath);
    if (!QFile::exists(asset))
        return {};
    QSvgRenderer renderer(asset);
    if (!renderer.isValid())
        return {};
    QSize size(kBuiltInWidth, kBuiltInHeight);
    if (shownSize.isValid() && !shownSize.isEmpty() &&
        (size.width() > shownSize.width() || size.height() > shownSize.height()))
        size = size.scaled(shownSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

void HandPackService::saveUserHand(const QImage& finalImage, const QImage& sourceImage, const HandMetadata& metadata,
                                   const QString& id)
{
    const QString folder = customHandsDirectory();
    // The id names files: one that is not a plain name is never written.
    if (folder.isEmpty() || !HandFormats::isValidName(id)) {
        Console::line(QStringLiteral("HandPackService: not saving the hand \"%1\"").arg(id));
        loadAllHands();
        return;
    }
    if (const QByteArray png = pngData(finalImage); !png.isEmpty())
        SafeFile::writeWhole(Paths::join(folder, id + QStringLiteral(".png")), png);
    if (const QByteArray png = pngData(sourceImage); !png.isEmpty())
        SafeFile::writeWhole(Paths::join(folder, id + QStringLiteral("_source.png")), png);
    SafeFile::writeWhole(Paths::join(folder, id + QStringLiteral("_meta.json")), HandFormats::encodeMetadata(metadata));

    const QString manifestPath = Paths::join(folder, kManifest);
    HandPack pack = newCustomPack();
    bool readable = false;
    if (const auto bytes = readSmallFile(manifestPath)) {
        if (auto decoded = HandFormats::decodePack(*bytes)) {
            pack = decoded.value();
            readable = true;
        }
    }
    if (!readable) {
        // Keep what could not be read, and offer every hand whose files are
        // still here instead of only the one just saved.
        if (QFileInfo(manifestPath).isFile())
            DataFiles::setAsideUnreadable(manifestPath);
        pack.hands = handsFromMetadataFiles(folder);
    }
    pack.hands.erase(std::remove_if(pack.hands.begin(), pack.hands.end(),
                                    [&](const HandAsset& h) { return h.id == id; }),
                     pack.hands.end());
    pack.hands.append(HandAsset{id, metadata.name, id + QStringLiteral(".png"), QStringLiteral("custom"),
                                metadata.mirror});
    SafeFile::writeWhole(manifestPath, HandFormats::encodePack(pack));
    loadAllHands();
}

std::optional<HandPackService::EditorData> HandPackService::loadEditorData(const QString& id) const
{
    if (!HandFormats::isValidName(id))
        return std::nullopt;
    const QString folder = customHandsDirectory();
    if (folder.isEmpty())
        return std::nullopt;
    const QImage source = loadImageFile(folder, id + QStringLiteral("_source.png"));
    if (source.isNull())
        return std::nullopt;
    const auto bytes = readSmallFile(Paths::join(folder, id + QStringLiteral("_meta.json")));
    if (!bytes)
        return std::nullopt;
    const auto meta = HandFormats::decodeMetadata(*bytes);
    if (!meta)
        return std::nullopt;
    return EditorData{source, meta.value()};
}

QVariant HandPackService::hand(const QString& id) const
{
    const auto h = getHand(id);
    return h ? QVariant(h->toVariantMap()) : QVariant();
}

QString HandPackService::imageSource(const QVariant& handOrId) const
{
    QString path;
    if (handOrId.typeId() == QMetaType::QString) {
        const auto h = getHand(handOrId.toString());
        if (!h)
            return {};
        path = h->imagePath;
    } else {
        path = handOrId.toMap().value(QStringLiteral("imagePath")).toString();
    }
    if (path.isEmpty())
        return {};
    return QStringLiteral("image://hand/%1/%2")
        .arg(m_revision)
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(path)));
}

bool HandPackService::isInstalledImagePath(const QString& imagePath) const
{
    QMutexLocker lock(&m_pathsMutex);
    return m_imagePaths.contains(imagePath);
}

QVariantList HandPackService::installedHandsForQml() const
{
    QVariantList list;
    for (const HandAsset& h : m_installedHands)
        list.append(h.toVariantMap());
    return list;
}

QVariantList HandPackService::installedPacksForQml() const
{
    QVariantList list;
    for (const HandPack& p : m_installedPacks) {
        QVariantList hands;
        for (const HandAsset& h : p.hands)
            hands.append(h.toVariantMap());
        list.append(QVariantMap{{QStringLiteral("packId"), p.packId},
                                {QStringLiteral("packName"), p.packName},
                                {QStringLiteral("version"), p.version},
                                {QStringLiteral("author"), p.author},
                                {QStringLiteral("hands"), hands}});
    }
    return list;
}

} // namespace kv
