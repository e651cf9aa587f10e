#include "common/TextPairs.h"

#include <gtest/gtest.h>

namespace {

// Every English/Arabic pair of the storage count: the names of its rows and
// the words under this computer's, the other volumes' and the drives' bars.
const TextPairs::Table reviewed {
    {"Other user files", "ملفات المستخدم الأخرى"},
    {"System and macOS", "النظام وmacOS"},
    {"System and the rest", "النظام والباقي"},
    {"macOS, and the folders it can't read yet", "macOS، والمجلدات التي لا يستطيع قراءتها بعد"},
    {"This Mac", "هذا الماك"},
    {"Some folders can't be read, so they aren't counted.", "بعض المجلدات لا يمكن قراءتها، فلا تُحسب."},
    {"Other", "أخرى"},
    {"Used", "مستخدَمة"},
    {"Network drive", "قرص شبكة"},
    {"Internal drive", "قرص داخلي"},
    {"External drive", "قرص خارجي"},
    {"Gmail and Photos", "Gmail والصور"},
    {"Bin", "سلة المحذوفات"},
    {"Recycle bin", "سلة المحذوفات"},
    {"Files", "الملفات"},
};

} // namespace

TEST(StorageTexts, EveryPairIsReviewed) { TextPairs::expectReviewed(QStringLiteral("storage"), reviewed); }
