// Built into the program rather than loaded from Qt's plugin folder.
#define QT_STATICPLUGIN

#include "Platform/HeifImage.h"
#include "Platform/PictureInput.h"

#include <QImage>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QIODevice>
#include <QSize>
#include <QVariant>
#include <QtPlugin>

#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// A phone's photo is a few megabytes; anything far larger is refused before
// it is read into memory.
constexpr qint64 maximumFileBytes = 256ll * 1024 * 1024;

struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};

bool looksLikeHeif(const QByteArray& head)
{
    return head.size() >= 12 &&
           heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size())) ==
               heif_filetype_yes_supported;
}

class HeifHandler final : public QImageIOHandler {
public:
    bool canRead() const override
    {
        if (!device())
            return false;
        if (isHeif()) {
            setFormat("heic");
            return true;
        }
        return !otherFormat().isEmpty();
    }

    bool read(QImage* image) override
    {
        if (device() && !isHeif()) {
            // Asked for by name only: a JPEG saved under a .heic name (as
            // some phones export) goes to the reader its bytes call for.
            if (otherFormat().isEmpty())
                return false;
            kv::PictureInput other(device(), QByteArray());
            other.reader().setDecideFormatFromContent(true);
            *image = other.reader().read();
            return !image->isNull();
        }
        if (!open())
            return false;
        const bool alpha = heif_image_handle_has_alpha_channel(m_handle.get());
        heif_image* raw = nullptr;
        const heif_error decoded =
            heif_decode_image(m_handle.get(), &raw, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
        std::unique_ptr<heif_image, ImageDeleter> picture(raw);
        if (decoded.code != heif_error_Ok || !picture)
            return false;
        int stride = 0;
        const uint8_t* pixels = heif_image_get_plane_readonly(picture.get(), heif_channel_interleaved, &stride);
        const int width = heif_image_get_width(picture.get(), heif_channel_interleaved);
        const int height = heif_image_get_height(picture.get(), heif_channel_interleaved);
        const int bytesPerPixel = alpha ? 4 : 3;
        if (!pixels || width <= 0 || height <= 0 || stride < width * bytesPerPixel)
            return false;
        QImage out;
        // Honours the reader's allocation limit, as Qt's own formats do.
        if (!QImageIOHandler::allocateImage(QSize(width, height),
                                            alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888, &out))
            return false;
        for (int y = 0; y < height; ++y)
            std::memcpy(out.scanLine(y), pixels + qsizetype(y) * stride, size_t(width) * bytesPerPixel);
        *image = out;
        return true;
    }

    bool supportsOption(ImageOption option) const override { return option == Size; }

    QVariant option(ImageOption option) const override
    {
        if (option != Size || !device() || !isHeif() || !const_cast<HeifHandler*>(this)->open())
            return {};
        // The size as shown: libheif applies the file's rotation and mirroring.
        return QSize(heif_image_handle_get_width(m_handle.get()), heif_image_handle_get_height(m_handle.get()));
    }

private:
    // Judged once, before anything is read: the bytes are gone from the
    // device once the file has been parsed.
    bool isHeif() const
    {
        if (!m_heif)
            m_heif = m_handle || looksLikeHeif(device()->peek(32));
        return *m_heif;
    }

    QByteArray otherFormat() const
    {
        const QByteArray found = QImageReader::imageFormat(device());
        return found == "heic" || found == "heif" ? QByteArray() : found;
    }

    // Reads the file once and parses its boxes; the image is decoded by read().
    bool open()
    {
        if (m_handle)
            return true;
        if (m_failed || !device())
            return false;
        m_failed = true;
        const qint64 size = device()->size();
        if (!device()->isSequential() && size > maximumFileBytes)
            return false;
        if (!isHeif())
            return false;
        m_data = device()->read(maximumFileBytes + 1);
        if (m_data.size() > maximumFileBytes || !looksLikeHeif(m_data.left(32)))
            return false;
        m_context.reset(heif_context_alloc());
        if (!m_context)
            return false;
        if (heif_context_read_from_memory_without_copy(m_context.get(), m_data.constData(), size_t(m_data.size()),
                                                       nullptr)
                .code != heif_error_Ok)
            return false;
        heif_image_handle* handle = nullptr;
        if (heif_context_get_primary_image_handle(m_context.get(), &handle).code != heif_error_Ok || !handle)
            return false;
        m_handle.reset(handle);
        m_failed = false;
        return true;
    }

    QByteArray m_data;  // outlives the context, which reads from it
    std::unique_ptr<heif_context, ContextDeleter> m_context;
    std::unique_ptr<heif_image_handle, HandleDeleter> m_handle;
    bool m_failed = false;
    mutable std::optional<bool> m_heif;
};

} // namespace

class KestrelvaultHeifPlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "HeifImage.json")
public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override
    {
        const bool named = format == "heic" || format == "heif";
        if (!named && !format.isEmpty())
            return {};
        if (!device || !device->isOpen() || !device->isReadable())
            return named ? Capabilities(CanRead) : Capabilities();
        // By content: a JPEG under a .heic name is read by the JPEG reader
        // (or, where Qt goes by the name alone, handed to it by ours).
        return looksLikeHeif(device->peek(32)) ? Capabilities(CanRead) : Capabilities();
    }

    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override
    {
        auto* handler = new HeifHandler;
        handler->setDevice(device);
        handler->setFormat(format.isEmpty() ? QByteArray("heic") : format);
        return handler;
    }
};

#include "HeifImage.moc"

namespace kv::HeifImage {

void install()
{
    static std::once_flag once;
    std::call_once(once, [] { qRegisterStaticPluginFunction(qt_static_plugin_KestrelvaultHeifPlugin()); });
}

namespace {
// Pictures shown by a QML Image never pass through our code, so the format
// is there from the start.
[[maybe_unused]] const bool installedAtStart = (install(), true);
} // namespace

} // namespace kv::HeifImage
