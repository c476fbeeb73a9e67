#include "Search/TextCache.h"

#include <zstd.h>

#include <memory>

// How the text cache keeps a document's text: UTF-8, compressed with zstd.
// The store itself (the database, its reader and writer) is TextCache.cpp.

namespace kv {

namespace {
// Fast enough to keep pace with the writes; texts still shrink several times.
constexpr int kCompressionLevel = 3;
} // namespace

QByteArray TextCache::packText(const QString& text)
{
    if (text.isEmpty())
        return QByteArray("");
    return packUtf8(text.toUtf8());
}

QByteArray TextCache::packUtf8(QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return QByteArray("");
    QByteArray out(qsizetype(ZSTD_compressBound(size_t(utf8.size()))), Qt::Uninitialized);
    // A context per thread: making one for each text costs more than the compression.
    thread_local std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> context(ZSTD_createCCtx(), ZSTD_freeCCtx);
    if (!context)
        return {};
    const size_t n = ZSTD_compressCCtx(context.get(), out.data(), size_t(out.size()), utf8.constData(),
                                       size_t(utf8.size()), kCompressionLevel);
    if (ZSTD_isError(n))
        return {};
    out.truncate(qsizetype(n));
    return out;
}

void TextCache::Entry::pack()
{
    if (!packed.isNull() || !rereadPath.isEmpty())
        return;
    chars = text.text.size();
    packed = packText(text.text);
    if (!packed.isNull())
        text.text = QString();
}

std::optional<QString> TextCache::unpackText(const char* data, qsizetype size)
{
    if (size <= 0)
        return QString();
    const unsigned long long length = ZSTD_getFrameContentSize(data, size_t(size));
    // A stored text is at most a few megabytes: anything else is not ours.
    if (length == ZSTD_CONTENTSIZE_ERROR || length == ZSTD_CONTENTSIZE_UNKNOWN || length > (1ULL << 30))
        return std::nullopt;
    QByteArray utf8(qsizetype(length), Qt::Uninitialized);
    thread_local std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
    if (!context)
        return std::nullopt;
    const size_t n = ZSTD_decompressDCtx(context.get(), utf8.data(), size_t(utf8.size()), data, size_t(size));
    if (ZSTD_isError(n) || n != length)
        return std::nullopt;
    return QString::fromUtf8(utf8);
}

} // namespace kv
