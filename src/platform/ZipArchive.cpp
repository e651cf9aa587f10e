/*
 * Lists, reads, writes and unpacks zip archives through libzip. Reading opens the file through
 * Archive, which frees its handles on scope exit. Both writing calls end in writeMembers(), which
 * builds the archive in memory and replaces the target only when it is complete. unpack() first
 * checks every member's name, kind and declared size, and only then creates files, counting the
 * real bytes against the same limit. Its result tells a refused archive from a destination that
 * could not be written.
 */
#include "platform/ZipArchive.h"

#include "platform/Path.h"
#include "platform/RegularFile.h"

#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace {

// Holds the file open beside libzip's handle, because unpack() also reads raw records from it.
// `zip` stays null if the file did not open, the descriptor could not be duplicated or libzip
// rejected the content, so callers test that one pointer.
struct Archive {
    RegularFile file;
    zip_t* zip = nullptr;
    explicit Archive(const QString& path)
        : file(path)
    {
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
        // Discarding closes the handle without writing, and with it the duplicated descriptor.
        if (zip)
            zip_discard(zip);
    }
};

bool writeMembers(const QString& path, const QList<ZipArchive::Member>& members, const std::optional<QDateTime>& memberTime, bool keepModes);

} // namespace

// Names come in archive order, folders with their trailing slash. An archive that cannot be opened
// gives an empty list, the same as one with no members.
QStringList ZipArchive::names(const QString& path)
{
    Archive archive(path);
    QStringList result;
    if (!archive.zip)
        return result;
    const zip_int64_t count = zip_get_num_entries(archive.zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // With this flag libzip hands back UTF-8, converting older name encodings itself. An entry
        // without a readable name is skipped.
        if (const char* name = zip_get_name(archive.zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS))
            result << QString::fromUtf8(name);
    }
    return result;
}

// Joins the contents of the wanted members in archive order, with nothing between them, and stops
// at `cap` bytes in total. Members that cannot be opened are skipped, and one that fails midway
// keeps the bytes read before the failure.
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
            // The last read is trimmed to the cap: with a cap of 100000 the first asks for 65536
            // bytes and the second for at most 34464.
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
    QList<Member> withModes;
    // The modes only fill the Member type: with keepModes false they are not stored in the
    // archive.
    for (const auto& [name, bytes] : members)
        withModes.append(Member {name, bytes, name.endsWith(QLatin1Char('/')) ? 040755u : 0100644u});
    return writeMembers(path, withModes, memberTime, false);
}

bool ZipArchive::writeWithModes(const QString& path, const QList<Member>& members)
{
    return writeMembers(path, members, std::nullopt, true);
}

namespace {

// Returns true only once the finished archive has replaced `path`. Without a memberTime the times
// are left to libzip, and `mode` is used only when keepModes is set.
bool writeMembers(const QString& path, const QList<ZipArchive::Member>& members, const std::optional<QDateTime>& memberTime, bool keepModes)
{
    // Built in memory, then saved atomically, so a failure never leaves half an archive.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!memory)
        return false;
    // The opened archive takes over one reference to the buffer and drops it when closed or
    // discarded. This second one keeps the buffer alive so that the result can be read back after
    // zip_close().
    zip_source_keep(memory);
    zip_t* zip = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
    if (!zip) {
        zip_source_free(memory);
        return false;
    }
    bool ok = true;
    for (const auto& [name, bytes, mode] : members) {
        const QByteArray utf8 = name.toUtf8();
        zip_int64_t index = -1;
        // A trailing slash marks a folder, whose bytes are ignored.
        if (name.endsWith(QLatin1Char('/'))) {
            index = zip_dir_add(zip, utf8.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // The final 0 means libzip neither copies nor frees the bytes. It reads them during
            // zip_close(), so the caller's list must stay unchanged until then.
            zip_source_t* data = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
            if (data) {
                // With the overwrite flag a later file of the same name replaces the earlier one
                // instead of failing.
                index = zip_file_add(zip, utf8.constData(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
                // libzip takes the source over only when the add succeeds.
                if (index < 0)
                    zip_source_free(data);
            }
        }
        if (index < 0) {
            // One failed member gives up the whole archive after the loop.
            ok = false;
            continue;
        }
        if (memberTime)
            zip_file_set_mtime(zip, zip_uint64_t(index), time_t(memberTime->toSecsSinceEpoch()), 0);
        // Unix modes sit in the upper 16 bits of the attributes: 0100644 is 0x81A4 and is stored
        // as 0x81A40000.
        if (keepModes)
            zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(mode) << 16);
    }
    // A failed zip_close() leaves the handle open, so both kinds of failure need the discard.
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
            // A short read empties the array, which then counts as a failure below, before the
            // target is touched.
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
    // A failed flush (a full disk) must not reach the commit, which would
    // still put the cut archive in place of the old one.
    return file.write(archiveBytes) == archiveBytes.size() && file.flush() && file.commit();
}

} // namespace


namespace {

using ZipArchive::Unpacked;

// "Refused" blames the archive; "unwritable", with the system's error text, blames the
// destination.
Unpacked refusedFor(const QString& reason) { return Unpacked {Unpacked::Outcome::refused, reason}; }
Unpacked unwritableFor(int error) { return Unpacked {Unpacked::Outcome::unwritable, QString::fromLocal8Bit(std::strerror(error))}; }

// What the second pass of unpack() needs to know of a member that passed the checks.
struct Planned {
    zip_uint64_t index = 0;
    QString name; // relative, no trailing slash
    bool isFolder = false;
    bool executable = false;
};

// The name's parts must stay inside the folder: no absolute names, no "." or
// ".." parts, no empty parts.
bool isInside(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    // Splitting keeps empty parts, so "a//b" gives "a", "" and "b" and is refused, as is "a/../b".
    const QStringList parts = name.split(QLatin1Char('/'));
    return std::none_of(parts.begin(), parts.end(), [](const QString& part) {
        return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") || part.contains(QChar(0));
    });
}

// Checks one member without touching the disk. On refusal it returns nothing and sets `reason`,
// which quotes the name as the archive gives it.
std::optional<Planned> plannedMember(zip_t* zip, zip_uint64_t index, QString& reason)
{
    const char* raw = zip_get_name(zip, index, ZIP_FL_ENC_GUESS);
    QString name = raw ? QString::fromUtf8(raw) : QString();
    Planned planned {index, name, name.endsWith(QLatin1Char('/')), false};
    // Only one slash is removed: "docs/" becomes "docs", while "docs//" keeps an empty part and is
    // refused. A missing name is empty and refused too.
    if (planned.isFolder)
        planned.name.chop(1);
    if (!isInside(planned.name)) {
        reason = QStringLiteral("a member's name leaves the folder: ") + name;
        return std::nullopt;
    }
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // The attributes hold a Unix mode only if the entry says it was made on Unix. Other entries
    // are judged by name alone and are never executable.
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
        // For example 0x81ED0000 gives 0100755: a regular file with its execute bits set.
        const mode_t mode = mode_t(attributes >> 16);
        const mode_t type = mode & S_IFMT;
        const bool folder = type == S_IFDIR;
        // A type of 0 means the archive stored no kind, which is accepted; the trailing slash then
        // decides between file and folder.
        if (type != 0 && type != S_IFREG && !folder) {
            reason = QStringLiteral("a member is a link or a special file: ") + name;
            return std::nullopt;
        }
        if (type != 0 && folder != planned.isFolder) {
            reason = QStringLiteral("a member's kind does not match its name: ") + name;
            return std::nullopt;
        }
        // One execute bit for anyone is enough. The other permission bits are dropped, and
        // unpackFile() picks between 0755 and 0644.
        planned.executable = (mode & 0111) != 0;
    }
    return planned;
}

// Reads a little-endian number of up to four bytes, starting from the highest: 50 4b 05 06 gives
// 0x06054b50.
quint32 little(const uchar* bytes, int count)
{
    quint32 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

quint64 little64(const uchar* bytes) { return quint64(little(bytes + 4, 4)) << 32 | little(bytes, 4); }

struct Directory {
    quint64 offset = 0;
    quint64 entries = 0;
};

// Where the central directory starts and how many entries it holds, from the
// end record (and its 64-bit form when there is one).
std::optional<Directory> directoryOf(const RegularFile& file)
{
    constexpr qint64 endRecord = 22;
    // The end record can be followed by a comment of up to 0xFFFF bytes and preceded by a 20-byte
    // locator, so 22 + 65535 + 20 = 65577 bytes from the end are enough to find it.
    const qint64 tail = qMin<qint64>(file.size(), endRecord + 0xFFFF + 20);
    QByteArray bytes(tail, Qt::Uninitialized);
    if (tail < endRecord || file.readAt(bytes.data(), tail, file.size() - tail) != tail)
        return std::nullopt;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    // Searches backwards from the last place where a whole record fits, and takes the first
    // signature met.
    for (qint64 at = tail - endRecord; at >= 0; --at) {
        if (little(data + at, 4) != 0x06054b50)
            continue;
        // Byte 16 of the end record holds the directory's offset and byte 10 the total number of
        // entries.
        Directory directory {little(data + at + 16, 4), little(data + at + 10, 2)};
        // The 64-bit locator sits directly before the end record. Its byte 8, here at - 12, holds
        // the position of the 64-bit end record, whose values replace the narrower ones.
        if (at >= 20 && little(data + at - 20, 4) == 0x07064b50) {
            uchar zip64[56];
            if (file.readAt(reinterpret_cast<char*>(zip64), sizeof zip64, qint64(little64(data + at - 12))) != qint64(sizeof zip64)
                || little(zip64, 4) != 0x06064b50)
                return std::nullopt;
            directory = Directory {little64(zip64 + 48), little64(zip64 + 32)};
        }
        return directory;
    }
    return std::nullopt;
}

// libzip shows a NUL inside a stored name as a space, while other tools cut
// the name there: such an archive names one member two ways, so its names are
// read here as stored.
bool namesAreWhole(const RegularFile& file)
{
    // False also when the directory cannot be found or followed, so an archive whose names could
    // not be checked is refused as well.
    const std::optional<Directory> directory = directoryOf(file);
    if (!directory)
        return false;
    constexpr qint64 header = 46;
    qint64 at = qint64(directory->offset);
    QByteArray name;
    for (quint64 entry = 0; entry < directory->entries; ++entry) {
        uchar fixed[header];
        // Each step must land on an entry signature; a wrong offset or length ends the walk here.
        if (at < 0 || file.readAt(reinterpret_cast<char*>(fixed), header, at) != header || little(fixed, 4) != 0x02014b50)
            return false;
        const qint64 nameLength = little(fixed + 28, 2);
        name.resize(nameLength);
        if (file.readAt(name.data(), nameLength, at + header) != nameLength || name.contains('\0'))
            return false;
        // Name, extra field and comment follow the 46 fixed bytes. A 9-byte name with 24 extra
        // bytes and no comment puts the next entry 79 bytes on.
        at += header + nameLength + little(fixed + 30, 2) + little(fixed + 32, 2);
    }
    return true;
}

// Makes each missing folder on the way; the tree is ours alone, so a part
// that exists is one of the folders made before.
int makeFolders(const QString& folder, const QString& relative)
{
    // `folder` itself must already exist, since only the parts below it are made. Returns 0 on
    // success and otherwise an errno value, where EEXIST means that something other than a folder
    // holds the name.
    QString path = folder;
    for (const QString& part : relative.split(QLatin1Char('/'))) {
        path += QLatin1Char('/') + part;
        const QByteArray bytes = Path::encode(path);
        if (::mkdir(bytes.constData(), 0755) != 0) {
            struct stat st;
            // lstat does not follow links, so a link in the way is not taken for a folder. With a
            // file "a" already unpacked, member "a/b" ends here with EEXIST, which the callers
            // report as a shared name.
            if (errno != EEXIST || ::lstat(bytes.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                return errno == EEXIST ? EEXIST : errno;
        }
    }
    return 0;
}

// write() may take only part of the bytes or be interrupted by a signal, so it is repeated until
// all are written. On a write error errno is left for the caller.
bool writeAll(int fd, const char* bytes, qint64 count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, size_t(count));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= written;
    }
    return true;
}

// Writes one file member, making its parent folders first, since an archive need not list them.
// `budget` is shared by all members and shrinks with each chunk read. A failure midway leaves the
// partly written file in the folder.
Unpacked unpackFile(zip_t* zip, const Planned& member, const QString& folder, qint64& budget)
{
    const qsizetype slash = member.name.lastIndexOf(QLatin1Char('/'));
    if (slash > 0) {
        if (const int error = makeFolders(folder, member.name.left(slash)))
            return error == EEXIST ? refusedFor(QStringLiteral("two members share a name: ") + member.name) : unwritableFor(error);
    }
    const QByteArray path = Path::encode(folder + QLatin1Char('/') + member.name);
    const mode_t mode = member.executable ? 0755 : 0644;
    // O_EXCL makes the second of two members with one name fail instead of overwriting the first,
    // including names that differ only in case on a file system that ignores case. It also refuses
    // a link at that name.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return errno == EEXIST ? refusedFor(QStringLiteral("two members share a name: ") + member.name) : unwritableFor(errno);
    zip_file_t* file = zip_fopen_index(zip, member.index, 0);
    Unpacked result {Unpacked::Outcome::unpacked, {}};
    if (!file)
        result = refusedFor(QStringLiteral("a member cannot be read: ") + member.name);
    // Static, so that 256 KiB do not go on the stack.
    static thread_local char buffer[256 * 1024];
    while (file && result) {
        // Zero is the end of the member. A negative count covers broken data and also a checksum
        // that does not match, which libzip tests at the end.
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got == 0)
            break;
        // The budget is charged before the chunk is written. With 300000 left, a full 262144-byte
        // chunk leaves 37856; another full one takes it below zero and is not written.
        if (got < 0) {
            result = refusedFor(QStringLiteral("a member is damaged: ") + member.name);
        } else if ((budget -= got) < 0) {
            result = refusedFor(QStringLiteral("the archive unpacks to more than its limit"));
        } else if (!writeAll(fd, buffer, got)) {
            result = unwritableFor(errno);
        }
    }
    if (file)
        zip_fclose(file);
    // The mode set at creation is narrowed by the umask; the file's is exact.
    if (result && ::fchmod(fd, mode) != 0)
        result = unwritableFor(errno);
    // Some file systems report a failed write only on close. An earlier error is kept, since it is
    // the cause.
    if (::close(fd) != 0 && result)
        result = unwritableFor(errno);
    return result;
}

} // namespace

// `folder` must exist and should hold nothing yet: a file already there under a member's name is
// reported as two members sharing it. `largest` limits the unpacked bytes of all files together.
// What was made before a failure in the second pass stays in place.
ZipArchive::Unpacked ZipArchive::unpack(const QString& archivePath, const QString& folder, qint64 largest)
{
    Archive archive(archivePath);
    if (!archive.zip)
        return refusedFor(QStringLiteral("not a zip archive"));
    // Runs before libzip's names are used, because they no longer show the NUL.
    if (!namesAreWhole(archive.file))
        return refusedFor(QStringLiteral("a member's name holds a NUL byte"));
    const zip_int64_t count = zip_get_num_entries(archive.zip, 0);
    std::vector<Planned> members;
    qint64 declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        QString reason;
        const std::optional<Planned> member = plannedMember(archive.zip, zip_uint64_t(i), reason);
        if (!member)
            return refusedFor(reason);
        zip_stat_t stat;
        zip_stat_init(&stat);
        // Each size is cut to one above the limit, so a huge 64-bit value cannot turn negative in
        // the cast: with a limit of 100 it counts as 101 and is still refused. A member without a
        // known size is left to the budget below.
        if (zip_stat_index(archive.zip, zip_uint64_t(i), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
            declared += qint64(qMin<zip_uint64_t>(stat.size, zip_uint64_t(largest) + 1));
        if (declared > largest)
            return refusedFor(QStringLiteral("the archive unpacks to more than its limit"));
        members.push_back(*member);
    }
    // The declared sizes may lie: the bytes actually written count too.
    qint64 budget = largest;
    for (const Planned& member : members) {
        if (member.isFolder) {
            // A folder entry may come after files inside it; makeFolders() accepts the folder that
            // those files already created.
            if (const int error = makeFolders(folder, member.name))
                return error == EEXIST ? refusedFor(QStringLiteral("two members share a name: ") + member.name) : unwritableFor(error);
            continue;
        }
        if (Unpacked result = unpackFile(archive.zip, member, folder, budget); !result)
            return result;
    }
    return Unpacked {Unpacked::Outcome::unpacked, {}};
}
