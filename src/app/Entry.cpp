#include "app/Entry.h"

#include "core/AppConfig.h"
#include "core/L.h"
#include "moves/Journal.h"
#include "moves/Mover.h"
#include "platform/Process.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Where a switch stands on the command line, when it is there.
std::optional<int> position(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return i;
    return std::nullopt;
}

// A switch followed by at least `count` more arguments, as the reading
// self-checks take their files.
bool hasValues(int argc, char** argv, const char* name, int count)
{
    const auto at = position(argc, argv, name);
    return at && *at + count < argc;
}

void writeLine(std::FILE* stream, const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void printUsage()
{
    std::printf("%s %s\n"
                "Usage: varnok-dossa [--dark|--light] [--open FOLDER|LINK…]\n"
                "       varnok-dossa --read FILE | --faces FOLDER OUTPUT [--name N=NAME…] | --undo-last\n",
        qPrintable(AppConfig::appName()), VARNOK_VERSION);
}

} // namespace

namespace Entry {

void quietLogs()
{
    // QT_LOGGING_RULES, read after these, still turns them on.
    QLoggingCategory::setFilterRules(QStringLiteral("com.varnok.tresk.*.debug=false\ncom.varnok.tresk.*.info=false"));
}

std::optional<int> answer(int argc, char** argv)
{
    quietLogs();
    // The reading self-checks win over the undo, as they always have.
    if (hasValues(argc, argv, "--read", 1) || hasValues(argc, argv, "--faces", 2))
        return std::nullopt;
    if (position(argc, argv, "--undo-last")) {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(AppConfig::appName());
        // Always the person's own journal: a demonstration never answers here.
        writeLine(stdout, undoLastLine(Journal(SupportFolder::standard())));
        return 0;
    }
    // A reading switch without its files gets the usage sentence from the
    // window program's self-checks.
    if (position(argc, argv, "--read") || position(argc, argv, "--faces"))
        return std::nullopt;
    if (position(argc, argv, "--help")) {
        printUsage();
        return 0;
    }
    return std::nullopt;
}

QString undoLastLine(const Journal& journal)
{
    const auto batch = journal.lastUndoable();
    if (!batch)
        return QStringLiteral("nothing to undo");
    const Mover::UndoResult result = Mover::undo(journal, *batch);
    const QString date = batch->date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
    return QStringLiteral("undid “%1” from %2: %3 back, %4 missing")
        .arg(batch->title, date)
        .arg(result.restored.size())
        .arg(result.missing.size());
}

QString windowProgram()
{
    return Process::besideOwnExecutable(AppConfig::windowProgramName());
}

int handOver(char** argv)
{
    const QString program = windowProgram();
    const int error = program.isEmpty() ? ENOENT : Process::replaceWith(program, argv);
    writeLine(stderr,
        L::t(QStringLiteral("Cannot start “%1”: %2."), QStringLiteral("تعذّر تشغيل «%1»: %2."))
            .arg(program.isEmpty() ? AppConfig::windowProgramName() : program, QString::fromLocal8Bit(std::strerror(error))));
    return 127;
}

} // namespace Entry
