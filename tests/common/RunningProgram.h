#pragma once

#include "common/ProgramHome.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestSupport {

// The built program (varnok-dossa) started in a home of a test's own, its
// log read as it comes; killed with this object.
class RunningProgram {
public:
    explicit RunningProgram(const ProgramHome& home);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Starts it and waits until it serves links on its bus.
    bool start(const QStringList& arguments = {});
    // What it logged so far.
    QByteArray log();

    // <build>/varnok-dossa
    static QString executable();
    // Whether a program on the home's bus takes links (owns com.varnok.Tresk).
    static bool servesLinks(const ProgramHome& home);

private:

    const ProgramHome& home_;
    QProcess process_;
    QByteArray log_;
};

// A signed sibling (a copy of the fake-sibling program) handing links to the
// running program; it stays alive until finish() or the end of this object.
class SiblingCaller {
public:
    SiblingCaller(const ProgramHome& home, const QString& executable, const QStringList& links);
    ~SiblingCaller();
    SiblingCaller(const SiblingCaller&) = delete;
    SiblingCaller& operator=(const SiblingCaller&) = delete;

    // Waits until every link was taken by the program; false when one was
    // refused or it did not answer.
    bool delivered();
    QString output() const { return QString::fromUtf8(output_); }
    void finish();

private:
    QProcess process_;
    QByteArray output_;
    qsizetype links_ = 0;
};

} // namespace TestSupport
