/*
 * Hands a hand-written table of English sentences and their Arabic wording to the shared text pair
 * check, under the group name "cloud". The table is plain data; the one test below does nothing
 * but pass it on.
 */
#include "common/TextPairs.h"

#include <gtest/gtest.h>

namespace {

// Every English/Arabic pair of the cloud work. "{}" stands for what the code
// fills in: a provider's name, a file's name, the system's reason.
const TextPairs::Table reviewed {
    {"Signed out of {}. Sign in again.", "خرجتَ من {}. سجّل الدخول مرة أخرى."},
    {"Couldn't reach {}.", "تعذّر الوصول إلى {}."},
    {"This drive can't hand over a copy of {}.", "لا يستطيع هذا القرص تسليم نسخة من {}."},
    {"Couldn't save the copy of {}: {}", "تعذّر حفظ نسخة {}: {}"},
    {"Another app is using the sign-in port. Close it and try again.", "تطبيق آخر يستخدم منفذ تسجيل الدخول. أغلقه وحاول مرة أخرى."},
    {"Sign-in was cancelled or took too long.", "أُلغي تسجيل الدخول أو استغرق وقتًا طويلًا."},
    {"Signed in, but {} wouldn't say which account it is.", "تمّ تسجيل الدخول، لكنّ {} لم يُفصح عن الحساب."},
    {"Google Drive didn't make the folder {}.", "لم ينشئ Google Drive المجلد {}."},
    {"OneDrive didn't make the folder {}.", "لم ينشئ OneDrive المجلد {}."},
    {"Dropbox didn't make the folder {}.", "لم ينشئ Dropbox المجلد {}."},
    {"Google account", "حساب Google"},
    {"Microsoft account", "حساب Microsoft"},
    {"Dropbox account", "حساب Dropbox"},
    {"The journal could not be written, so nothing more was moved.", "تعذّرت الكتابة في السجلّ، فلم يُنقل شيء بعد ذلك."},
    {"The files were put back, but the journal could not record it.", "أُعيدت الملفات، لكن تعذّر تسجيل ذلك في السجلّ."},
};

// A pair is matched by its exact wording, so a changed sentence needs its row here changed with
// it. Each Arabic text has as many "{}" as its English one, in the same order: "Couldn't save the
// copy of {}: {}" takes the file first and the reason second in both.
TEST(CloudTexts, EveryPairIsReviewed)
{
    TextPairs::expectReviewed(QStringLiteral("cloud"), reviewed);
}

} // namespace
