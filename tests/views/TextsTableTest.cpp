#include "common/TextPairs.h"

#include <gtest/gtest.h>

namespace {

// Every English/Arabic pair shown by the folder views: the Arabic
// is word for word where the product texts give it, and otherwise written as
// a careful translator would.
// "{}" stands for what the code fills in: a count, a name, a size.
const TextPairs::Table reviewed {
    {"Folder name", "اسم المجلد"},
    {"Include or leave out this folder", "ضمّن هذا المجلد أو استثنه"},
    {"Sorting your {} folder", "يرتّب مجلد {}"},
    {"sorted", "رُتّب"},
    {"Files", "الملفات"},
    {"Zoom in (or pinch)", "كبّر (أو اقرص)"},
    {"Zoom out", "صغّر"},
    {"See everything (or double-click empty space)", "اعرض كل شيء (أو انقر مرتين في مساحة فارغة)"},
    {"{}", "داخل {}"},
    {"{}", "{}"},
    {"Looking…", "يبحث…"},
    {"Organising score", "نتيجة الترتيب"},
    {"What it found", "ما وجده"},
    {"Time saved", "وقت موفَّر"},
    {"→ ", "← "},
    {"Stays where it is", "يبقى مكانه"},
    {"{}1 file goes here{} files go here", "سينتقل إلى هنا {}"},
    {"double-click to zoom in", "انقر مرتين للتكبير"},
    {"Here's what would make {} tidier, biggest first.", "هذا ما سيجعل {} أكثر ترتيبًا، الأكبر أولًا."},
    {"{}1 file{} files", "{}"},
    {"Other folders", "مجلدات أخرى"},
    {"each dot is {} files", "كل نقطة تمثل {}"},
    {"{} sorted by folder: {}, ", "رُتّب {} حسب المجلد: {}، "},
    {"Was: {}", "كان: {}"},
    {"Reading…", "أقرأ…"},
    {"FILES", "الملفات"},
    {"PHOTOS", "الصور"},
    {"SCREENSHOTS", "لقطات الشاشة"},
    {"DOCUMENTS", "المستندات"},
    {"FOLDERS", "المجلدات"},
    {"DUPLICATES", "النسخ المكررة"},
};

} // namespace

TEST(ViewsTexts, EveryPairReadsAsReviewed)
{
    TextPairs::expectReviewed(QStringLiteral("views"), reviewed);
}
