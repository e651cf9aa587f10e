/*
 * Puts system failures into interface words, from an error number or from text already written
 * out. Both routes share one Arabic table keyed by error number; outside Arabic, or for a failure
 * the table lacks, the system's wording is returned.
 */
#include "core/SystemErrors.h"

#include "core/L.h"
#include "platform/FileSystem.h"

#include <array>
#include <cerrno>

namespace SystemErrors {

namespace {

struct Known {
    int error;
    const char16_t* arabic;
};

// The failures worth saying in Arabic; the English is the system's own.
constexpr std::array<Known, 10> known {{
    {ENOSPC, u"لا توجد مساحة كافية على القرص"},
    {EDQUOT, u"تجاوزت حصة القرص"},
    {EACCES, u"لا يوجد إذن"},
    {EPERM, u"العملية غير مسموح بها"},
    {ENOENT, u"لا يوجد ملف أو مجلد بهذا الاسم"},
    {ENOTDIR, u"ليس مجلدًا"},
    {EROFS, u"القرص للقراءة فقط"},
    {EMFILE, u"الملفات المفتوحة كثيرة جدًا"},
    {ENFILE, u"الملفات المفتوحة في النظام كثيرة جدًا"},
    {EEXIST, u"الملف موجود من قبل"},
}};

QString systemWords(int error) { return FileSystem::Result::failure(error).reason(); }

} // namespace

QString text(int error)
{
    if (L::isArabic())
        for (const Known& each : known)
            if (each.error == error)
                return QString::fromUtf16(each.arabic);
    return systemWords(error);
}

QString shown(const QString& words)
{
    if (!L::isArabic())
        return words;
    // The text carries no number, so each known error's system wording is produced and compared.
    // Only case may differ; a longer message holding the same words is returned unchanged.
    for (const Known& each : known)
        if (words.compare(systemWords(each.error), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(each.arabic);
    return words;
}

} // namespace SystemErrors
