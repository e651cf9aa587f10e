/*
 * Holds the reviewed English and Arabic wording of the sheets and compares it with the pairs
 * gathered from their code. The test gathers those pairs once and then makes three passes over
 * them against the table: faults fail the test, while texts without a row and rows without a text
 * are just printed. The table is constant and is shared by all three passes. Its literals contain
 * Arabic letters and signs such as “…” and ·, so the source has to stay in UTF-8.
 */
#include "common/TextPairs.h"

#include <gtest/gtest.h>
#include <iostream>

namespace {

// Every English/Arabic pair shown by the sheets: the Arabic
// is word for word where the product texts give it, and otherwise written as
// a careful translator would.
// "{}" stands for what the code fills in: a count, a name, a size.
const TextPairs::Table reviewed {
    {"Keep · ", "أبقِ — "},
    {"Move · ", "انقل — "},
    {"Click to keep this copy", "انقر لإبقاء هذه النسخة"},
    {"Check and decide", "تحقق وقرر"},
    {"Where", "المكان"},
    {"Added", "أضيف"},
    {"Size", "الحجم"},
    {"Open the file", "افتح الملف"},
    {"Open this file to look at it (a drive's file opens in your browser)", "افتح هذا الملف لتنظر فيه (ملف القرص المرتبط يُفتح في المتصفح)"},
    {"Why", "لماذا"},
    {"Put it in", "ضعه في"},
    {"Somewhere else, such as Meridar", "مكان آخر، مثل Meridar"},
    {"{}", "{}"},
    {"Check and decide · File {} of {}", "تحقق وقرر — الملف {} من {}"},
    {"Not known", "غير معروف"},
    {"The suggestion", "الاقتراح"},
    {"Duplicates", "النسخ المكررة"},
    {"Click the copy to keep in each row. The others move to a folder called Duplicates, so you can check them before throwing anything away. Nothing is deleted.", "انقر النسخة التي تريد إبقاءها في كل صف. تنتقل النسخ الأخرى إلى مجلد اسمه Duplicates لتراجعها قبل أن تتخلص من أي شيء. لا يُحذف شيء."},
    {"Cancel", "إلغاء"},
    {"Exact copies · {} files", "نسخ متطابقة — {}"},
    {"Look alike · {} pictures", "صور متشابهة — {}"},
    {"Move {} to Duplicates", "انقل {} إلى {}Duplicates"},
    {"People", "الأشخاص"},
    {"Faces are found and told apart on this Mac. Names stay in this Mac's settings and never leave it.", "تُكتشف الوجوه ويُميَّز بينها على هذا الجهاز. تبقى الأسماء في إعدادات هذا الجهاز ولا تغادره أبدًا."},
    {"Done", "تم"},
    {"Close and keep the names", "أغلق واحتفظ بالأسماء"},
    {"No faces in this folder's photos yet.", "لا وجوه في صور هذا المجلد بعد."},
    {"Faces in {}. Name someone once, and every photo of them is found, here and in every folder after.", "وجوه في {}. سمِّ الشخص مرة واحدة، فتُعرف كل صوره هنا وفي كل مجلد بعد ذلك."},
    {"Your people", "أشخاصك"},
    {"Show photos", "اعرض الصور"},
    {"Give {} a folder", "أنشئ مجلدًا باسم {}"},
    {"Their photos go into {} when you sort. Undo puts them back.", "تنتقل صوره إلى {} عند الترتيب، والتراجع يعيدها."},
    {"{}In 1 photo here{}In {} photos here", "في {} هنا"},
    {"Who's this?", "من هذا؟"},
    {"Name, such as Joram", "الاسم، مثل Joram"},
    {"Name", "سمِّ"},
    {"Give this person a name", "أعطِ هذا الشخص اسمًا"},
    {"Looks like the same person", "يبدو أنه الشخص نفسه"},
    {"{} is in {}1 photo{} photos here. Click “Not {}” under any that's wrong, and it learns.", "{} في {} هنا. انقر «ليس {}» تحت أي صورة خاطئة، وسيتعلّم."},
    {"All people", "كل الأشخاص"},
    {"Back to everyone found", "عُد إلى كل من وُجد"},
    {"Not {}", "ليس {}"},
    {"This photo isn't of {}", "هذه الصورة لا تُظهر {}"},
    {"Named {}. Every photo of {} is found from now on.", "سُمّي {}. ستُعرف كل صور {} من الآن."},
    {"{}1 photo goes{} photos go into People › {} when you sort.", "تنتقل {} إلى {}People › {} عند الترتيب."},
    {" and {} more", " و{} غيرها"},
    {"Same thing?", "الشيء نفسه؟"},
    {"{} look alike. Keep them together in one folder called:", "الأسماء {} متشابهة. اجمعها معًا في مجلد واحد اسمه:"},
    {"yours", "مجلدك"},
    {"Other…", "أخرى…"},
    {"Choose “Other…”", "اختر «أخرى…»"},
    {"Files in your other folder move across. Undo puts it all back.", "تنتقل ملفات مجلدك الآخر أيضًا. التراجع يعيد كل شيء كما كان."},
    {"Undo puts every file back where it was.", "التراجع يعيد كل ملف إلى مكانه."},
    {"Keep separate", "أبقِها منفصلة"},
    {"Merge", "ادمجها"},
    {"{}A {} mentions {}s mention {}. Move {}it{}them in with the rest?", "{} مذكور في {}. أتنقل{} مع البقية؟"},
    {"Leave them", "اتركها"},
    {"Move in", "انقلها إليه"},
    {"So proposals, designs and the rest are easy to find. Tap any you don't want.", "ليسهل العثور على العروض والتصاميم وغيرها. انقر على ما لا تريده."},
    {"Keep as one", "أبقِه مجلدًا واحدًا"},
    {"Make folders", "أنشئ المجلدات"},
    {"These belong together?", "هل تنتمي هذه معًا؟"},
    {"{} are all {}. Put them in one {} folder, each in its own folder inside?", "{}، {} كلها من {}. أتضعها في مجلد {} واحد، كلٌّ في مجلده داخله؟"},
    {"was ", "كان "},
    {"Put together", "اجمعها معًا"},
    {"{}A file says{} files say{}. It looks like {}, which is {}, but the number is different. It may be another branch, site or job.", "يذكر {}. يشبه {} الذي يخص {}، لكن الرقم مختلف. قد يكون فرعًا أو موقعًا أو عملًا آخر."},
    {"the same", "نفسه"},
    {"Something else…", "شيء آخر…"},
    {"Not now", "ليس الآن"},
    {"That's it", "هذا هو"},
    {"Where do these go?", "إلى أين تذهب هذه؟"},
    {"{} mention {}, and none more than the others.", "يذكر {}، ولا يغلب أحدها الآخر."},
    {"Ask one by one", "اسألني عن كل واحد"},
    {"Put them there", "ضعها هناك"},
    {"Clear names too?", "أسماء واضحة أيضًا؟"},
    {"{}One file has{} files have a name that says nothing. Name {}it{}them from what's inside?", "{}اسم ملف واحد لا يقول شيئًا{}أسماء {} لا تقول شيئًا. أتسمّي{} مما بداخل{}؟"},
    {"You can change any name later in the Names tab.", "يمكنك تغيير أي اسم لاحقًا في تبويب الأسماء."},
    {"Keep old names", "أبقِ الأسماء القديمة"},
    {"Use clear names", "استخدم أسماء واضحة"},
    {"  ·  and {} more", "  ·  و{} غيرها"},
    {"Questions", "أسئلة"},
    {"Type a name", "اكتب اسمًا"},
    {"Skip all", "تخطَّ الكل"},
    {"Skip every question and keep the suggested folders", "تخطَّ كل الأسئلة وأبقِ المجلدات المقترحة"},
    {"You chose it", "أنت اخترته"},
    {"Big", "عناصر كبيرة"},
    {"In the Trash a while", "في سلة المهملات منذ مدة"},
    {"Everything else", "كل ما عدا ذلك"},
    {"Today", "اليوم"},
    {"Yesterday", "أمس"},
    {"Your Trash", "سلة المهملات"},
    {"Open the Trash in Finder", "افتح سلة المهملات في Finder"},
    {"Close", "إغلاق"},
    {"Empty what you ticked from the Trash. This can't be undone.", "أفرغ ما حددته من سلة المهملات. لا يمكن التراجع عن ذلك."},
    {"Looking in the Trash…", "أبحث في سلة المهملات…"},
    {"The Trash can't be read. Check that your Trash folder exists and that you may open it, then open this again.", "تعذّرت قراءة سلة المهملات. تأكد من وجود مجلد سلة المهملات ومن أنه يمكنك فتحه، ثم افتح هذه النافذة مجددًا."},
    {"The Trash is empty.", "سلة المهملات فارغة."},
    {"{}1 thing{} things in the Trash, {} in all. Tick what to empty. Emptying is the only thing here that can't be undone.", "في سلة المهملات {}، {} إجمالًا. حدّد ما تريد إفراغه. الإفراغ هو الشيء الوحيد هنا الذي لا يمكن التراجع عنه."},
    {"Show {} more of {}", "اعرض {} أخرى من {}"},
    {"Show more of what's in the Trash", "اعرض المزيد مما في سلة المهملات"},
    {"Tick to empty this from the Trash", "حدّده لإفراغه من سلة المهملات"},
    {"Nothing ticked", "لا شيء محدد"},
    {"Empty {} · {}", "أفرغ {} — {}"},
    {"Empty {} from the Trash?", "هل تريد إفراغ {} من سلة المهملات؟"},
    {"{} keeps a safety copy for {} days, so you can put {}it{}them back from Activity. After that the {} is freed for good. Everything you didn't tick stays in the Trash.", "{} يحتفظ بنسخة أمان لمدة {}، فيمكنك {}إعادته{}إعادتها من النشاط. بعد ذلك تُحرَّر {} نهائيًا. كل ما لم تحدده يبقى في سلة المهملات."},
    {"Empty, keep {} days", "أفرغ واحتفظ بنسخة لمدة {}"},
    {"Free it now, no undo", "حرّرها الآن دون تراجع"},
    {"{} of {} could not be emptied and stay in the Trash.", "{} من {} تعذّر إفراغها وبقيت في سلة المهملات."},
};

} // namespace

// When a text in the sheets changes, its row has to change with it, in both languages. Where the
// wording depends on a count, one row holds both forms, as in "{}In 1 photo here{}In {} photos
// here". The two sides need not have the same number of "{}": that row has three in English and
// one in Arabic, so don't even them out. Punctuation can differ as well, as in "Keep · ", where
// the Arabic has a dash in place of the dot.
TEST(SheetsTexts, EveryPairReadsAsReviewed)
{
    // Gathered once and handed to all three passes, so they judge the same set of pairs. The
    // argument limits the search to the sheets, which is why texts from other parts of the program
    // need no row here.
    const auto code = TextPairs::inSources(QStringLiteral("sheets"));
    // An empty result has to stop the test. With no pairs there would be nothing to compare, the
    // loop below could run zero times, and the test would pass without having checked a single
    // text. That could happen if the sources were moved and the name "sheets" no longer led to
    // them.
    ASSERT_FALSE(code.empty());
    // ADD_FAILURE records a failure and carries on, so one run reports every fault: three wrong
    // pairs give three messages, and the two lists below are still printed. What counts as a fault
    // is decided in TextPairs, not here.
    for (const QString& fault : TextPairs::faults(code, reviewed))
        ADD_FAILURE() << fault.toStdString();
    // Texts added or reworded since the review are listed for the next one.
    for (const QString& row : TextPairs::untabled(code, reviewed))
        std::cout << "not reviewed yet: " << row.toStdString() << '\n';
    // The other direction: rows whose text the sheets no longer use. They are printed and don't
    // fail the test, so old rows stay until someone removes them. A reworded English text can turn
    // up in both lists, the new wording as not reviewed and the old one here; replacing the row
    // settles both. A test runner that hides the output of passing tests hides these lines too.
    for (const QString& row : TextPairs::unused(code, reviewed))
        std::cout << "no longer shown: " << row.toStdString() << '\n';
}
