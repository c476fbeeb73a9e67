#pragma once

// Writes small test videos with libavcodec's own MPEG-4 encoder, so video
// tests need no sample files and no external tool.

#include <QColor>
#include <QFile>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <functional>

namespace kvtest {

// A video of `frames` frames of `width` × `height` at `fps`, frame i filled
// with colourOf(i); the container follows the file's extension (.mp4,
// .mkv, .avi). Without `recordFrameRate`, a Matroska file keeps no frame
// duration, so that readers find no average frame rate. False when it could
// not be written.
inline bool writeVideo(const QString& path, int width, int height, int frames, int fps,
                       const std::function<QColor(int)>& colourOf, bool recordFrameRate = true)
{
    const QByteArray file = QFile::encodeName(path);
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, nullptr, file.constData()) < 0 || !out)
        return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* stream = codec ? avformat_new_stream(out, nullptr) : nullptr;
    AVCodecContext* enc = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = stream && enc && frame && packet;
    if (ok) {
        enc->width = width;
        enc->height = height;
        enc->time_base = AVRational{1, fps};
        enc->framerate = AVRational{fps, 1};
        enc->pix_fmt = AV_PIX_FMT_YUV420P;
        enc->gop_size = 5;
        enc->bit_rate = 800000;
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(enc, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, enc) >= 0;
    }
    if (ok) {
        stream->time_base = enc->time_base;
        // Matroska then records the frame duration, as recorders do.
        if (recordFrameRate)
            stream->avg_frame_rate = enc->framerate;
        ok = avio_open(&out->pb, file.constData(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    }
    const auto drain = [&] {
        while (avcodec_receive_packet(enc, packet) >= 0) {
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(out, packet);
        }
    };
    if (ok) {
        frame->format = enc->pix_fmt;
        frame->width = width;
        frame->height = height;
        ok = av_frame_get_buffer(frame, 0) >= 0;
    }
    for (int i = 0; ok && i < frames; ++i) {
        ok = av_frame_make_writable(frame) >= 0;
        const QColor c = colourOf(i);
        // BT.601, studio range.
        const double r = c.red(), g = c.green(), b = c.blue();
        const auto y = uint8_t(16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256);
        const auto u = uint8_t(128 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256);
        const auto v = uint8_t(128 + (112.439 * r - 94.154 * g - 18.285 * b) / 256);
        for (int row = 0; row < height; ++row)
            memset(frame->data[0] + row * frame->linesize[0], y, width);
        for (int row = 0; row < height / 2; ++row) {
            memset(frame->data[1] + row * frame->linesize[1], u, width / 2);
            memset(frame->data[2] + row * frame->linesize[2], v, width / 2);
        }
        frame->pts = i;
        ok = ok && avcodec_send_frame(enc, frame) >= 0;
        if (ok)
            drain();
    }
    if (ok) {
        avcodec_send_frame(enc, nullptr);
        drain();
        ok = av_write_trailer(out) >= 0;
    }
    if (out && out->pb)
        avio_closep(&out->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    avformat_free_context(out);
    return ok;
}

} // namespace kvtest
