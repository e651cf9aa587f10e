/*
 * Keeps jobs by name and runs the one the environment names.
 */
#include "common/ChildMode.h"

#include <QByteArray>
#include <QtGlobal>
#include <map>
#include <string>

namespace TestSupport {

namespace {

std::map<std::string, ChildMode>& modes()
{
    // Built on first use, so static initialisers in other source files can register jobs in
    // whatever order they run.
    static std::map<std::string, ChildMode> value;
    return value;
}

} // namespace

bool registerChildMode(const char* name, ChildMode job)
{
    modes()[name] = std::move(job);
    return true;
}

std::optional<int> runChildMode()
{
    const QByteArray name = qgetenv("VARNOK_CHILD_MODE");
    if (name.isEmpty())
        return std::nullopt;
    const auto it = modes().find(name.toStdString());
    // An unregistered name gives exit code 2.
    return it == modes().end() ? 2 : it->second();
}

} // namespace TestSupport
