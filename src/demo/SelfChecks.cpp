#include "demo/SelfChecks.h"

#include "demo/DemoScript.h"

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

QString undoLastLine() { return QStringLiteral("nothing to undo"); }

void undoLast()
{
    DemoScript::useLineBufferedOutput();
    DemoScript::print(undoLastLine());
}

} // namespace SelfChecks
