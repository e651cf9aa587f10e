/*
 * Draws a movie frame by frame and encodes it as MPEG-4 video into a QuickTime file. Setup
 * failures are gathered in `ok`, which skips the frame loop and the trailer but still leads
 * through the cleanup at the end. Each picture goes from RGB to YUV, then through the encoder and
 * into the muxer, with the frame number as its timestamp.
 */
#include "MediaFixtures.h"

#include <QPainter>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

bool MediaFixtures::writeMovie(const QString& path, double seconds, int fps, QSize size, const std::function<QImage(double)>& frameAt,
                               const std::vector<std::pair<QString, QString>>& metadata)
{
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "mov", path.toUtf8().constData()) < 0)
        return false;
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* codec = avcodec_alloc_context3(encoder);
    codec->width = size.width();
    codec->height = size.height();
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = AVRational {1, fps};
    codec->framerate = AVRational {fps, 1};
    codec->gop_size = fps;
    codec->bit_rate = 2000000;
    // This has to be set before the encoder is opened, since that is when it decides whether its
    // headers go into the stream or into extradata for the container.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    bool ok = avcodec_open2(codec, encoder, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
    stream->time_base = codec->time_base;
    for (const auto& [key, value] : metadata)
        av_dict_set(&format->metadata, key.toUtf8().constData(), value.toUtf8().constData(), 0);
    AVDictionary* options = nullptr;
    // Without this flag the mov muxer drops keys it doesn't know, such as the com.apple.quicktime
    // ones.
    av_dict_set(&options, "movflags", "use_metadata_tags", 0);
    ok = ok && avio_open(&format->pb, path.toUtf8().constData(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(format, &options) >= 0;
    av_dict_free(&options);

    AVFrame* frame = av_frame_alloc();
    frame->format = codec->pix_fmt;
    frame->width = codec->width;
    frame->height = codec->height;
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    SwsContext* scaler = sws_getContext(size.width(), size.height(), AV_PIX_FMT_RGB32, size.width(), size.height(), AV_PIX_FMT_YUV420P,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr);
    // One frame may give no packet or several, so the encoder is drained after each send. Writing
    // the header may change the stream's time base, hence the rescaling: frame 5 at 1/10 becomes
    // 5120 if the muxer chose 1/10240.
    auto flush = [&](AVFrame* input) {
        avcodec_send_frame(codec, input);
        while (avcodec_receive_packet(codec, packet) == 0) {
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(format, packet);
        }
    };
    // Ten seconds at 10 fps give frames 0 to 99, the last drawn for 9.9 seconds.
    const int count = int(seconds * fps);
    for (int i = 0; ok && i < count; ++i) {
        const QImage picture = frameAt(double(i) / fps).convertToFormat(QImage::Format_RGB32).scaled(size);
        // The encoder may still hold the previous buffer, which must not be overwritten.
        av_frame_make_writable(frame);
        const uint8_t* planes[1] = {picture.constBits()};
        const int strides[1] = {int(picture.bytesPerLine())};
        sws_scale(scaler, planes, strides, 0, size.height(), frame->data, frame->linesize);
        frame->pts = i;
        flush(frame);
    }
    if (ok) {
        // A null frame makes the encoder give up its delayed packets, which must be written before
        // the trailer.
        flush(nullptr);
        av_write_trailer(format);
    }
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format->pb)
        avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}
