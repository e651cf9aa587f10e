// The PDF text worker: reads the PDF given on its standard input and writes the
// plain text of its first pages to standard output, one page at a time. It runs
// as a process of its own with an address-space and processor-time limit, so a
// hostile page (millions of drawing operators in a few kilobytes) costs the
// reader that page, never the program's memory or a reading thread for good.
//
// Usage: varnok-pdf-text PAGES ENOUGH   (stop after PAGES pages, or once the
// text holds more than ENOUGH characters)
//        varnok-pdf-text --picture PIXELS   (the first page drawn with its
// longer side PIXELS, written as "VKP1", width and height as 32-bit
// little-endian numbers, then the ARGB32 pixels row by row)
#include <QFile>
#include <QImage>
#include <QRectF>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <poppler-qt6.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr rlim_t kMostAddressSpace = rlim_t(384) << 20;
constexpr rlim_t kMostProcessorSeconds = 5;

void limitSelf()
{
    const rlimit memory {kMostAddressSpace, kMostAddressSpace};
    setrlimit(RLIMIT_AS, &memory);
    const rlimit processor {kMostProcessorSeconds, kMostProcessorSeconds};
    setrlimit(RLIMIT_CPU, &processor);
    const rlimit noCore {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

bool writeAll(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

} // namespace

constexpr int kMostPixels = 4096;

void putNumber(QByteArray& bytes, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
}

int drawFirstPage(Poppler::Document& document, int pixels)
{
    if (pixels <= 0 || pixels > kMostPixels || document.numPages() < 1)
        return 2;
    std::unique_ptr<Poppler::Page> page = document.page(0);
    if (!page)
        return 1;
    const QSizeF points = page->pageSizeF();
    const double longer = std::max(points.width(), points.height());
    if (!(longer > 0))
        return 1;
    const double dpi = 72.0 * pixels / longer;
    const QImage drawn = page->renderToImage(dpi, dpi).convertToFormat(QImage::Format_ARGB32);
    if (drawn.isNull() || drawn.width() > kMostPixels || drawn.height() > kMostPixels)
        return 1;
    QByteArray out("VKP1");
    putNumber(out, quint32(drawn.width()));
    putNumber(out, quint32(drawn.height()));
    for (int y = 0; y < drawn.height(); ++y)
        out.append(reinterpret_cast<const char*>(drawn.constScanLine(y)), qsizetype(drawn.width()) * 4);
    return writeAll(out) ? 0 : 1;
}

int main(int argc, char** argv)
{
    limitSelf();
    if (argc != 3)
        return 2;
    QFile input;
    if (!input.open(STDIN_FILENO, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return 1;
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(&input);
    if (!document || document->isLocked())
        return 1;
    if (std::string(argv[1]) == "--picture")
        return drawFirstPage(*document, std::atoi(argv[2]));
    const int pages = std::atoi(argv[1]);
    const long enough = std::atol(argv[2]);
    long collected = 0;
    const int count = std::min(document->numPages(), pages);
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<Poppler::Page> page = document->page(i);
        const QString text = page ? page->text(QRectF()) : QString();
        // Each page is sent as soon as it is read: the pages before a hostile
        // one still count when this process is stopped on it.
        if (!writeAll(text.toUtf8() + '\n'))
            return 1;
        collected += long(text.size()) + 1;
        if (collected > enough)
            break;
    }
    return 0;
}
