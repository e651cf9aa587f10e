#include "core/StoredJson.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcStoredJson, "com.varnok.tresk.store")

namespace StoredJson {

bool isTooDeep(const QByteArray& bytes)
{
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (inString) {
            if (c == '\\')
                ++i; // whatever is escaped cannot end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

std::optional<nlohmann::json> parse(const QByteArray& bytes)
{
    if (isTooDeep(bytes))
        return std::nullopt;
    nlohmann::json json = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    return json;
}

std::optional<nlohmann::json> read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(file.readAll());
}

bool writeWhole(const QString& path, const QByteArray& bytes, QString* why)
{
    QSaveFile file(path);
    // The flush is checked before the commit: a buffered write that meets a
    // full disk fails only then, and the commit would still put the cut
    // file in place of the old one.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() && file.commit();
    if (!written && why)
        *why = file.errorString();
    return written;
}

bool keepDamaged(const QString& path)
{
    if (!QFile::exists(path))
        return false;
    const QString copy = path + QStringLiteral(".damaged");
    QFile::remove(copy);
    if (!QFile::copy(path, copy)) {
        qCWarning(lcStoredJson) << "could not keep a copy of the damaged" << path;
        return false;
    }
    qCWarning(lcStoredJson) << "kept the damaged" << path << "as" << copy;
    return true;
}

} // namespace StoredJson
