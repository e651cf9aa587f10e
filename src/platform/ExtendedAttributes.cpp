/*
 * Reads and writes extended attributes as UTF-8 text through the Linux xattr calls, which follow
 * symbolic links to their target.
 */
#include "platform/ExtendedAttributes.h"

#include "platform/FileSystem.h"

#include <QByteArray>
#include <QFile>
#include <sys/xattr.h>

namespace {

// Browsers write an address here; nothing longer is worth reading.
constexpr size_t kMostBytes = 64 * 1024;

} // namespace

std::optional<QString> ExtendedAttributes::get(const QString& path, const QString& name)
{
    const QByteArray file = FileSystem::encodeName(path);
    const QByteArray key = name.toUtf8();
    QByteArray value(4096, Qt::Uninitialized);
    ssize_t size = getxattr(file.constData(), key.constData(), value.data(), size_t(value.size()));
    // The value outgrew the 4096-byte buffer. A 5000-byte one is measured with a size of 0, then
    // read again; if it grows in between, the second read fails and gives none.
    if (size < 0 && errno == ERANGE) {
        const ssize_t needed = getxattr(file.constData(), key.constData(), nullptr, 0);
        if (needed <= 0 || size_t(needed) > kMostBytes)
            return std::nullopt;
        value.resize(needed);
        size = getxattr(file.constData(), key.constData(), value.data(), size_t(value.size()));
    }
    if (size < 0)
        return std::nullopt;
    value.resize(size);
    // Drops terminators that some writers store with the text.
    while (value.endsWith('\0'))
        value.chop(1);
    return QString::fromUtf8(value);
}

bool ExtendedAttributes::set(const QString& path, const QString& name, const QString& value)
{
    const QByteArray bytes = value.toUtf8();
    // Flags of 0 create the attribute or replace an existing one.
    return setxattr(FileSystem::encodeName(path).constData(), name.toUtf8().constData(), bytes.constData(), size_t(bytes.size()), 0) == 0;
}
