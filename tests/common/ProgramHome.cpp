#include "common/ProgramHome.h"

#include "common/TestSupport.h"

#include <QDir>
#include <QFile>

namespace TestSupport {

namespace {

const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

const char* const childHomeVariable = "VARNOK_CHILD_HOME";

void pointAt(QProcessEnvironment& env, const QString& root)
{
    env.insert(QStringLiteral("HOME"), root);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
}

} // namespace

ProgramHome::ProgramHome()
    : env(QProcessEnvironment::systemEnvironment())
{
    for (const char* sub : {"config/varnok", "data", "cache", "run", "bin"})
        QDir().mkpath(dir_.filePath(QLatin1String(sub)));
    // The runtime folder is expected to be open to its owner alone, so group and other rights are
    // taken away.
    QFile::setPermissions(dir_.filePath(QStringLiteral("run")), ownerOnly);
    pointAt(env, dir_.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.varnok.tresk.*=true"));
    env.remove(QStringLiteral("VARNOK_TEST"));
    // No screen for a keyring prompt or a browser.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));

    const QString opener = dir_.filePath(QStringLiteral("bin/xdg-open"));
    const QString record = dir_.filePath(QStringLiteral("opened.txt"));
    // Appends its first argument as one line per call, which is the form opened() splits on.
    writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(record) + "'\n");
    QFile::setPermissions(opener, ownerOnly);
    // The home's bin comes first, so this xdg-open is found before an installed one, while other
    // programs are still found on the old PATH.
    env.insert(QStringLiteral("PATH"), dir_.filePath(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
}

QString ProgramHome::supportFolder() const { return dir_.filePath(QStringLiteral("data/Varnok Tresk")); }

bool ProgramHome::setSetting(const QString& key, const nlohmann::json& value)
{
    // The file is rewritten whole from settings_, so keys set earlier are kept.
    settings_[key.toStdString()] = value;
    return writeFile(dir_.filePath(QStringLiteral("config/varnok/com.varnok.tresk.json")), QByteArray::fromStdString(settings_.dump()));
}

QStringList ProgramHome::opened() const
{
    return QString::fromUtf8(readFile(dir_.filePath(QStringLiteral("opened.txt")))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QProcessEnvironment ProgramHome::forChild(const ProgramHome& home, const QString& childMode)
{
    QProcessEnvironment child = home.env;
    child.insert(QString::fromLatin1(childHomeVariable), home.path());
    child.insert(QStringLiteral("VARNOK_CHILD_MODE"), childMode);
    // Runs as the installed program, so its keyring is the real one.
    child.insert(QStringLiteral("VARNOK_BUNDLE_ID"), QStringLiteral("com.varnok.tresk"));
    return child;
}

void ProgramHome::adoptInChild()
{
    const QString root = qEnvironmentVariable(childHomeVariable);
    // The variable is unset outside a child made with forChild, and the process then keeps its
    // environment.
    if (root.isEmpty())
        return;
    // Starts empty, so only the five variables set by pointAt are copied and the rest of the
    // child's environment stays untouched.
    QProcessEnvironment own;
    pointAt(own, root);
    for (const QString& key : own.keys())
        qputenv(key.toUtf8().constData(), own.value(key).toUtf8());
}

} // namespace TestSupport
