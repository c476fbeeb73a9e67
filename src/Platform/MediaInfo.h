#pragma once

#include <QString>
#include <optional>

namespace kv {

// What a search index knows of a media file: play time and picture size.
struct MediaAttributes {
    std::optional<double> duration;  // seconds, audio and video
    std::optional<int> width;        // pixels, images and video
    std::optional<int> height;
};

// Reads the attributes from the file's headers: images through QImageReader,
// audio and video through libavformat, which gives up after `timeoutMs`.
// Values that cannot be read stay missing; other kinds give nothing.
MediaAttributes readMediaAttributes(const QString& path, int timeoutMs = 3000);

// Whether readMediaAttributes looks at a file of this name at all.
bool hasMediaAttributes(const QString& path);

} // namespace kv
