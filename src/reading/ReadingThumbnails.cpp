#include "platform/HeifPicture.h"
#include "reading/Analyzer.h"
#include "reading/People.h"

#include "platform/QuietDecoders.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <cstdlib>

std::optional<QImage> Analyzer::thumbnail(const QString& path, int maxPixels)
{
    if (maxPixels <= 0)
        return std::nullopt;
    const RegularFile opened(path);
    QFile file;
    if (!opened.isOpen() || !file.open(opened.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    const QByteArray extension = FileName::extension(FileName::lastComponent(path)).toLower().toLatin1();
    // Compressed data is a picture only as a compressed drawing: any other
    // ".gz" (a changelog, an archive) would be tried, and refused, as one.
    if (file.peek(2) == QByteArray("\x1f\x8b", 2) && extension != "svgz")
        return std::nullopt;
    // The picture is the person's: what the decoder thinks of its flaws is no news for standard error.
    const QuietDecoders quiet;
    QImageReader reader(&file);
    // The extension is a hint; the content decides when it does not fit.
    reader.setFormat(extension);
    reader.setAutoTransform(true);
    if (reader.canRead()) {
        const QSize full = reader.size();
        if (full.isValid() && qMax(full.width(), full.height()) > maxPixels) {
            // Decoders that can scale while decoding (JPEG) never hold the full picture.
            QSize scaled = full.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio);
            scaled = scaled.expandedTo(QSize(1, 1));
            reader.setScaledSize(scaled);
        }
        QImage picture = reader.read();
        if (picture.isNull())
            return std::nullopt;
        if (qMax(picture.width(), picture.height()) > maxPixels)
            picture = picture.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return picture;
    }
    if (HeifPicture::isHeif(path))
        return HeifPicture::decode(path, maxPixels);
    return std::nullopt;
}

bool Analyzer::readsBig(const DariVado& file)
{
    if (file.kind == DariVado::Kind::video)
        return true;
    if (!DariVado::isPicture(file.kind))
        return false;
    if (file.isCloudOnly)
        return true; // never opened here: that would download it
    const RegularFile opened(file.url);
    QFile picture;
    if (!opened.isOpen() || !picture.open(opened.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return true;
    QImageReader reader(&picture);
    reader.setFormat(FileName::extension(FileName::lastComponent(file.url)).toLower().toLatin1());
    const QSize size = reader.size();
    return !size.isValid() || std::max(size.width(), size.height()) >= People::smallestFacePixels;
}

std::optional<quint64> Analyzer::differenceHash(const QImage& picture)
{
    if (picture.isNull())
        return std::nullopt;
    // Drawn on a neutral grey canvas: over black, every dark icon on a transparent
    // background loses its shape and hashes to nearly nothing.
    QImage canvas(picture.size(), QImage::Format_RGB32);
    canvas.fill(QColor(128, 128, 128));
    {
        QPainter painter(&canvas);
        painter.drawImage(0, 0, picture);
    }
    const QImage small = canvas.scaled(9, 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (small.width() != 9 || small.height() != 8)
        return std::nullopt;
    // A bit decided by a step smaller than this is noise, not the picture.
    constexpr int clearStep = 3;
    // Fewer clear bits than this and the hash says nothing: such near-uniform
    // pictures (blank, dark, a flat colour) would all look alike to each other.
    constexpr int fewestClearBits = 8;
    quint64 hash = 0;
    int clearBits = 0;
    for (int y = 0; y < 8; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(small.constScanLine(y));
        int grey[9];
        for (int x = 0; x < 9; ++x)
            grey[x] = qGray(qRed(row[x]), qGreen(row[x]), qBlue(row[x]));
        for (int x = 0; x < 8; ++x) {
            hash = (hash << 1) | (grey[x] > grey[x + 1] ? 1u : 0u);
            clearBits += std::abs(grey[x] - grey[x + 1]) >= clearStep;
        }
    }
    if (clearBits < fewestClearBits)
        return std::nullopt;
    return hash;
}
