/*
 * Encodes made-up pictures and sine tones into media files through libavformat and libavcodec.
 * Both functions take the same path: choose the container from the file name, open the encoders,
 * write the header, then fill a frame, send it and drain the finished packets until the input
 * ends. A null frame then flushes what the encoder still holds, and the trailer closes the file.
 * One `ok` flag carries any failure past the remaining steps to a shared clean-up at the end.
 */
#pragma once

// Writes small test videos with libavcodec's own MPEG-4 encoder (and its own
// AAC encoder for a sound track), so video tests need no sample files and no
// external tool.

#include <QColor>
#include <QFile>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <functional>

namespace kvtest {

// A video of `frames` frames of `width` × `height` at `fps`, frame i filled
// with colourOf(i); the container follows the file's extension (.mp4,
// .mkv, .avi). Without `recordFrameRate`, a Matroska file keeps no frame
// duration, so that readers find no average frame rate. With `toneHz`, the
// clip also has an AAC sound track of that sine tone, as long as the
// picture. False when it could not be written.
inline bool writeVideo(const QString& path, int width, int height, int frames, int fps,
                       const std::function<QColor(int)>& colourOf, bool recordFrameRate = true, int toneHz = 0)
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
    // The allocations above are checked together, so a missing encoder or a failed allocation
    // still reaches the clean-up below.
    bool ok = stream && enc && frame && packet;
    if (ok) {
        enc->width = width;
        enc->height = height;
        // One tick is one frame, so a frame's index serves as its timestamp: at 25 fps, frame 50
        // is shown at 2 s.
        enc->time_base = AVRational{1, fps};
        enc->framerate = AVRational{fps, 1};
        enc->pix_fmt = AV_PIX_FMT_YUV420P;
        // A key frame at least every five frames, so a seek has little to decode before its
        // target.
        enc->gop_size = 5;
        enc->bit_rate = 800000;
        // Such containers keep the codec's set-up data in their own header instead of in the
        // packets. The encoder has to know before it is opened.
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // The parameters are copied after the open, because opening the encoder is what fills in
        // its set-up data.
        ok = avcodec_open2(enc, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, enc) >= 0;
    }
    // The sound track, when asked for.
    const AVCodec* audioCodec = toneHz > 0 ? avcodec_find_encoder(AV_CODEC_ID_AAC) : nullptr;
    AVStream* audioStream = nullptr;
    AVCodecContext* audioEnc = nullptr;
    AVFrame* audioFrame = nullptr;
    // A tone that cannot be encoded fails the whole clip; it is not written without sound.
    if (ok && toneHz > 0) {
        audioStream = audioCodec ? avformat_new_stream(out, nullptr) : nullptr;
        audioEnc = audioCodec ? avcodec_alloc_context3(audioCodec) : nullptr;
        audioFrame = av_frame_alloc();
        ok = audioStream && audioEnc && audioFrame;
    }
    if (ok && audioEnc) {
        audioEnc->sample_rate = 44100;
        // Planar float, one plane per channel; with a single channel, data[0] holds all the
        // samples.
        audioEnc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audioEnc->bit_rate = 64000;
        audioEnc->time_base = AVRational{1, audioEnc->sample_rate};
        av_channel_layout_default(&audioEnc->ch_layout, 1);
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            audioEnc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(audioEnc, audioCodec, nullptr) >= 0 &&
             avcodec_parameters_from_context(audioStream->codecpar, audioEnc) >= 0;
        audioStream->time_base = audioEnc->time_base;
    }
    if (ok) {
        stream->time_base = enc->time_base;
        // Matroska then records the frame duration, as recorders do.
        if (recordFrameRate)
            stream->avg_frame_rate = enc->framerate;
        // Both streams must exist by now, since the header describes them. Writing it may also
        // replace a stream's time_base with one the container prefers.
        ok = avio_open(&out->pb, file.constData(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    }
    // Receiving fails when the encoder wants more input or, after a flush, has nothing left;
    // either ends the loop. Timestamps go from encoder to stream ticks: at 25 fps, frame 3 becomes
    // 120 in Matroska's milliseconds. The interleaved write takes over the packet's data and
    // leaves the packet blank, ready for the next round.
    const auto drainFrom = [&](AVCodecContext* from, AVStream* to) {
        while (avcodec_receive_packet(from, packet) >= 0) {
            av_packet_rescale_ts(packet, from->time_base, to->time_base);
            packet->stream_index = to->index;
            av_interleaved_write_frame(out, packet);
        }
    };
    const auto drain = [&] { drainFrom(enc, stream); };
    // The whole track is sent before the first picture. The muxer's interleaving holds packets
    // back to order them by time across the streams.
    if (ok && audioEnc) {
        audioFrame->format = audioEnc->sample_fmt;
        audioFrame->nb_samples = audioEnc->frame_size;
        audioFrame->sample_rate = audioEnc->sample_rate;
        ok = av_channel_layout_copy(&audioFrame->ch_layout, &audioEnc->ch_layout) >= 0 &&
             av_frame_get_buffer(audioFrame, 0) >= 0;
        // Picture length in samples: 50 frames at 25 fps give 88200. The loop sends whole encoder
        // frames, so with 1024 samples each it sends 87 of them, 888 samples past the picture's
        // end.
        const int64_t samples = int64_t(frames) * audioEnc->sample_rate / fps;
        for (int64_t at = 0; ok && at < samples; at += audioEnc->frame_size) {
            // The encoder may still hold a reference to the last buffer; this makes a fresh copy
            // in that case, so samples already sent are not overwritten.
            ok = av_frame_make_writable(audioFrame) >= 0;
            auto* data = reinterpret_cast<float*>(audioFrame->data[0]);
            // The phase comes from the position in the whole track, not in the frame, so the tone
            // runs on without a jump between frames.
            for (int i = 0; ok && i < audioEnc->frame_size; ++i)
                data[i] = float(0.3 * std::sin(2 * M_PI * toneHz * double(at + i) / audioEnc->sample_rate));
            audioFrame->pts = at;
            ok = ok && avcodec_send_frame(audioEnc, audioFrame) >= 0;
            if (ok)
                drainFrom(audioEnc, audioStream);
        }
        // A null frame tells the encoder that the input is over, and it gives out the packets it
        // was holding back. It takes no more frames after that.
        if (ok) {
            avcodec_send_frame(audioEnc, nullptr);
            drainFrom(audioEnc, audioStream);
        }
    }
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
        // Results are cut, not rounded, to whole numbers: pure red (255, 0, 0) gives y 81, u 90, v
        // 239, and black gives y 16.
        const auto y = uint8_t(16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256);
        const auto u = uint8_t(128 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256);
        const auto v = uint8_t(128 + (112.439 * r - 94.154 * g - 18.285 * b) / 256);
        // Filled row by row, because linesize may be larger than the width.
        for (int row = 0; row < height; ++row)
            memset(frame->data[0] + row * frame->linesize[0], y, width);
        // The colour planes have half the width and half the height: 32 × 24 bytes each for a 64 ×
        // 48 picture.
        for (int row = 0; row < height / 2; ++row) {
            memset(frame->data[1] + row * frame->linesize[1], u, width / 2);
            memset(frame->data[2] + row * frame->linesize[2], v, width / 2);
        }
        frame->pts = i;
        ok = ok && avcodec_send_frame(enc, frame) >= 0;
        if (ok)
            drain();
    }
    // The trailer has to follow the last flushed packet; MP4 writes its index there, and players
    // cannot open the file without it.
    if (ok) {
        avcodec_send_frame(enc, nullptr);
        drain();
        ok = av_write_trailer(out) >= 0;
    }
    // Freeing the format context does not close the file, so this comes first. It also runs when
    // the header or a later step failed, which leaves a partial file on disk.
    if (out && out->pb)
        avio_closep(&out->pb);
    // These calls accept pointers that are still null, so one clean-up serves each stage of
    // failure. The streams belong to `out` and go with it.
    av_packet_free(&packet);
    av_frame_free(&frame);
    av_frame_free(&audioFrame);
    avcodec_free_context(&audioEnc);
    avcodec_free_context(&enc);
    avformat_free_context(out);
    return ok;
}

} // namespace kvtest

namespace kvtest {

// A sound file of a sine tone at `toneHz` lasting `seconds`, mono, in the
// container and with the usual codec of the file's extension (.wav PCM,
// .flac FLAC, .mp3 MP3, .m4a AAC). False when it could not be written.
inline bool writeSound(const QString& path, double seconds, int toneHz = 440)
{
    const QByteArray file = QFile::encodeName(path);
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, nullptr, file.constData()) < 0 || !out)
        return false;
    // The container's default audio codec; a container that has none finds no encoder, and the
    // function returns false.
    const AVCodec* codec = avcodec_find_encoder(out->oformat->audio_codec);
    AVStream* stream = codec ? avformat_new_stream(out, nullptr) : nullptr;
    AVCodecContext* enc = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = stream && enc && frame && packet && codec->sample_fmts;
    if (ok) {
        enc->sample_rate = 44100;
        // The encoder's first listed format is taken as it is; the fill loop below adapts to it.
        enc->sample_fmt = codec->sample_fmts[0];
        enc->bit_rate = 64000;
        enc->time_base = AVRational{1, enc->sample_rate};
        av_channel_layout_default(&enc->ch_layout, 1);
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(enc, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, enc) >= 0;
        stream->time_base = enc->time_base;
    }
    // Planar and packed layouts are the same for one channel, so planar float, for instance, is
    // handled as plain float. A format the loop cannot fill is refused before the file is opened.
    const AVSampleFormat format = av_get_packed_sample_fmt(enc ? enc->sample_fmt : AV_SAMPLE_FMT_NONE);
    ok = ok && (format == AV_SAMPLE_FMT_S16 || format == AV_SAMPLE_FMT_S32 || format == AV_SAMPLE_FMT_FLT);
    if (ok)
        ok = avio_open(&out->pb, file.constData(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    // PCM encoders report a frame size of 0 and take any length, hence a size of our own.
    const int perFrame = enc && enc->frame_size > 0 ? enc->frame_size : 1024;
    if (ok) {
        frame->format = enc->sample_fmt;
        frame->nb_samples = perFrame;
        frame->sample_rate = enc->sample_rate;
        ok = av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout) >= 0 && av_frame_get_buffer(frame, 0) >= 0;
    }
    const auto drain = [&] {
        while (avcodec_receive_packet(enc, packet) >= 0) {
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(out, packet);
        }
    };
    // Half a second is 22050 samples.
    const int64_t samples = int64_t(seconds * 44100);
    for (int64_t at = 0; ok && at < samples; at += perFrame) {
        ok = av_frame_make_writable(frame) >= 0;
        // Lowered only after the buffer was made writable, since a new buffer is sized by the
        // current count. With 1024 per frame, half a second ends in a frame of 546.
        frame->nb_samples = int(std::min<int64_t>(perFrame, samples - at));
        // With a fixed frame of 1152, as in MP3, half a second ends with 162 samples left, and the
        // frame is filled to 1152.
        if (enc->frame_size > 0 && !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
            frame->nb_samples = perFrame;  // the last frame padded with more tone
        for (int i = 0; ok && i < frame->nb_samples; ++i) {
            // Peaks at 0.3 of full scale, so the integer conversions below cannot overflow: 16-bit
            // samples stay within ±9830.
            const double v = 0.3 * std::sin(2 * M_PI * toneHz * double(at + i) / 44100);
            if (format == AV_SAMPLE_FMT_S16)
                reinterpret_cast<int16_t*>(frame->data[0])[i] = int16_t(v * 32767);
            else if (format == AV_SAMPLE_FMT_S32)
                reinterpret_cast<int32_t*>(frame->data[0])[i] = int32_t(v * 2147483647.0);
            else
                reinterpret_cast<float*>(frame->data[0])[i] = float(v);
        }
        frame->pts = at;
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
