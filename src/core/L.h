#pragma once

#include "core/SignInWords.h"
#include "core/VKLanguage.h"

// The short facade every part of the program uses to pick its texts.
namespace L {

inline QString t(const QString& english, const QString& arabic) { return VKLanguage::t(english, arabic); }
inline QString n(qint64 number) { return VKLanguage::n(number); }
inline QString count(qint64 number, const QString& one, const QString& other, const QString& arOne,
    const QString& arTwo, const QString& arFew, const QString& arMany)
{
    return VKLanguage::count(number, one, other, arOne, arTwo, arFew, arMany);
}
inline QString digits(const QString& text) { return VKLanguage::digits(text); }
inline bool isArabic() { return VKLanguage::isArabic(); }
inline QLocale locale() { return VKLanguage::locale(); }
inline QString ago(const QDateTime& date, const QDateTime& reference = QDateTime::currentDateTimeUtc())
{
    return VKLanguage::ago(date, reference);
}

QString files(qint64 n);
QString folders(qint64 n);
QString photos(qint64 n);
QString copies(qint64 n);
QString duplicates(qint64 n);
QString faces(qint64 n);
QString levels(qint64 n);
QString things(qint64 n);
QString macs(qint64 n);

VKSignIn::Words signInWords();

// The language choice as its raw text; an unknown text is stored as "auto".
QString choice();
void setChoice(const QString& raw);
// Run once before the application object exists.
void prepareLaunch(bool followChoice = true);

} // namespace L
