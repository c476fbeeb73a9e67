#pragma once

#include "Platform/Result.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

// A PNG encoder that compresses horizontal strips of the picture on several
// cores at once: each strip is filtered and deflated on its own and the
// pieces are joined into one zlib stream, so a 19-megapixel capture costs a
// fraction of a single-threaded encoder's wall time for a slightly larger
// file. Output is 8 bits per sample, RGB for an opaque picture and RGBA
// (not premultiplied) when any pixel is not fully opaque.
namespace kv::PngEncoder {

// The row filter applied before compression. `Up` suits flat interface
// pictures best for its cost; `Adaptive` picks Sub, Up or Paeth per row by
// the smallest sum of bytes (as most encoders do) for a smaller file at a
// higher cost.
enum class Filter { None, Sub, Up, Paeth, Adaptive };

struct Options
{
    int level = 1; // zlib's level, 0 to 9
    Filter filter = Filter::Up;
    int strips = 0; // 0: chosen from the picture's size and the workers
};

// Fails only for a null picture or a failure of zlib.
Result<QByteArray, QString> encode(const QImage& image, const Options& options = {});

} // namespace kv::PngEncoder
