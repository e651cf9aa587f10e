/*
 * Reads length, tags, still pictures and sound out of a media file through FFmpeg. The constructor
 * opens the file and picks at most one video and one audio stream; if that fails, the format
 * context stays null and the readers return nothing. frameAt() and sound16kMono() each make a
 * fresh decoder, seek, and read packets forward. They share one format context and so one read
 * position, which is why they must not run at the same time on the same object.
 */
#include "platform/MediaFile.h"

#include "platform/RegularFile.h"

#include <cmath>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

// FFmpeg's free functions take the address of a pointer and clear it, so the deleters pass the
// address of their own copy.
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using Codec = std::unique_ptr<AVCodecContext, CodecDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;

// Gives null when there is no decoder for the stream or it cannot be set up; a half-prepared
// context is freed by its owner on the way out.
Codec openDecoder(AVStream* stream)
{
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        return nullptr;
    Codec codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0)
        return nullptr;
    codec->thread_count = 1; // reading already runs several files at once
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return nullptr;
    return codec;
}

// Degrees the picture must be turned clockwise to stand upright.
int rotationOf(AVStream* stream)
{
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // A display matrix is nine 32-bit numbers; shorter data would be read past its end and counts
    // as no rotation.
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    // FFmpeg reports the angle counterclockwise, so the sign is flipped.
    const double angle = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    // Snaps to quarter turns: 88.7 / 90 rounds to 1 and gives 90. The remainder keeps its sign in
    // C++, so -90 stays -90 here and the next line makes it 270.
    int degrees = int(std::lround(angle / 90.0)) * 90 % 360;
    return degrees < 0 ? degrees + 360 : degrees;
}

QImage toImage(const AVFrame* frame, int maxSide)
{
    int width = frame->width, height = frame->height;
    if (width <= 0 || height <= 0)
        return {};
    // Only shrinks, never enlarges. With maxSide 480, 1920x1080 is scaled by 0.25 to 480x270. The
    // floor of 1 keeps very thin pictures valid: 4000x3 at maxSide 500 would otherwise get a
    // height of 0.
    if (std::max(width, height) > maxSide) {
        const double scale = double(maxSide) / std::max(width, height);
        width = std::max(1, int(width * scale));
        height = std::max(1, int(height * scale));
    }
    // AV_PIX_FMT_RGB32 follows the machine's byte order just as QImage::Format_RGB32 does, so the
    // scaler can write straight into the image's memory.
    SwsContext* scaler = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), width, height, AV_PIX_FMT_RGB32,
                                        SWS_AREA, nullptr, nullptr, nullptr);
    if (!scaler)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(scaler);
    return image;
}

} // namespace

struct MediaFile::Private {
    // Members are destroyed after the destructor's body has run, so the file stays open until the
    // format context that reads it is closed.
    std::optional<RegularFile> file;
    AVFormatContext* format = nullptr;
    // Any negative index means no such stream; av_find_best_stream stores its error codes here
    // too.
    int videoIndex = -1;
    int audioIndex = -1;
    ~Private()
    {
        if (format)
            avformat_close_input(&format);
    }
};

MediaFile::MediaFile(const QString& path) : d(std::make_unique<Private>())
{
    av_log_set_level(AV_LOG_QUIET);
    d->file.emplace(path);
    if (!d->file->isOpen())
        return;
    // Local bytes only: a file posing as a playlist may name web addresses or
    // other files, and none of them is ever opened.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray name = "file:" + d->file->procPath();
    const int opened = avformat_open_input(&d->format, name.constData(), nullptr, &options);
    // Opening leaves the options it did not use in the dictionary, so it is freed whether or not
    // the open succeeded.
    av_dict_free(&options);
    if (opened < 0) {
        d->format = nullptr;
        return;
    }
    if (avformat_find_stream_info(d->format, nullptr) < 0) {
        // Closing also sets the pointer to null, which is what makes isOpen() report false.
        avformat_close_input(&d->format);
        return;
    }
    d->videoIndex = av_find_best_stream(d->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    d->audioIndex = av_find_best_stream(d->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // A cover picture is not the movie.
    if (d->videoIndex >= 0 && (d->format->streams[d->videoIndex]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        d->videoIndex = -1;
}

MediaFile::~MediaFile() = default;

bool MediaFile::isOpen() const { return d->format != nullptr; }
bool MediaFile::hasVideo() const { return d->videoIndex >= 0; }
bool MediaFile::hasAudio() const { return d->audioIndex >= 0; }

std::optional<double> MediaFile::duration() const
{
    if (!d->format)
        return std::nullopt;
    // The container's own length comes first, in microseconds: 12,500,000 gives 12.5 seconds.
    if (d->format->duration != AV_NOPTS_VALUE && d->format->duration > 0)
        return double(d->format->duration) / AV_TIME_BASE;
    // Falls back to the streams, video before audio, each counted in its own time base: 450,000
    // ticks of 1/90000 s are 5 seconds.
    for (int index : {d->videoIndex, d->audioIndex}) {
        if (index < 0)
            continue;
        const AVStream* stream = d->format->streams[index];
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            return double(stream->duration) * av_q2d(stream->time_base);
    }
    return std::nullopt;
}

// Lists the container's tags first and then those of each stream in order. A key can occur more
// than once, so the result is a list of pairs, not a map.
std::vector<std::pair<QString, QString>> MediaFile::metadata() const
{
    std::vector<std::pair<QString, QString>> items;
    if (!d->format)
        return items;
    auto add = [&items](const AVDictionary* dictionary) {
        const AVDictionaryEntry* entry = nullptr;
        // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous
        // entry moves on to the next.
        while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX)))
            items.emplace_back(QString::fromUtf8(entry->key), QString::fromUtf8(entry->value));
    };
    add(d->format->metadata);
    for (unsigned i = 0; i < d->format->nb_streams; ++i)
        add(d->format->streams[i]->metadata);
    return items;
}

// Returns the first decoded frame within `tolerance` of `seconds`. For 10 s and a tolerance of
// 0.5, frames before 9.5 are decoded and dropped, and a first frame past 10.5 ends the search with
// none.
std::optional<QImage> MediaFile::frameAt(double seconds, int maxSide, double tolerance)
{
    if (!d->format || d->videoIndex < 0 || maxSide <= 0)
        return std::nullopt;
    AVStream* stream = d->format->streams[d->videoIndex];
    Codec codec = openDecoder(stream);
    if (!codec)
        return std::nullopt;
    const double timeBase = av_q2d(stream->time_base);
    // Seeking counts in stream ticks: 10 s at a time base of 1/90000 is tick 900,000.
    const int64_t target = int64_t(seconds / timeBase);
    // Back to the key frame before the wanted time, then decode forward to it.
    if (av_seek_frame(d->format, d->videoIndex, std::max<int64_t>(target, 0), AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(d->format, d->videoIndex, 0, AVSEEK_FLAG_BACKWARD);
    Packet packet(av_packet_alloc());
    Frame frame(av_frame_alloc());
    const double latest = seconds + tolerance;
    auto take = [&]() -> std::optional<std::optional<QImage>> {
        // nullopt: keep decoding; a value: the answer (maybe none).
        while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
            const int64_t pts = frame->best_effort_timestamp;
            // A frame without a timestamp is treated as lying exactly at the wanted time, so it is
            // accepted.
            const double at = pts == AV_NOPTS_VALUE ? seconds : double(pts) * timeBase;
            if (at > latest)
                return std::optional<QImage>();
            if (at >= seconds - tolerance) {
                QImage image = toImage(frame.get(), maxSide);
                if (image.isNull())
                    return std::optional<QImage>();
                // Turning after scaling costs less and still respects maxSide, since a quarter
                // turn only swaps the sides.
                if (const int rotation = rotationOf(stream))
                    image = image.transformed(QTransform().rotate(rotation));
                return std::optional<QImage>(image);
            }
        }
        return std::nullopt;
    };
    while (av_read_frame(d->format, packet.get()) >= 0) {
        if (packet->stream_index == d->videoIndex) {
            avcodec_send_packet(codec.get(), packet.get());
            av_packet_unref(packet.get());
            if (auto answer = take())
                return *answer;
        } else {
            av_packet_unref(packet.get());
        }
    }
    // Decoders may hold frames back to put them in order; a null packet makes them give those up.
    avcodec_send_packet(codec.get(), nullptr); // drain the last frames
    if (auto answer = take())
        return *answer;
    return std::nullopt;
}

// Decodes from the start of the audio stream and returns up to `seconds` of 16-bit mono samples at
// 16 kHz; shorter sound gives fewer samples.
std::optional<std::vector<qint16>> MediaFile::sound16kMono(double seconds)
{
    if (!d->format || d->audioIndex < 0)
        return std::nullopt;
    AVStream* stream = d->format->streams[d->audioIndex];
    Codec codec = openDecoder(stream);
    if (!codec)
        return std::nullopt;
    // An earlier call may have left the shared read position anywhere in the file, so go back to
    // the start.
    av_seek_frame(d->format, d->audioIndex, 0, AVSEEK_FLAG_BACKWARD);
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* resampler = nullptr;
    if (swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_S16, 16000, &codec->ch_layout, codec->sample_fmt, codec->sample_rate, 0,
                            nullptr)
            < 0
        || swr_init(resampler) < 0) {
        swr_free(&resampler);
        return std::nullopt;
    }
    // 2.5 seconds make 40,000 samples.
    const size_t wanted = size_t(seconds * 16000);
    std::vector<qint16> samples;
    Packet packet(av_packet_alloc());
    Frame frame(av_frame_alloc());
    auto drain = [&] {
        while (avcodec_receive_frame(codec.get(), frame.get()) == 0 && samples.size() < wanted) {
            // An upper bound that includes samples the resampler still holds, so the buffer is
            // large enough; `made` is the number really written.
            const int room = swr_get_out_samples(resampler, frame->nb_samples);
            std::vector<qint16> out(size_t(std::max(room, 0)));
            uint8_t* target = reinterpret_cast<uint8_t*>(out.data());
            // Planar sound has one pointer per channel, and extended_data holds them all even when
            // there are more than the frame's fixed array can take.
            const int made = swr_convert(resampler, &target, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            if (made > 0)
                samples.insert(samples.end(), out.begin(), out.begin() + made);
        }
    };
    while (samples.size() < wanted && av_read_frame(d->format, packet.get()) >= 0) {
        if (packet->stream_index == d->audioIndex) {
            avcodec_send_packet(codec.get(), packet.get());
            drain();
        }
        av_packet_unref(packet.get());
    }
    // The file ended before enough sound was found, so the decoder is asked for what it still
    // holds.
    if (samples.size() < wanted) {
        avcodec_send_packet(codec.get(), nullptr);
        drain();
    }
    swr_free(&resampler);
    // Whole frames are appended, so the last one can overshoot the wanted length.
    if (samples.size() > wanted)
        samples.resize(wanted);
    return samples;
}
