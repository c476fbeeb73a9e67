/*
 * Keeps the editable state of one hand and renders it to a finished picture. open() either
 * restores the defaults or loads a stored hand; setPhoto() then replaces the source, and
 * processBackground() adds a cut-out, which workingImage() prefers over the photo. Drags and arrow
 * keys move either the placement or the simulated stick, depending on m_testMovement. saveHand()
 * renders the working picture with the current placement and passes both pictures to the hand
 * service.
 */
#include "Affiliate/HandCreatorModel.h"

#include "Affiliate/ImageProcessingService.h"
#include "Hands/HandPackService.h"
#include "Platform/Background.h"
#include "Platform/PictureInput.h"
#include "Platform/Paths.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QUuid>

#include <algorithm>

namespace kv {

namespace {
constexpr double kFrameWidth = 120;
constexpr double kFrameHeight = 180;
// The frame is measured in points, so the rendered picture is 240 x 360 pixels.
constexpr double kPixelsPerPoint = 2;
constexpr double kStep = 15;
} // namespace

HandCreatorModel::Services HandCreatorModel::Services::shared() { return Services{&HandPackService::shared()}; }

HandCreatorModel::HandCreatorModel(QObject* parent) : HandCreatorModel(Services::shared(), parent) {}

HandCreatorModel::HandCreatorModel(const Services& services, QObject* parent) : QObject(parent), m_services(services) {}

HandCreatorModel::~HandCreatorModel()
{
    if (m_keyFilterInstalled)
        QCoreApplication::instance()->removeEventFilter(this);
}

void HandCreatorModel::resetState()
{
    if (!m_editingHandId.isEmpty())
        return;
    m_original = {};
    m_processed = {};
    m_handName = QStringLiteral("My New Hand");
    m_scale = 0.6;
    m_rotation = m_offsetX = m_offsetY = 0;
    m_mirror = false;
    // Goes through the setter so that an installed key filter is removed and the stick returns to
    // the centre.
    setTestMovement(false);
    emit imagesChanged();
    emit stateChanged();
}

void HandCreatorModel::open(const QString& editingHandId)
{
    // Must be set before resetState(), which does nothing while an id is present.
    m_editingHandId = editingHandId;
    emit openedChanged();
    if (m_editingHandId.isEmpty()) {
        resetState();
        return;
    }
    const auto data = m_services.hands->loadEditorData(m_editingHandId);
    if (!data) {
        m_errorMessage = QStringLiteral("Could not load edit data for ID: ") + m_editingHandId +
                         QStringLiteral(". The source files might be missing.");
        m_scale = 0.6;
        emit stateChanged();
        return;
    }
    // Both pictures start as the stored source, so it shows at once and a further background
    // removal also begins from it.
    m_original = data->source;
    m_processed = data->source;
    m_handName = data->meta.name;
    m_scale = data->meta.scale;
    m_rotation = data->meta.rotation;
    m_mirror = data->meta.mirror;
    m_offsetX = data->meta.offsetX;
    m_offsetY = data->meta.offsetY;
    emit imagesChanged();
    emit stateChanged();
}

void HandCreatorModel::setTestMovement(bool on)
{
    if (on == m_testMovement)
        return;
    m_testMovement = on;
    // Cleared on entering and on leaving, so a test starts with the stick centred.
    m_rawDrag = {};
    // Like an application-wide key monitor: arrow keys reach the stick even
    // while a text field has the focus.
    if (on && !m_keyFilterInstalled) {
        QCoreApplication::instance()->installEventFilter(this);
        m_keyFilterInstalled = true;
    } else if (!on && m_keyFilterInstalled) {
        QCoreApplication::instance()->removeEventFilter(this);
        m_keyFilterInstalled = false;
    }
    emit stateChanged();
}

void HandCreatorModel::setRawSimulationDrag(const QPointF& p)
{
    if (p == m_rawDrag)
        return;
    m_rawDrag = p;
    emit stateChanged();
}

QPointF HandCreatorModel::clampedStickOffset() const
{
    // Each axis is limited by itself: a raw drag of (70, -20) gives (50, -20).
    return {std::clamp(m_rawDrag.x(), -50.0, 50.0), std::clamp(m_rawDrag.y(), -50.0, 50.0)};
}

bool HandCreatorModel::loadPhoto(const QString& file)
{
    const QString path = Paths::fromUrlOrPath(file);
    // A dropped or chosen name may be a pipe: PictureFile reads only a
    // regular file, from the descriptor that was checked.
    const QImage image = PictureFile(path).read();
    if (image.isNull())
        return false;
    setPhoto(image);
    return true;
}

void HandCreatorModel::setPhoto(const QImage& image)
{
    m_original = image;
    m_processed = {};
    m_errorMessage.clear();
    // Makes the ticket of a running removal out of date, which stops that work and lets its result
    // be dropped.
    m_photo.supersede();
    emit imagesChanged();
    emit stateChanged();
}

void HandCreatorModel::processBackground()
{
    // One removal runs at a time; m_isProcessing stays set until the result callback, even if the
    // photo changes meanwhile.
    if (m_original.isNull() || m_isProcessing)
        return;
    m_isProcessing = true;
    m_progress = 0;
    emit processingChanged();
    const Latest::Ticket photo = m_photo.current();
    // The worker gets its own QImage handle, so replacing m_original does not disturb the pixels
    // it reads.
    const QImage source = m_original;
    const Mailbox mailbox(this);
    const auto report = [this, mailbox](double value) {
        mailbox.post([this, value] {
            // Progress delivered while no removal is active is ignored.
            if (m_isProcessing) {
                m_progress = value;
                emit processingChanged();
            }
        });
    };
    runInBackground(
        this, [source, report, photo] { return ImageProcessingService::removeBackground(source, report, &photo.superseded()); },
        [this, photo](const Result<QImage, ImageProcessingService::ProcessingError>& result) {
            // Cleared before the ticket is checked, so that a dropped result still allows the next
            // removal.
            m_isProcessing = false;
            emit processingChanged();
            // A photo chosen meanwhile wins over the cut-out of the earlier one.
            if (!photo.isCurrent())
                return;
            if (result) {
                m_processed = result.value();
                emit imagesChanged();
            } else {
                m_errorMessage = QStringLiteral("Failed to remove background: ") +
                                 ImageProcessingService::message(result.error());
                emit stateChanged();
            }
        });
}

// The arguments are the whole distance since the drag began, since they replace the previous value
// instead of adding to it.
void HandCreatorModel::dragChanged(double dx, double dy)
{
    if (m_testMovement)
        m_rawDrag = {dx, dy};
    else
        m_tempDrag = {dx, dy};
    emit stateChanged();
}

void HandCreatorModel::dragEnded(double dx, double dy)
{
    if (m_testMovement) {
        m_rawDrag = {};
    } else {
        // The offset changes only here during a drag; until then the distance waits in m_tempDrag,
        // which applyTransforms() does not use.
        m_offsetX += dx;
        m_offsetY += dy;
        m_tempDrag = {};
    }
    emit stateChanged();
}

// Steps add up in m_rawDrag without a limit: four presses to the right give 60, shown as 50 by
// clampedStickOffset(), and one press back gives 45.
bool HandCreatorModel::arrowKey(int key)
{
    if (!m_testMovement)
        return false;
    switch (key) {
    case Qt::Key_Left: m_rawDrag.rx() -= kStep; break;
    case Qt::Key_Right: m_rawDrag.rx() += kStep; break;
    case Qt::Key_Down: m_rawDrag.ry() += kStep; break;
    case Qt::Key_Up: m_rawDrag.ry() -= kStep; break;
    default: return false;
    }
    emit stateChanged();
    return true;
}

bool HandCreatorModel::eventFilter(QObject* watched, QEvent* event)
{
    // Only events on their way to a window, so each press counts once.
    if (event->type() == QEvent::KeyPress && watched && watched->isWindowType()) {
        // Returning true consumes an arrow key in test mode, so a focused text field does not
        // receive it; other keys pass on.
        if (arrowKey(static_cast<QKeyEvent*>(event)->key()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

QImage HandCreatorModel::applyTransforms(const QImage& image) const
{
    QImage out(int(kFrameWidth * kPixelsPerPoint), int(kFrameHeight * kPixelsPerPoint), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return out;
    // Sizes are taken in device-independent units: 400 pixels at a ratio of 2 count as 200.
    const double dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    const double w = image.width() / dpr;
    const double h = image.height() / dpr;
    QPainter p(&out);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    p.scale(kPixelsPerPoint, kPixelsPerPoint);
    // Drawn in the canvas's own y-down space, so the offset and the turn keep
    // their on-screen sense.
    p.translate(kFrameWidth / 2, kFrameHeight / 2);
    // Painter steps act on the picture in reverse order: it is fitted, turned, mirrored, then
    // moved. The offset is therefore in unscaled points and is not mirrored, while the turn is;
    // swapping steps would change saved placements.
    p.translate(m_offsetX, m_offsetY);
    if (m_mirror)
        p.scale(-1, 1);
    p.rotate(m_rotation);
    // A 400 x 300 picture at scale 0.6 gets min(0.3, 0.6) * 0.6 = 0.18 and is drawn 72 x 54
    // points.
    const double fit = std::min(kFrameWidth / w, kFrameHeight / h) * m_scale;
    p.scale(fit, fit);
    // Centred on the origin, so turning and mirroring happen about the picture's middle.
    p.drawImage(QRectF(-w / 2, -h / 2, w, h), image);
    p.end();
    return out;
}

QString HandCreatorModel::saveHand()
{
    const QImage source = workingImage();
    if (source.isNull())
        return {};
    const QImage finished = applyTransforms(source);
    // Filled by position, so the order here must match the members of HandMetadata.
    const HandMetadata meta{m_scale, m_rotation, m_mirror, m_offsetX, m_offsetY, m_handName};
    const QString id = m_editingHandId.isEmpty()
                           ? QStringLiteral("custom_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                           : m_editingHandId;
    m_services.hands->saveUserHand(finished, source, meta, id);
    return id;
}

} // namespace kv
