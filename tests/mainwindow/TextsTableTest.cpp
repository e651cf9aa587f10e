/*
 * Compares the English and Arabic texts found in the main window's code with a table of pairs
 * already read through. The pairs are collected once, then held against the table in three passes:
 * faults fail the test, while texts the table lacks and rows the code no longer has are just
 * printed. A new text therefore doesn't fail the test merely by being absent from the table. No
 * window is opened, so a pass says nothing about how a text fits or looks on screen.
 */
#include "common/TextPairs.h"

#include <gtest/gtest.h>
#include <iostream>

namespace {

// Every English/Arabic pair shown by the main window, its menu and its status item: the Arabic
// is word for word where the product texts give it, and otherwise written as
// a careful translator would.
// "{}" stands for what the code fills in: a count, a name, a size.
const TextPairs::Table reviewed {
    {"About {}", "حول {}"},
    {"Contact Us…", "تواصل معنا…"},
    {"Hide {}", "أخفِ {}"},
    {"Quit {}", "أنهِ {}"},
    {"File", "ملف"},
    {"Choose Folder…", "اختر مجلدًا…"},
    {"Tidy Desktop", "رتّب سطح المكتب"},
    {"Tidy Downloads", "رتّب التنزيلات"},
    {"Open Demo Folder", "افتح المجلد التجريبي"},
    {"Lock in Cofra…", "اقفل في Cofra…"},
    {"Close Window", "أغلق النافذة"},
    {"Edit", "تحرير"},
    {"Undo Last Zuro", "تراجع عن آخر ترتيب"},
    {"{}", "{}"},
    {"View", "عرض"},
    {"Storage", "التخزين"},
    {"Activity", "النشاط"},
    {"Window", "نافذة"},
    {"Minimise", "تصغير"},
    {"Help", "مساعدة"},
    {"How {} Works", "كيف يعمل {}"},
    {"Take the Tour", "ابدأ الجولة"},
    {"Open another folder", "افتح مجلدًا آخر"},
    {"Choose another folder to tidy", "اختر مجلدًا آخر لترتيبه"},
    {"Nothing left to sort here", "لا شيء بقي لترتيبه هنا"},
    {"Every file is in its folder. Open another folder, or use Undo or Activity to put things back.", "كل ملف في مجلده. افتح مجلدًا آخر، أو استخدم «تراجع» أو «النشاط» لإعادة الأشياء إلى مكانها."},
    {"Map", "خريطة"},
    {"List", "قائمة"},
    {"Cloud", "سحابة"},
    {"Tiles", "مربعات"},
    {"Folder", "مجلد"},
    {"Home", "الرئيسية"},
    {"Back to your folders and the radar", "العودة إلى مجلداتك والرادار"},
    {"Everything sorted so far, with Undo for each sort or each file", "كل ما رُتّب حتى الآن، مع التراجع عن كل ترتيب أو كل ملف"},
    {"What takes room on this Mac and on your drives", "ما يشغل المساحة على هذا الماك وعلى أقراصك"},
    {"Open folder", "افتح مجلدًا"},
    {"Tidy any folder once, without adding it to your list", "رتّب أي مجلد مرة واحدة دون إضافته إلى قائمتك"},
    {"Show me how it works", "أرني كيف يعمل"},
    {"Settings: privacy, rules, watched folders and history (Ctrl+,)", "الإعدادات: الخصوصية والقواعد والمجلدات المراقبة والسجل (Ctrl+,)"},
    {"Make the files bigger or smaller", "كبّر الملفات أو صغّرها"},
    {"Folders", "المجلدات"},
    {"Names", "الأسماء"},
    {"Inside", "في الداخل"},
    {"Score", "التقييم"},
    {"Folders: where files will go. Names: the clear names it suggests. Inside: the folders inside this one. Score: how organised it is now, and what to improve.", "المجلدات: أين ستذهب الملفات. الأسماء: الأسماء الواضحة المقترحة. في الداخل: المجلدات داخل هذا المجلد. التقييم: مدى تنظيمه الآن وما يمكن تحسينه."},
    {"What it's doing", "ما يفعله الآن"},
    {"Look at the files it isn't sure about and choose where they go", "انظر إلى الملفات غير المتأكد منها واختر أين تذهب"},
    {"People", "الأشخاص"},
    {"Name the people found in your photos", "سمِّ الأشخاص الموجودين في صورك"},
    {"Files with names like IMG_2041 or Screenshot 2025-10-02 get a clear name from what's in them. Undo puts the old names back.", "الملفات ذات الأسماء مثل IMG_2041 أو Screenshot 2025-10-02 تحصل على اسم واضح مما فيها. التراجع يعيد الأسماء القديمة."},
    {"Give files with unclear names a clear name as they're sorted", "أعطِ الملفات ذات الأسماء غير الواضحة اسمًا واضحًا عند ترتيبها"},
    {"Zuro", "رتّب"},
    {"Moves every ticked file into its folder, with its clear name. Nothing is deleted, and Undo puts it all back.", "ينقل كل ملف محدد إلى مجلده باسمه الواضح. لا يُحذف شيء، والتراجع يعيد كل شيء."},
    {"Undo", "تراجع"},
    {"Puts every file from the last sort back where it was, with its old name (Ctrl+Z)", "يعيد كل ملف من آخر ترتيب إلى مكانه باسمه القديم (Ctrl+Z)"},
    {"Duplicates", "التكرارات"},
    {"Exact copies and look-alike photos. You pick which to keep; the rest go to a Duplicates folder.", "نسخ مطابقة وصور متشابهة. تختار ما تحتفظ به، ويذهب الباقي إلى مجلد التكرارات."},
    {"Putting back", "يعيد إلى المكان"},
    {"Choose a folder to tidy. Only the files directly inside it are sorted.", "اختر مجلدًا لترتيبه. تُرتب الملفات الموجودة فيه مباشرة فقط."},
    {"Tidy this folder", "رتّب هذا المجلد"},
    {"Files are moving right now. Try again when they've landed.", "الملفات تُنقل الآن. حاول مرة أخرى عندما تستقر."},
    {"{} left, {} sorted", "بقي {}، ورُتّب {}"},
    {"{} left alone (folders, apps, code and cloud files)", "تُرك {} دون لمس (مجلدات وتطبيقات وبرمجة وملفات سحابية)"},
    {"Reading {} of {} on this Mac", "أقرأ {} من {} على هذا الماك"},
    {"suggesting folders", "أقترح المجلدات"},
    {"Reading {} of {}…", "أقرأ {} من {}…"},
    {"Suggesting folders…", "أقترح المجلدات…"},
    {"Sorting…", "أرتّب…"},
    {"Sorted", "رُتّبت"},
    {"Putting back…", "أعيدها…"},
    {"Zuro {} into {}", "رتّب {} في {}"},
    {" and put {}1 folder{} folders together", " وضع {}"},
    {"Put {} with {}its{}their family", "ضع {}"},
    {"Nothing to sort", "لا شيء للترتيب"},
    {"Names ({})", "الأسماء ({})"},
    {"Inside ({})", "في الداخل ({})"},
    {"Clear names for files whose names say nothing. Click a name to change it, or untick it to keep the old one.", "أسماء واضحة للملفات التي لا تقول أسماؤها شيئًا. انقر اسمًا لتغييره، أو ألغِ تحديده لتبقي القديم."},
    {"Untick anything to leave it where it is. Click a folder's name to rename it. Right-click any file to check it and choose where it goes.", "ألغِ تحديد أي شيء لتتركه في مكانه. انقر اسم مجلد لتغييره. انقر بالزر الأيمن على أي ملف لمراجعته واختيار مكانه."},
    {"Thinking", "أفكّر"},
    {"Your folders", "مجلداتك"},
    {"No duplicates", "لا تكرارات"},
    {"Duplicates ({})", "التكرارات ({})"},
    {"  Give {} unclear file names a clear name", "  أعطِ الملفات ذات الأسماء غير الواضحة أسماءً واضحة: {}"},
    {"Check the 1 file I'm unsure of", "راجع الملف الذي لست متأكدًا منه"},
    {"Check the {} files I'm unsure of", "راجع ما لست متأكدًا منه: {}"},
    {"Close", "إغلاق"},
    {"Close this summary", "أغلق هذا الملخص"},
    {"Puts every file from this sort back where it was", "يعيد كل ملف من هذا الترتيب إلى مكانه"},
    {"Show in Finder", "اعرض في Finder"},
    {"Show the sorted folder in the file manager", "اعرض المجلد المرتب في مدير الملفات"},
    {"{} out of 100", "{} من 100"},
    {"Other folders", "مجلدات أخرى"},
    {"Each dot is a file", "كل نقطة ملف"},
    {"Your organising score after this sort, up from {}. {}, moving from where it was into its folder.", "نتيجة الترتيب بعد هذا الترتيب، ارتفعت من {}. {}، تنتقل من مكانها إلى مجلدها."},
    {"Your organising score after this sort. {}, moving from where it was into its folder.", "نتيجة الترتيب بعد هذا الترتيب. {}، تنتقل من مكانها إلى مجلدها."},
    {"{}1 file{} files couldn't be moved and stayed where they were.", "{} تعذّر نقله وبقي في مكانه.{} تعذّر نقلهما وبقيا في مكانهما.{} تعذّر نقلها وبقيت في مكانها."},
    {"There's nothing to undo.", "لا يوجد ما يمكن التراجع عنه."},
    {"Cancel", "إلغاء"},
    {"Emptied %1. It's kept safe for %2 days; Activity can put it back.", "أُفرغت %1. تُحفظ بأمان لمدة %2 أيام؛ ويمكن للنشاط إعادتها."},
    {"Freed %1 for good.", "حُرّرت %1 نهائيًا."},
    {"Watching {}1 folder{} folders", "يراقب {}"},
    {"Open {}", "افتح {}"},
    {"Put back {}", "أُعيد {}"},
};

} // namespace

// Rows keep the blanks a text is joined with: " and put …" starts with one and "  Give {} …" with
// two, in both languages. The number of {} need not match across a row: "Put {} with {}its{}their
// family" has three and its Arabic has one. The row for files that couldn't be moved has two
// English forms, "1 file" and "files", but three Arabic ones, for one, two and more. Rows with %1
// and %2 hold Qt's own placeholders, kept as they are rather than turned into {}.
TEST(MainWindowTexts, EveryPairReadsAsReviewed)
{
    // The argument names the area whose texts are gathered, and it has to be the area the table
    // was written for. With another one, the table's rows would be held against texts they were
    // never meant to cover.
    const auto code = TextPairs::inSources(QStringLiteral("mainwindow"));
    // An empty collection would leave no text to find fault with, and the test could pass without
    // having compared a single pair. The assertion is fatal, so the loops below run only when
    // something was gathered.
    ASSERT_FALSE(code.empty());
    // ADD_FAILURE records a failure and carries on, so one run reports every fault returned here
    // instead of stopping at the first. It is the only one of the three loops that can fail the
    // test.
    for (const QString& fault : TextPairs::faults(code, reviewed))
        ADD_FAILURE() << fault.toStdString();
    // Texts added or reworded since the review are listed for the next one.
    for (const QString& row : TextPairs::untabled(code, reviewed))
        std::cout << "not reviewed yet: " << row.toStdString() << '\n';
    // Rows left over once a text has gone from the code are printed and do not fail the test, so
    // removing a text and cleaning the table can be separate changes. A text reworded in the code
    // can turn up twice in the output: its new wording as not reviewed yet, and its old row here
    // as no longer shown.
    for (const QString& row : TextPairs::unused(code, reviewed))
        std::cout << "no longer shown: " << row.toStdString() << '\n';
}
