#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

namespace TestSupport {

// A home of its own for a program a test starts: HOME and the XDG folders
// inside one temporary folder, the program's settings written before it
// starts, and an xdg-open first on PATH that only writes down what it was
// asked to open, so links meant for other programs can be read back.
class ProgramHome {
public:
    ProgramHome();
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;

    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    // "<home>/data/Varnok Tresk"
    QString supportFolder() const;
    // The environment the program runs in (no VARNOK_TEST: it runs as installed).
    QProcessEnvironment env;

    // Sets one key of the program's settings domain, written at once.
    bool setSetting(const QString& key, const nlohmann::json& value);
    // What the recording xdg-open was asked to open so far, in order.
    QStringList opened() const;

    // In a child of the test program (whose own start made it a home of its
    // own): takes the home named by the parent, so the child's settings,
    // support folder and keyring are the program's.
    static QProcessEnvironment forChild(const ProgramHome& home, const QString& childMode);
    static void adoptInChild();

private:
    QTemporaryDir dir_;
    nlohmann::json settings_ = nlohmann::json::object();
};

} // namespace TestSupport
