#pragma once

// HEIF and HEIC pictures (what phones take) through libheif: Debian's Qt has
// no reader for them. The reader is one more image format of QImageReader,
// so every place that reads pictures (thumbnails, the viewers' Image items,
// media facts) reads these too, from the bytes of whatever device it opened.
namespace kv::HeifImage {

// Registers the format with Qt once per process; the registration also runs
// when the program starts, so calling this only ties the reader into a
// program that reads pictures.
void install();

} // namespace kv::HeifImage
