// Every reader fed files made to hurt it: bombs, absurd headers, endless
// streams, pipes, links and names that are not UTF-8. Each file is read by a
// child process of this test, so a reader that hangs or swallows memory is
// caught (and stopped) instead of taking the suite down with it.
#include "common/ChildMode.h"
#include "platform/FileSystem.h"
#include "platform/ZipArchive.h"
#include "reading/Analyzer.h"
#include "MediaFixtures.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <chrono>
#include <map>
#include <cstdio>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A hostile file must never hold a reader: the bound is generous because a busy
// two-core test machine stretches the wall-clock time of an honest read too.
constexpr int kMostSeconds = 30;
constexpr long kMostKilobytes = 500 * 1024;
const QByteArray kWordNamespace = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";

// ---- The child: reads its files one after the other and reports, per file,
// what it found and what it cost so far. The line "file" is written before a
// file is read, so a child stopped on a file names it.

long peakKilobytes()
{
    // The peak of this process's own memory since it started (getrusage would
    // count the test process it was started from as well).
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

int readHostileFiles()
{
    QFile report(QString::fromLocal8Bit(qgetenv("VARNOK_HOSTILE_REPORT")));
    if (!report.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 3;
    for (const QByteArray& name : qgetenv("VARNOK_HOSTILE_FILES").split('\n')) {
        const QString path = FileSystem::decodeName(name);
        report.write("file " + name.toHex() + "\n");
        const auto started = std::chrono::steady_clock::now();
        const DariVado read = Analyzer::analyse(DariVado(path, DariVado::kindOf(path), 0, std::nullopt, std::nullopt));
        // The copy finder reads files too.
        const bool printed = Analyzer::quickPrint(path).has_value() && Analyzer::contentPrint(path).has_value();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        rusage workers {};
        getrusage(RUSAGE_CHILDREN, &workers);
        QString text = read.findings().text.toString().left(200);
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        report.write("done " + QByteArray::number(seconds, 'f', 2) + ' ' + QByteArray::number(qlonglong(std::max(peakKilobytes(), long(workers.ru_maxrss))))
                     + ' ' + QByteArray(read.findings().dHash ? "hash" : "nohash") + ' ' + QByteArray(printed ? "print" : "noprint") + ' ' + text.toUtf8() + "\n");
    }
    return 0;
}

const bool registered = TestSupport::registerChildMode("reading-hostile-files", readHostileFiles);

// ---- Small writers of file formats -----------------------------------------

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray length(4, 0);
    qToBigEndian(quint32(data.size()), length.data());
    const QByteArray body = QByteArray(type) + data;
    QByteArray crc(4, 0);
    qToBigEndian(crc32(body), crc.data());
    return length + body + crc;
}

// A PNG whose header claims the given size, with a few bytes of pixel data.
QByteArray absurdPng(quint32 width, quint32 height)
{
    QByteArray header(13, 0);
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 6; // RGBA
    const QByteArray pixels = qCompress(QByteArray(4096, '\0')).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", pixels) + pngChunk("IEND", {});
}

// A baseline JPEG header for a huge picture, cut off after its first scan header.
QByteArray absurdJpeg(quint16 width, quint16 height)
{
    QByteArray jpeg("\xFF\xD8", 2);
    QByteArray frame("\xFF\xC0\x00\x11\x08", 5);
    QByteArray size(4, 0);
    qToBigEndian(height, size.data());
    qToBigEndian(width, size.data() + 2);
    frame += size + QByteArray("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    QByteArray table("\xFF\xDB\x00\x43\x00", 5);
    table += QByteArray(64, '\x01');
    return jpeg + table + frame + QByteArray("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 14) + QByteArray(64, '\x55');
}

// A one-page PDF whose page content is `content`, compressed, with Helvetica as F1.
QByteArray pdf(const QByteArray& content)
{
    const QByteArray packed = qCompress(content, 9).mid(4); // a zlib stream, as FlateDecode wants
    QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray out("%PDF-1.4\n");
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray repeated(const QByteArray& piece, int times)
{
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

QByteArray wideHtmlTable()
{
    QByteArray html("<html><body><table>");
    while (html.size() < 70000)
        html += "<tr><td colspan=\"65534\" rowspan=\"65534\">x</td><td colspan=\"1000\">y</td></tr>";
    return html + "</table></body></html>";
}

QImage writtenPicture()
{
    QImage picture(640, 200, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(48);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Harbour lights"));
    return picture;
}

// ---- The corpus -------------------------------------------------------------

struct Hostile {
    QByteArray name; // bytes, as the file system holds it
    QByteArray group; // files of one group are read by one child
    QString expectText; // a word its reading must find; empty when nothing is expected
    bool expectHash = false;
};

class HostileFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::vector<Hostile> corpus;
    QByteArray group;

    QByteArray place(const QByteArray& name) const { return QFile::encodeName(dir.path()) + '/' + name; }

    void write(const QByteArray& name, const QByteArray& bytes, QString expectText = {}, bool expectHash = false)
    {
        FILE* file = std::fopen(place(name).constData(), "wb");
        ASSERT_TRUE(file);
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
        std::fclose(file);
        corpus.push_back({name, group, std::move(expectText), expectHash});
    }

    void pipe(const QByteArray& name)
    {
        ASSERT_EQ(::mkfifo(place(name).constData(), 0600), 0);
        corpus.push_back({name, group, {}, false});
    }

    void link(const QByteArray& name, const QByteArray& target)
    {
        ASSERT_EQ(::symlink(target.constData(), place(name).constData()), 0);
        corpus.push_back({name, group, {}, false});
    }

    static QByteArray TestSupportRead(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void makeCorpus()
    {
        group = "bombs";
        // Bombs: archives whose members inflate to tens of megabytes.
        const QByteArray inflated = "<w:document " + kWordNamespace + "><w:body>" + repeated("<w:p><w:r><w:t>bomb</w:t></w:r></w:p>", 1'500'000)
            + "</w:body></w:document>";
        const QString bombPath = FileSystem::decodeName(place("bomb.docx"));
        ASSERT_TRUE(ZipArchive::write(bombPath, {{QStringLiteral("word/document.xml"), inflated}}));
        corpus.push_back({"bomb.docx", group, QStringLiteral("bomb"), false});
        const QString sheetPath = FileSystem::decodeName(place("bomb.xlsx"));
        ASSERT_TRUE(ZipArchive::write(sheetPath, {{QStringLiteral("xl/sharedStrings.xml"), QByteArray(40'000'000, ' ')}}));
        corpus.push_back({"bomb.xlsx", group, {}, false});
        write("not-a-zip.pptx", QByteArray("PK\x03\x04", 4) + QByteArray(5000, '\xff'));

        group = "pictures";
        // Pictures whose headers claim absurd sizes.
        write("huge.png", absurdPng(100000, 100000));
        write("wide.png", absurdPng(0x7FFFFFFF, 1));
        write("huge.jpg", absurdJpeg(65500, 65500));
        write("huge.gif", QByteArray("GIF89a\xff\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00\xff\xff\xff\xff\x00\x02\x02\x44\x01\x00;", 32));
        write("empty.png", {});
        write("blank-strip.png", [] {
            QImage strip(215, 1, QImage::Format_ARGB32);
            strip.fill(Qt::white);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            strip.save(&buffer, "PNG");
            return bytes;
        }()); // read to the end, but a blank strip has no look to hash


        group = "pdfs";
        // PDFs whose few kilobytes unpack into millions of operators.
        write("operators.pdf", pdf("BT /F1 12 Tf 10 700 Td " + repeated("(ab) Tj ", 2'000'000) + "ET"));
        write("saves.pdf", pdf(repeated("q ", 3'000'000)));
        write("nested.pdf", pdf(repeated("[", 500'000)));
        write("truncated.pdf", pdf("BT /F1 12 Tf 10 700 Td (cut) Tj ET").left(300));

        group = "pages";
        // Web pages.
        write("wide-table.html", wideHtmlTable(), QStringLiteral("x y"));
        write("deep.htm", repeated("<div>", 200'000) + "deep" + repeated("</div>", 200'000), QStringLiteral("deep"));
        write("scripts.html", "<script>" + repeated("<p>", 100'000), {});

        group = "media";
        // Media: cut in half, noise, a playlist that names the network, silence with a lying header.
        const QString movie = dir.filePath(QStringLiteral("source.mov"));
        ASSERT_TRUE(MediaFixtures::writeMovie(movie, 2.0, 10, QSize(160, 120), [](double) {
            QImage frame(160, 120, QImage::Format_RGB32);
            frame.fill(Qt::darkCyan);
            return frame;
        }));
        const QByteArray whole = TestSupportRead(movie);
        QFile::remove(movie);
        write("truncated.mov", whole.left(whole.size() / 2));
        write("noise.mp4", repeated("\x00\x00\x00\x18\x66\x74\x79\x70\xde\xad\xbe\xef", 20000));
        write("playlist.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nhttp://127.0.0.1:9/clip.ts\n#EXTINF:1,\n/etc/passwd\n#EXT-X-ENDLIST\n");
        write("lying.wav", QByteArray("RIFF\xff\xff\xff\x7fWAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x80\x3e\x00\x00\x00\x7d\x00\x00\x02\x00\x10\x00"
                                      "data\xff\xff\xff\x7f", 44)
                                   + QByteArray(1000, '\0'));
        write("nothing.mp3", {});

        group = "pipes";
        // Pipes that nobody writes to, under the names of every reader.
        for (const char* name : {"clip.mp4", "song.mp3", "notes.txt", "page.html", "paper.pdf", "photo.jpg", "letter.docx", "doc.rtf"})
            pipe(QByteArray("fifo-") + name);

        group = "links";
        // Links to endless devices, in a loop, and to nothing.
        link("zero.txt", "/dev/zero");
        link("zero.mp4", "/dev/zero");
        link("random.jpg", "/dev/urandom");
        link("loop-a.pdf", "loop-b.pdf");
        link("loop-b.pdf", "loop-a.pdf");
        link("gone.png", "nowhere.png");

        group = "names";
        // Names that are not UTF-8 ("café" in Latin-1): each reader must still read them.
        write("caf\xe9.txt", "Harbour lights minutes", QStringLiteral("Harbour"));
        write("caf\xe9.html", "<p>Harbour &amp; lights</p>", QStringLiteral("Harbour & lights"));
        write("caf\xe9.pdf", pdf("BT /F1 24 Tf 72 700 Td (Harbour lights) Tj ET"), QStringLiteral("Harbour"));
        // The archive writer takes text names, so the odd name is given afterwards.
        ASSERT_TRUE(ZipArchive::write(dir.filePath(QStringLiteral("plain.docx")),
                                      {{QStringLiteral("word/document.xml"), "<w:document " + kWordNamespace + "><w:body><w:p><w:r><w:t>Harbour lights</w:t></w:r></w:p></w:body></w:document>"}}));
        ASSERT_EQ(::rename(place("plain.docx").constData(), place("caf\xe9.docx").constData()), 0);
        corpus.push_back({"caf\xe9.docx", group, QStringLiteral("Harbour"), false});
        {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            writtenPicture().save(&buffer, "PNG");
            write("caf\xe9.png", bytes, QStringLiteral("Harbour"), true);
        }
        const QString named = dir.filePath(QStringLiteral("named.mov"));
        ASSERT_TRUE(MediaFixtures::writeMovie(named, 2.0, 10, QSize(320, 240), [](double) { return writtenPicture().scaled(320, 100); }));
        const QByteArray movieBytes = TestSupportRead(named);
        QFile::remove(named);
        write("caf\xe9.mov", movieBytes, {}, true);
    }
};

// One child reading a group of files; `finish` gives each file's outcome.
class Child {
public:
    struct Outcome {
        QByteArray name;
        bool done = false;
        double seconds = 0;
        long kilobytes = 0;
        QString report;
    };

    Child(const QList<QByteArray>& files, const QString& report)
        : files_(files)
        , report_(report)
    {
        std::vector<QByteArray> environment;
        for (char** entry = environ; *entry; ++entry)
            environment.emplace_back(*entry);
        environment.push_back("VARNOK_CHILD_MODE=reading-hostile-files");
        environment.push_back("VARNOK_HOSTILE_FILES=" + files.join('\n'));
        environment.push_back("VARNOK_HOSTILE_REPORT=" + QFile::encodeName(report));
        std::vector<char*> envp;
        for (QByteArray& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
        char* argv[] = {const_cast<char*>(program.constData()), nullptr};
        if (posix_spawn(&pid_, program.constData(), nullptr, nullptr, argv, envp.data()) != 0)
            pid_ = -1;
        else
            pidfd_ = int(::syscall(SYS_pidfd_open, pid_, 0));
    }

    // Waits until every file had its time, then stops the child.
    std::vector<Outcome> finish(bool& exitedCleanly)
    {
        exitedCleanly = false;
        if (pid_ < 0)
            return {};
        pollfd exited {pidfd_, POLLIN, 0};
        if (::poll(&exited, 1, int(files_.size()) * kMostSeconds * 1000 + 5000) <= 0)
            ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ::close(pidfd_);
        exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        QFile file(report_);
        std::vector<Outcome> outcomes;
        if (!file.open(QIODevice::ReadOnly))
            return outcomes;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("file ")) {
                outcomes.push_back({QByteArray::fromHex(line.mid(5)), false, 0, 0, {}});
            } else if (line.startsWith("done ") && !outcomes.empty()) {
                const QList<QByteArray> parts = line.split(' ');
                Outcome& last = outcomes.back();
                last.done = parts.size() >= 4;
                last.seconds = parts.value(1).toDouble();
                last.kilobytes = parts.value(2).toLong();
                last.report = QString::fromUtf8(line.mid(5));
            }
        }
        return outcomes;
    }

private:
    QList<QByteArray> files_;
    QString report_;
    pid_t pid_ = -1;
    int pidfd_ = -1;
};

TEST_F(HostileFiles, EveryReaderFinishesInTimeAndMemoryAndStillReadsOddNames)
{
    ASSERT_TRUE(registered);
    makeCorpus();
    std::map<QByteArray, QList<QByteArray>> groups;
    std::map<QByteArray, const Hostile*> byName;
    for (const Hostile& hostile : corpus) {
        groups[hostile.group] << place(hostile.name);
        byName[place(hostile.name)] = &hostile;
    }
    // A few children at a time, so a busy two-core machine still gives each
    // file its share of the time limit.
    constexpr size_t kAtOnce = 4;
    std::vector<std::pair<QByteArray, QList<QByteArray>>> order(groups.begin(), groups.end());
    for (size_t first = 0; first < order.size(); first += kAtOnce) {
        std::vector<std::unique_ptr<Child>> running;
        for (size_t i = first; i < std::min(order.size(), first + kAtOnce); ++i)
            running.push_back(std::make_unique<Child>(order[i].second, dir.filePath(QStringLiteral("report-%1.txt").arg(i))));
        for (size_t i = 0; i < running.size(); ++i) {
            const auto& [group, files] = order[first + i];
            bool clean = false;
            const std::vector<Child::Outcome> outcomes = running[i]->finish(clean);
            EXPECT_TRUE(clean) << "the child reading the " << group.toStdString() << " was stopped or crashed";
            EXPECT_EQ(outcomes.size(), size_t(files.size())) << group.toStdString();
            for (const Child::Outcome& outcome : outcomes) {
                const Hostile& hostile = *byName[outcome.name];
                const std::string name = FileSystem::decodeName(hostile.name).toStdString();
                SCOPED_TRACE(name);
                EXPECT_TRUE(outcome.done) << "never finished";
                EXPECT_LT(outcome.seconds, kMostSeconds);
                EXPECT_LT(outcome.kilobytes, kMostKilobytes);
                if (!hostile.expectText.isEmpty()) {
                    EXPECT_TRUE(outcome.report.contains(hostile.expectText)) << outcome.report.toStdString();
                }
                if (hostile.expectHash) {
                    EXPECT_TRUE(outcome.report.contains(QStringLiteral(" hash "))) << outcome.report.toStdString();
                }
                if (hostile.group == "names") {
                    EXPECT_TRUE(outcome.report.contains(QStringLiteral(" print "))) << outcome.report.toStdString();
                }
                std::printf("  %-8s %-18s %5.2f s %7ld KB\n", group.constData(), name.c_str(), outcome.seconds, outcome.kilobytes);
            }
        }
    }
}

} // namespace
