#pragma once

#include <QImage>
#include <QString>

// A still of a video for its thumbnail, decoded with libavformat and
// libavcodec. Video files come from anywhere and are read as untrusted: the
// work is bounded in time, in packets read and in picture size, and a
// broken file gives no picture rather than an error.
namespace kv::VideoFrame {

// Whether `path` names a video by its extension.
bool isVideo(const QString& path);

// A frame about a tenth of the way in (the first one when the file cannot
// seek), at most `edge` pixels on its long side and never enlarged; null
// when no frame could be decoded within `timeoutMs`.
QImage grab(const QString& path, int edge, int timeoutMs = 3000);

} // namespace kv::VideoFrame
