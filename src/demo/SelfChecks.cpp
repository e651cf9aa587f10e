#include "demo/SelfChecks.h"

#include "demo/DemoScript.h"
#include "moves/Journal.h"
#include "moves/Mover.h"

namespace SelfChecks {

QStringList readReport(const QString& path)
{
    Q_UNUSED(path);
    return {};
}

void read(const QString& path)
{
    for (const QString& line : readReport(path))
        DemoScript::print(line);
}

void faces(const QString& folder, const QString& output, const QStringList& naming)
{
    Q_UNUSED(folder);
    Q_UNUSED(output);
    Q_UNUSED(naming);
    DemoScript::useLineBufferedOutput();
}

namespace {

// The date as the self-checks print it: "2025-10-02 14:03:00 +0000".
QString plainDate(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

} // namespace

QString undoLastLine()
{
    const auto batch = Journal::lastUndoable();
    if (!batch)
        return QStringLiteral("nothing to undo");
    const Mover::UndoResult result = Mover::undo(*batch);
    return QStringLiteral("undid “%1” from %2: %3 back, %4 missing")
        .arg(batch->title, plainDate(batch->date))
        .arg(result.restored.size())
        .arg(result.missing.size());
}

void undoLast()
{
    DemoScript::useLineBufferedOutput();
    DemoScript::print(undoLastLine());
}

} // namespace SelfChecks
