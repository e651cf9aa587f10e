/*
 * Turns command-line switches into one scripted run and supplies the helpers those runs share.
 * chosenMode() settles on a mode, supportFolder() and isolate() keep a demonstration's data apart
 * from the user's, and runIfAsked() wraps the main window and starts the matching script. The
 * scripts then pace themselves with later(), report through print() and compare folder states with
 * fingerprint().
 */
#include "demo/DemoScript.h"

#include "demo/RunMode.h"
#include "demo/ScriptedWindow.h"
#include "demo/SelfChecks.h"
#include "sheets/SmartQuestions.h"
#include "core/AppConfig.h"
#include "core/Clock.h"
#include "platform/PrivateFolder.h"
#include "platform/Path.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

// Feeds the file to the hash from the device instead of loading it whole. Nothing is returned when
// opening or reading fails, which keeps an unreadable file distinct from an empty one.
std::optional<QString> sha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

namespace DemoScript {

bool has(const QStringList& args, const QString& name) { return args.contains(name); }

std::optional<QStringList> values(const QStringList& args, const QString& name, int count)
{
    const qsizetype at = args.indexOf(name);
    // All `count` arguments must be there. For "app --faces a b" the switch is at 1 and 1 + 2 is
    // below the size of 4, so a and b are returned; without b the size is 3 and the result is
    // none.
    if (at < 0 || at + count >= args.size())
        return std::nullopt;
    return args.mid(at + 1, count);
}

bool isRunning(const QStringList& args)
{
    for (const char* name : {"--demo", "--radar", "--questions", "--audit"})
        if (has(args, QLatin1String(name)))
            return true;
    return false;
}

bool isScripted(const QStringList& args)
{
    if (isRunning(args))
        return true;
    for (const char* name : {"--look", "--try", "--read", "--faces", "--undo-last"})
        if (has(args, QLatin1String(name)))
            return true;
    return false;
}

// The first match wins, so "--demo --radar" runs the radar. Switches that need values count only
// when enough arguments follow; otherwise the search goes on.
Mode chosenMode(const QStringList& args)
{
    if (has(args, QStringLiteral("--radar")))
        return Mode::radar;
    if (has(args, QStringLiteral("--questions")))
        return Mode::questions;
    if (values(args, QStringLiteral("--read")))
        return Mode::read;
    if (values(args, QStringLiteral("--faces"), 2))
        return Mode::faces;
    if (has(args, QStringLiteral("--undo-last")))
        return Mode::undoLast;
    if (values(args, QStringLiteral("--audit")))
        return Mode::audit;
    if (values(args, QStringLiteral("--try")))
        return Mode::tryOut;
    if (values(args, QStringLiteral("--look")))
        return Mode::look;
    if (has(args, QStringLiteral("--demo")))
        return Mode::demo;
    return Mode::none;
}

SupportFolder supportFolder(const RunMode& run)
{
    if (!run.onMadeUpData)
        return SupportFolder::standard();
    // A private folder of this user's: a fixed name in the shared temporary
    // folder could be prepared by someone else.
    auto folder = PrivateFolder::make(AppConfig::appName() + QStringLiteral(" Demo Support"), true);
    if (!folder) {
        // Never fall back to the user's own support folder.
        QTemporaryDir scratch(QDir::tempPath() + QLatin1Char('/') + AppConfig::appName() + QStringLiteral(" Demo Support-XXXXXX"));
        // The object goes out of scope at the end of this block, and by default would delete the
        // folder whose path is about to be used.
        scratch.setAutoRemove(false);
        folder = scratch.path();
    }
    return {*folder, true};
}

void isolate(const RunMode& run)
{
    if (!run.onMadeUpData)
        return;
    // Nothing learned during a demonstration may survive it (the run's
    // projects, people and looks are kept in memory by its owner).
    SmartQuestions::isolateMemories();
}

void runIfAsked(const RunMode& run, MainWindow* mainWindow)
{
    if (!mainWindow)
        return;
    // A folder named on the command line is a path like any other: taken as
    // the person typed it, from where they typed it, and checked by the window
    // as every folder it opens.
    const auto folderAfter = [&run](const char* name) {
        // Dereferences without a test: it relies on chosenMode() picking these modes only when a
        // value follows the switch.
        return Path::clean(QFileInfo(values(run.arguments, QLatin1String(name))->front()).absoluteFilePath());
    };
    switch (run.mode) {
    case Mode::tryOut:
        tryOut(*new ScriptedWindow(*mainWindow), folderAfter("--try"), run.arguments);
        return;
    case Mode::look:
        look(*new ScriptedWindow(*mainWindow), folderAfter("--look"), run.arguments);
        return;
    case Mode::demo:
        demo(*new ScriptedWindow(*mainWindow), run.arguments);
        return;
    case Mode::radar:
        radar(*new ScriptedWindow(*mainWindow), run.arguments);
        return;
    case Mode::questions:
        questions(*new ScriptedWindow(*mainWindow), run.arguments);
        return;
    case Mode::audit:
        audit(*new ScriptedWindow(*mainWindow), folderAfter("--audit"), has(run.arguments, QStringLiteral("--dark")));
        return;
    // The remaining modes open no scripted window, so there is nothing to start.
    default:
        return;
    }
}

std::map<QString, QString> fingerprint(const QString& folder)
{
    std::map<QString, QString> prints;
    if (!QFileInfo::exists(folder))
        return prints;
    // The root and each file both go through Path::resolved(), so the prefix comparison below
    // works on paths of the same form.
    const QString root = Path::resolved(folder);
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // Links are left out, so a file is counted where it really lies.
        if (!info.isFile() || info.isSymLink())
            continue;
        const QString resolved = Path::resolved(path);
        // The added slash stops a sibling from matching: "/tmp/ab/x" isn't inside "/tmp/a".
        if (!resolved.startsWith(root + QLatin1Char('/')))
            continue;
        // A file that can't be read gets no entry. Cutting off the root keeps the leading slash:
        // "/tmp/a/x.txt" under "/tmp/a" becomes "/x.txt".
        if (const auto digest = sha256(path))
            prints[resolved.mid(root.size())] = *digest;
    }
    return prints;
}

void later(double seconds, std::function<void()> step)
{
    // Whole milliseconds, with any fraction cut off: 0.35 becomes 350.
    Clock::shared().after(qint64(seconds * 1000.0), QCoreApplication::instance(), std::move(step));
}

void useLineBufferedOutput() { std::setvbuf(stdout, nullptr, _IOLBF, 0); }

void print(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    // The length is passed explicitly, and the newline that follows flushes the line once output
    // is line-buffered.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

} // namespace DemoScript
