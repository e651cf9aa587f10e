/*
 * Recognises, decodes and writes HEIF pictures by passing data between QImage and libheif. Each
 * libheif object goes into a unique_ptr with its own release function as soon as it is made, so
 * the early returns leak nothing and the context, made first, is freed last. Decoding checks the
 * declared size before any pixels are unpacked, then copies them into a QImage that no longer
 * needs libheif.
 */
#include "platform/HeifPicture.h"

#include "platform/RegularFile.h"

#include <QFile>
#include <libheif/heif.h>
#include <cstring>
#include <memory>

namespace {

// Beyond this a picture is treated as hostile rather than decoded.
constexpr qint64 kMostPixels = 200'000'000;

} // namespace

bool HeifPicture::isHeif(const QString& path)
{
    const QByteArray head = RegularFile(path).readHead(12);
    // The first 12 bytes hold the ftyp box header and the main brand. Answers of "maybe" or "yes,
    // but unsupported" count as no.
    return heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size())) == heif_filetype_yes_supported;
}

std::optional<QImage> HeifPicture::decode(const QString& path, int maxPixels)
{
    if (maxPixels <= 0)
        return std::nullopt;
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    if (!context)
        return std::nullopt;
    const RegularFile file(path);
    if (!file.isOpen() || heif_context_read_from_file(context.get(), file.procPath().constData(), nullptr).code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle, heif_image_handle_release);
    const qint64 w = heif_image_handle_get_width(handle.get());
    const qint64 h = heif_image_handle_get_height(handle.get());
    // The product is taken in 64 bits, so large sides cannot overflow it. 20000 x 10000 is exactly
    // the limit and passes; four bytes a pixel would make that 800 MB.
    if (w <= 0 || h <= 0 || w * h > kMostPixels)
        return std::nullopt;

    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code != heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0)
        return std::nullopt;
    // This QImage only borrows the plane, which is released on return, so the copy is what the
    // caller can keep. The stride is passed because rows may be padded.
    QImage picture = QImage(plane, width, height, stride, QImage::Format_RGBA8888).copy();
    // Only shrinks: 4000 x 3000 with a limit of 1000 becomes 1000 x 750, while a smaller picture
    // keeps its size.
    if (qMax(width, height) > maxPixels)
        picture = picture.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

bool HeifPicture::write(const QImage& picture, const QString& path)
{
    if (picture.isNull())
        return false;
    // Three bytes a pixel, matching the interleaved RGB plane made below; transparency is not
    // carried over.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    heif_encoder* rawEncoder = nullptr;
    if (!context || heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok)
        return false;
    std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(rawEncoder, heif_encoder_release);
    heif_image* rawImage = nullptr;
    if (heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &rawImage).code != heif_error_Ok)
        return false;
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    if (heif_image_add_plane(image.get(), heif_channel_interleaved, rgb.width(), rgb.height(), 8).code != heif_error_Ok)
        return false;
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    if (!plane)
        return false;
    // Rows are copied one by one because the two sides pad them differently: 5 pixels take 15
    // bytes, but QImage starts its rows on multiples of four.
    for (int y = 0; y < rgb.height(); ++y)
        memcpy(plane + qsizetype(y) * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    if (heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, nullptr).code != heif_error_Ok)
        return false;
    return heif_context_write_to_file(context.get(), QFile::encodeName(path).constData()).code == heif_error_Ok;
}
