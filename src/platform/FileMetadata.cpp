/*
 * Reads and writes string attributes on files through GIO, or in a process-wide map once
 * useMemoryStore has switched to it. Each call checks that switch under memoryLock first and goes
 * on to GIO only when it is off, after the lock is released, so slow file access does not hold up
 * other threads.
 */
#include "platform/FileMetadata.h"

#include <QFile>
#include <QMutex>
#include <map>
#include <utility>

#include <gio/gio.h>

namespace FileMetadata {

namespace {

QByteArray attribute(const QString& key) { return QByteArrayLiteral("metadata::") + key.toUtf8(); }

GFile* fileAt(const QString& path) { return g_file_new_for_path(QFile::encodeName(path).constData()); }

QMutex memoryLock;
bool inMemory = false;
// Keyed by path and key exactly as given: two spellings of one path are two entries.
std::map<std::pair<QString, QString>, QString> memory;

} // namespace

void useMemoryStore(bool on)
{
    QMutexLocker guard(&memoryLock);
    inMemory = on;
    // Cleared on every call, so switching on again also starts empty.
    memory.clear();
}

bool isAvailable(const QString& folder)
{
    {
        QMutexLocker guard(&memoryLock);
        if (inMemory)
            return true;
    }
    GFile* file = fileAt(folder);
    // GIO hands over ownership of the list and the file, so both are unreferenced here.
    GFileAttributeInfoList* spaces = g_file_query_writable_namespaces(file, nullptr, nullptr);
    bool found = false;
    if (spaces) {
        found = g_file_attribute_info_list_lookup(spaces, "metadata") != nullptr;
        g_file_attribute_info_list_unref(spaces);
    }
    g_object_unref(file);
    return found;
}

std::optional<QString> string(const QString& path, const QString& key)
{
    {
        QMutexLocker guard(&memoryLock);
        if (inMemory) {
            const auto it = memory.find({path, key});
            return it == memory.end() ? std::nullopt : std::optional<QString>(it->second);
        }
    }
    const QByteArray name = attribute(key);
    GFile* file = fileAt(path);
    // Not following links keeps the value with the link itself, as in setString.
    GFileInfo* info = g_file_query_info(file, name.constData(), G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
    std::optional<QString> value;
    if (info) {
        // An attribute that is unset or of another type gives nullopt, which differs from a stored
        // empty string.
        if (g_file_info_get_attribute_type(info, name.constData()) == G_FILE_ATTRIBUTE_TYPE_STRING)
            value = QString::fromUtf8(g_file_info_get_attribute_string(info, name.constData()));
        g_object_unref(info);
    }
    g_object_unref(file);
    return value;
}

bool setString(const QString& path, const QString& key, const QString& value)
{
    {
        QMutexLocker guard(&memoryLock);
        if (inMemory) {
            memory[{path, key}] = value;
            return true;
        }
    }
    const QByteArray name = attribute(key);
    const QByteArray text = value.toUtf8();
    GFile* file = fileAt(path);
    const gboolean ok = g_file_set_attribute_string(file, name.constData(), text.constData(),
                                                    G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
    g_object_unref(file);
    return ok;
}

} // namespace FileMetadata
