#pragma once

namespace kv::MediaBackend {

// The QtMultimedia backend every player of ours runs on: Qt's FFmpeg
// backend demuxes with the same libavformat, the same probe and the same
// name hint as our own reader (MediaInput), so it plays a file as the demuxer
// our reader identified. GStreamer's backend identifies the bytes again with
// its own type finder and may take them for a playlist or manifest, whose
// entries it then opens and fetches.
inline constexpr char player[] = "ffmpeg";

// True when the multimedia backend Qt loaded into this process is `player`
// and no other one. Meaningful once a media object exists (Qt loads its
// backend with the first one); false before.
bool playerInUse();

} // namespace kv::MediaBackend
