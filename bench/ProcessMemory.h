#pragma once

#include <QByteArray>
#include <QFile>

// What this process holds, read from /proc: the benchmarks report memory
// growth as the peak over the resident size before the measured work.
namespace ProcessMemory {

// One field of /proc/self/status ("VmRSS:", "VmHWM:"), in kB.
inline qint64 statusKilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Starts the peak ("VmHWM:") again from the present resident size.
inline void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace ProcessMemory
