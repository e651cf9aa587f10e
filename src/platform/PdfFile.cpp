/*
 * Reads page texts and pictures from PDF files, either in this process through poppler or in a
 * separate worker program. The static text and firstPage open the file, pass its descriptor to the
 * worker as standard input and take the result from a pipe. When no suitable worker is found, they
 * fall back to poppler here. A PdfFile object always works in this process and keeps its file,
 * device and document open together for its whole life.
 */
#include "platform/PdfFile.h"

#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <poppler-qt6.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

Q_LOGGING_CATEGORY(logPdf, "com.varnok.tresk.file")

namespace {

const char* const kWorkerName = "varnok-pdf-text";
// A worker that has not finished by then is stopped; its pages so far count.
constexpr int kWorkerWaitMs = 6000;
// More than the text limit of any reader, even in four-byte characters.
constexpr qsizetype kMostOutput = 256 * 1024;
// The longest side of a page the worker draws, as it limits it too.
constexpr int kMostPicturePixels = 4096;

// The worker must be ours: owned by this user or root and writable by nobody else.
bool trustworthy(const QString& path)
{
    struct stat info {};
    // stat follows links, so the owner and mode tested are those of the file a link leads to.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (info.st_uid != ::getuid() && info.st_uid != 0)
        return false;
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 && (info.st_mode & S_IXUSR) != 0;
}

QString workerPath()
{
    // Searched once per process: the first answer stays, even an empty one, which sends callers to
    // poppler in this process. The program's own folder comes before the built-in one, but is
    // known only once the application object exists.
    static const QString found = [] {
        QStringList places;
        if (QCoreApplication::instance())
            places << QCoreApplication::applicationDirPath();
        places << QStringLiteral(VARNOK_WORKER_DIR);
        for (const QString& place : places) {
            const QString candidate = place + QLatin1Char('/') + QLatin1String(kWorkerName);
            if (trustworthy(candidate))
                return candidate;
        }
        qCWarning(logPdf) << "the PDF text worker is missing; PDF text is read without its limits";
        return QString();
    }();
    return found;
}

// Reads the worker's output until it ends, the deadline passes or it says too much.
QByteArray collect(int fd, pid_t worker, qsizetype most)
{
    QByteArray output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWorkerWaitMs);
    char buffer[16384];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // The size is tested before each read, so the output can pass the limit by up to one
        // buffer: with 262144 allowed, at most 262144 + 16384 = 278528 bytes are gathered.
        if (left <= 0 || output.size() > most) {
            ::kill(worker, SIGKILL);
            break;
        }
        pollfd watch {fd, POLLIN, 0};
        const int ready = ::poll(&watch, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        // A timeout returns to the top of the loop, where the passed deadline kills the worker.
        if (ready <= 0)
            continue;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        output.append(buffer, got);
    }
    int status = 0;
    // Reaps the worker so that it does not stay behind as a zombie. Its exit status is not looked
    // at, so what it wrote before being killed is still returned.
    while (::waitpid(worker, &status, 0) < 0 && errno == EINTR) { }
    return output;
}

// Runs the worker on the file with the arguments; its output, at most `most` bytes and more.
std::optional<QByteArray> runWorker(const RegularFile& file, const QString& worker, const QByteArrayList& arguments, qsizetype most)
{
    int pipeEnds[2];
    // Close-on-exec keeps both pipe ends out of other programs started meanwhile; the copies that
    // dup2 makes for the worker lose the flag and stay open in it.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, file.descriptor(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray program = QFile::encodeName(worker);
    // The pointers borrow from program and arguments, which both outlive the spawn call.
    std::vector<char*> argv {const_cast<char*>(program.constData())};
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        // posix_spawn returns the error number itself, so errno is not used here.
        qCWarning(logPdf) << "the PDF worker did not start:" << strerror(spawned);
        return std::nullopt;
    }
    QByteArray output = collect(pipeEnds[0], pid, most);
    ::close(pipeEnds[0]);
    return output;
}

std::optional<QString> textInWorker(const RegularFile& file, const QString& worker, int pages, int enough)
{
    const std::optional<QByteArray> output = runWorker(file, worker, {QByteArray::number(pages), QByteArray::number(enough)}, kMostOutput);
    if (!output)
        return std::nullopt;
    // A worker stopped in the middle of a character leaves a broken sequence, which fromUtf8
    // replaces instead of failing.
    return QString::fromUtf8(*output);
}

quint32 numberAt(const QByteArray& bytes, qsizetype at)
{
    quint32 value = 0;
    // Little-endian, lowest byte first: 00 01 00 00 gives 1 << 8 = 256. The cast to quint8 keeps
    // bytes from 0x80 up from being sign-extended.
    for (int i = 0; i < 4; ++i)
        value |= quint32(quint8(bytes[at + i])) << (8 * i);
    return value;
}

// The worker's "VKP1" picture; null when the output is anything else.
QImage pictureFrom(const QByteArray& output)
{
    if (output.size() < 12 || !output.startsWith("VKP1"))
        return {};
    const quint32 width = numberAt(output, 4), height = numberAt(output, 8);
    // Twelve header bytes (tag, width, height) come before four bytes per pixel, so a 2 by 3
    // picture is exactly 12 + 24 = 36 bytes. Demanding the exact size rejects output cut short by
    // a killed worker, and keeps the row copies below within the buffer.
    if (width == 0 || height == 0 || width > quint32(kMostPicturePixels) || height > quint32(kMostPicturePixels)
        || output.size() != 12 + qsizetype(width) * height * 4)
        return {};
    QImage picture(int(width), int(height), QImage::Format_ARGB32);
    if (picture.isNull())
        return {};
    for (int y = 0; y < int(height); ++y)
        std::memcpy(picture.scanLine(y), output.constData() + 12 + qsizetype(y) * width * 4, size_t(width) * 4);
    return picture;
}

std::unique_ptr<Poppler::Document> load(const RegularFile& file, QFile& device)
{
    // DontCloseHandle leaves the descriptor with the RegularFile, which closes it. The document
    // goes on reading from the device after loading, so callers must keep both alive longer than
    // the document.
    if (!file.isOpen() || !device.open(file.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return nullptr;
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(&device);
    if (!document || document->isLocked())
        return nullptr;
    return document;
}

} // namespace

// Members are destroyed in reverse order, so the device goes before the file whose descriptor it
// uses.
struct PdfFile::Source {
    explicit Source(const QString& path)
        : file(path)
    {
    }
    RegularFile file;
    QFile device;
};

PdfFile::PdfFile(const QString& path)
    : source_(std::make_unique<Source>(path))
{
    document_ = load(source_->file, source_->device);
}

std::optional<QString> PdfFile::text(const QString& path, int pages, int enough)
{
    const RegularFile file(path);
    if (!file.isOpen() || pages <= 0)
        return std::nullopt;
    const QString worker = workerPath();
    if (!worker.isEmpty())
        return textInWorker(file, worker, pages, enough);
    QFile device;
    std::unique_ptr<Poppler::Document> document = load(file, device);
    if (!document)
        return std::nullopt;
    QString text;
    const int count = qMin(document->numPages(), pages);
    // The length is tested before a page is added, so the last page is kept whole. With enough =
    // 100 and pages of 60 characters, the text grows to 61, then 122, and stops there.
    for (int i = 0; i < count && text.size() <= enough; ++i) {
        std::unique_ptr<Poppler::Page> page = document->page(i);
        text += (page ? page->text(QRectF()) : QString()) + QLatin1Char('\n');
    }
    return text;
}

QImage PdfFile::firstPage(const QString& path, int maxPixels)
{
    if (maxPixels <= 0 || maxPixels > kMostPicturePixels)
        return {};
    const RegularFile file(path);
    if (!file.isOpen())
        return {};
    const QString worker = workerPath();
    // The fallback opens the path anew; the temporary object lives until its picture has been
    // returned.
    if (worker.isEmpty())
        return PdfFile(path).pagePicture(0, maxPixels);
    // The largest picture allowed is exactly this long, and collect stops a worker only above the
    // limit, so it still gets through.
    const qsizetype most = 12 + qsizetype(kMostPicturePixels) * kMostPicturePixels * 4;
    const std::optional<QByteArray> output = runWorker(file, worker, {QByteArrayLiteral("--picture"), QByteArray::number(maxPixels)}, most);
    return output ? pictureFrom(*output) : QImage();
}

// Defined here because the header only forward-declares Source and the poppler document, and
// unique_ptr needs the complete types to delete them.
PdfFile::~PdfFile() = default;

bool PdfFile::isOpen() const { return document_ != nullptr; }

int PdfFile::pageCount() const { return document_ ? document_->numPages() : 0; }

QString PdfFile::pageText(int index) const
{
    if (!document_ || index < 0 || index >= document_->numPages())
        return {};
    std::unique_ptr<Poppler::Page> page = document_->page(index);
    return page ? page->text(QRectF()) : QString();
}

QImage PdfFile::pagePicture(int index, int maxPixels) const
{
    if (!document_ || index < 0 || index >= document_->numPages() || maxPixels <= 0)
        return {};
    std::unique_ptr<Poppler::Page> page = document_->page(index);
    if (!page)
        return {};
    const QSizeF points = page->pageSizeF();
    const double longer = qMax(points.width(), points.height());
    if (longer <= 0)
        return {};
    // Page sizes are in points, 72 to the inch. A page 842 points high with maxPixels 421 is drawn
    // at 72 * 421 / 842 = 36 dpi, which makes it 421 pixels high.
    const double dpi = 72.0 * maxPixels / longer;
    return page->renderToImage(dpi, dpi);
}
