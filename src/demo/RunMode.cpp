/*
 * Turns the launch switches into one RunMode value and picks the Trash folder that suits it.
 * fromCommandLine decodes the raw arguments and hands them to fromArguments, which asks DemoScript
 * about each switch; trashFolder later relies on the onMadeUpData flag set there.
 */
#include "demo/RunMode.h"

#include "core/AppConfig.h"
#include "moves/TrashReader.h"
#include "platform/FileSystem.h"
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>

namespace {

QString demoTrash(const SupportFolder& support)
{
    const QString trash = PrivateFolder::make(AppConfig::appName() + QStringLiteral(" Demo Trash"), false)
                              .value_or(support.file(QStringLiteral("Demo Trash")));
    // Needed for the fallback path; a folder that already exists is left as it is.
    QDir().mkpath(trash);
    struct DemoFile {
        const char* name;
        int kib;
    };
    static const DemoFile files[] = {
        {"Old Quote v1.pdf", 420}, {"Screen Recording 2026-09-02.mov", 9000}, {"Invoice draft.docx", 60}, {"IMG_2041 copy.jpg", 2400}};
    for (const DemoFile& file : files) {
        // The contents are zero bytes of the stated size: 60 KiB gives 61,440 bytes.
        QFile out(trash + QLatin1Char('/') + QString::fromUtf8(file.name));
        // NewOnly: an earlier run's file (or anything else at the name) is kept.
        if (out.open(QIODevice::NewOnly))
            out.write(QByteArray(file.kib * 1024, '\0'));
    }
    return trash;
}

} // namespace

RunMode RunMode::fromArguments(const QStringList& arguments)
{
    RunMode run;
    run.arguments = arguments;
    run.mode = DemoScript::chosenMode(arguments);
    run.onMadeUpData = DemoScript::isRunning(arguments);
    run.scripted = DemoScript::isScripted(arguments);
    run.selfCheck = DemoScript::has(arguments, QStringLiteral("--read")) || DemoScript::has(arguments, QStringLiteral("--faces"))
        || DemoScript::has(arguments, QStringLiteral("--undo-last"));
    return run;
}

RunMode RunMode::fromCommandLine(int argc, char** argv)
{
    QStringList arguments;
    // Starts at 0, so the program's own name is the first entry of the list.
    for (int i = 0; i < argc; ++i)
        arguments << FileSystem::decodeName(QByteArray(argv[i]));
    return fromArguments(arguments);
}

QString RunMode::trashFolder(const SupportFolder& support) const
{
    return onMadeUpData ? demoTrash(support) : TrashReader::folder();
}
