#pragma once

#include "Platform/Result.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// Image steps of the marketing captures, free of windows and threads so the
// encoding can run on a worker.
namespace kv::MarketingImages {

// The scripted run's fixed size and the one-off capture's minimum cover size.
inline constexpr QSize kRunSize{5760, 3240};
inline constexpr QSize kCoverSize{1920, 1080};
inline constexpr int kBorderWidth = 18;

// `source` scaled to fit `size` with its aspect ratio kept, centred on
// `background`: a source of another shape is letterboxed, never stretched.
// Smooth, on all cores; exactly three times the source (the run's grab) takes
// a faster bilinear pass of its own.
QImage fitInto(const QImage& source, QSize size, const QColor& background);

// The scripted capture: exactly kRunSize pixels, with an accent band of
// kBorderWidth pixels along the edges when `border` is set.
QImage runImage(const QImage& capture, bool border, const QColor& accent);

// The one-off capture: scaled to cover kCoverSize with its aspect ratio kept,
// on black, canvas cut to whole pixels.
QImage coverImage(const QImage& capture);
QSize coverSize(QSize capture);

// A caption pill ("📺 " + caption) drawn at the bottom centre.
QImage addCaptionBar(const QImage& image, const QString& caption);

// A name safe to use as a file's base name: "/" and control characters
// become "_"; an empty name stays empty.
QString safeFileName(const QString& name);

// Encodes `image` as `format` ("png", "jpg", "webp", "tiff"); quality -1 is
// the encoder's default. PNG goes through PngEncoder on all cores and
// ignores the quality (it is lossless). Fails with the reason, also when no
// encoder for the format is installed.
Result<QByteArray, QString> encode(const QImage& image, const QByteArray& format, int quality = -1);
bool canWrite(const QByteArray& format);

// Creates the file `path` holding `bytes` (0666 less the umask, as the
// user's documents are), only when nothing has that name: a file, a folder
// or a link, a dangling one included, makes it fail (`errorNumber` EEXIST). A failed write leaves no file behind.
Result<void, QString> createNew(const QString& path, const QByteArray& bytes, int* errorNumber = nullptr);

// Writes `bytes` into `folder` as "<base>.<ext>", or "<base>_2.<ext>",
// "<base>_3.<ext>" … when a file of that name exists: never replacing a
// file. The file is created exclusively, as createNew makes it. Gives the path.
Result<QString, QString> writeNew(const QString& folder, const QString& base, const QString& ext,
                                  const QByteArray& bytes);

// Writes `bytes` into `folder` as "<base>.<ext>", replacing a file of that
// name: written whole beside it and renamed over it, so a failed write
// leaves the old file as it was; a link of that name is replaced, never
// written through. The file is 0666 less the umask. Gives the path.
Result<QString, QString> writeReplacing(const QString& folder, const QString& base, const QString& ext,
                                        const QByteArray& bytes);

// Creates `folder` and its parents (new folders 0777 less the umask).
Result<void, QString> ensureFolder(const QString& folder);

} // namespace kv::MarketingImages
