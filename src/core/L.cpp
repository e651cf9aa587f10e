#include "core/L.h"

#include "core/AppConfig.h"
#include "core/Defaults.h"

#include <QUrl>

namespace L {

QString files(qint64 n) { return count(n, "file", "files", "ملف واحد", "ملفان", "ملفات", "ملفًا"); }
QString folders(qint64 n) { return count(n, "folder", "folders", "مجلد واحد", "مجلدان", "مجلدات", "مجلدًا"); }
QString photos(qint64 n) { return count(n, "photo", "photos", "صورة واحدة", "صورتان", "صور", "صورة"); }
QString copies(qint64 n) { return count(n, "copy", "copies", "نسخة واحدة", "نسختان", "نسخ", "نسخة"); }

QString duplicates(qint64 n)
{
    return count(n, "duplicate", "duplicates", "نسخة مكررة واحدة", "نسختان مكررتان", "نسخ مكررة", "نسخة مكررة");
}

QString faces(qint64 n) { return count(n, "face", "faces", "وجه واحد", "وجهان", "وجوه", "وجهًا"); }
QString levels(qint64 n) { return count(n, "level", "levels", "مستوى واحد", "مستويان", "مستويات", "مستوى"); }
QString things(qint64 n) { return count(n, "thing", "things", "شيء واحد", "شيئان", "أشياء", "شيئًا"); }

QString macs(qint64 n)
{
    return count(n, "other Mac", "other Macs", "ماك آخر", "جهازا ماك آخران", "أجهزة ماك أخرى", "جهاز ماك آخر");
}

VKSignIn::Words signInWords()
{
    const QString host = QUrl(AppConfig::website()).host();
    return isArabic() ? VKSignIn::Words::arabic(host) : VKSignIn::Words::english(host);
}

QString choice() { return VKLanguage::rawValue(VKLanguage::choice()); }

void setChoice(const QString& raw)
{
    VKLanguage::setChoice(VKLanguage::choiceFromRaw(raw).value_or(VKLanguage::Choice::automatic));
}

void prepareLaunch(bool followChoice)
{
    if (followChoice)
        VKLanguage::applyAtLaunch();
    const bool arabic = VKLanguage::isArabic();
    Defaults::arguments().set(QStringLiteral("AppleTextDirection"), arabic);
    Defaults::arguments().set(QStringLiteral("NSForceRightToLeftWritingDirection"), arabic);
}

} // namespace L
