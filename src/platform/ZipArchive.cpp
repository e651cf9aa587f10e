#include "platform/ZipArchive.h"

#include "platform/RegularFile.h"

#include <QSaveFile>
#include <unistd.h>
#include <zip.h>

namespace {

struct Archive {
    zip_t* zip = nullptr;
    explicit Archive(const QString& path)
    {
        const RegularFile file(path);
        if (!file.isOpen())
            return;
        // libzip owns the descriptor it is given once the open succeeds.
        const int fd = ::dup(file.descriptor());
        if (fd < 0)
            return;
        int error = 0;
        zip = zip_fdopen(fd, ZIP_RDONLY, &error);
        if (!zip)
            ::close(fd);
    }
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
    }
};

} // namespace

QStringList ZipArchive::names(const QString& path)
{
    Archive archive(path);
    QStringList result;
    if (!archive.zip)
        return result;
    const zip_int64_t count = zip_get_num_entries(archive.zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (const char* name = zip_get_name(archive.zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS))
            result << QString::fromUtf8(name);
    }
    return result;
}

QByteArray ZipArchive::read(const QString& path, const std::function<bool(const QString&)>& wanted, qint64 cap)
{
    QByteArray out;
    Archive archive(path);
    if (!archive.zip || cap <= 0)
        return out;
    const zip_int64_t count = zip_get_num_entries(archive.zip, 0);
    char buffer[64 * 1024];
    for (zip_int64_t i = 0; i < count && out.size() < cap; ++i) {
        const char* name = zip_get_name(archive.zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!name || !wanted(QString::fromUtf8(name)))
            continue;
        zip_file_t* member = zip_fopen_index(archive.zip, zip_uint64_t(i), 0);
        if (!member)
            continue;
        while (out.size() < cap) {
            const zip_uint64_t want = zip_uint64_t(qMin<qint64>(qint64(sizeof buffer), cap - out.size()));
            const zip_int64_t got = zip_fread(member, buffer, want);
            if (got <= 0)
                break;
            out.append(buffer, qsizetype(got));
        }
        zip_fclose(member);
    }
    return out;
}

bool ZipArchive::write(const QString& path, const QList<QPair<QString, QByteArray>>& members, const std::optional<QDateTime>& memberTime)
{
    // Built in memory, then saved atomically, so a failure never leaves half an archive.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!memory)
        return false;
    zip_source_keep(memory);
    zip_t* zip = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
    if (!zip) {
        zip_source_free(memory);
        return false;
    }
    bool ok = true;
    for (const auto& [name, bytes] : members) {
        const QByteArray utf8 = name.toUtf8();
        zip_int64_t index = -1;
        if (name.endsWith(QLatin1Char('/'))) {
            index = zip_dir_add(zip, utf8.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* data = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
            if (data) {
                index = zip_file_add(zip, utf8.constData(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
                if (index < 0)
                    zip_source_free(data);
            }
        }
        if (index < 0) {
            ok = false;
            continue;
        }
        if (memberTime)
            zip_file_set_mtime(zip, zip_uint64_t(index), time_t(memberTime->toSecsSinceEpoch()), 0);
    }
    if (!ok || zip_close(zip) < 0) {
        zip_discard(zip);
        zip_source_free(memory);
        return false;
    }
    QByteArray archiveBytes;
    if (zip_source_open(memory) == 0) {
        zip_source_seek(memory, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(memory);
        zip_source_seek(memory, 0, SEEK_SET);
        if (size > 0) {
            archiveBytes.resize(qsizetype(size));
            if (zip_source_read(memory, archiveBytes.data(), zip_uint64_t(size)) != size)
                archiveBytes.clear();
        }
        zip_source_close(memory);
    }
    zip_source_free(memory);
    if (archiveBytes.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(archiveBytes);
    return file.commit();
}
