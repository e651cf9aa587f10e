/*
 * Holds shared interface texts as English and Arabic pairs, puts counts into words, and looks for
 * American spellings. The spelling check rests on one table: british() builds it on first use,
 * americanisms() turns it into a hash once, then cuts the text into words and looks up each in
 * lower case. The functions keep no other state, so they can be called in any order.
 */
#include "design/VKWords.h"

#include "core/L.h"

#include <QHash>
#include <QLocale>
#include <QTextBoundaryFinder>

namespace VKWords {

QString signIn() { return L::t(QStringLiteral("Sign in with Varnok"), QStringLiteral("سجّل الدخول عبر Varnok")); }
QString useAnotherAccount() { return L::t(QStringLiteral("Use another account"), QStringLiteral("استخدم حسابًا آخر")); }
QString notNow() { return L::t(QStringLiteral("Not now"), QStringLiteral("ليس الآن")); }
QString browserWait()
{
    return L::t(QStringLiteral("Finish signing in in your browser. This window updates by itself."),
        QStringLiteral("أكمل تسجيل الدخول في المتصفح. ستتحدث هذه النافذة وحدها."));
}
QString signOut() { return L::t(QStringLiteral("Sign out"), QStringLiteral("سجّل الخروج")); }
QString signOutMenu() { return L::t(QStringLiteral("Sign Out"), QStringLiteral("تسجيل الخروج")); }
QString connectVault() { return L::t(QStringLiteral("Connect Varnok Cofra"), QStringLiteral("اربط Varnok Cofra")); }
QString vaultWhy()
{
    return L::t(QStringLiteral("Connect Varnok Cofra to keep this on your other Macs."),
        QStringLiteral("اربط Varnok Cofra لتحتفظ بهذا على أجهزتك الأخرى."));
}
QString upToDate() { return L::t(QStringLiteral("Up to date"), QStringLiteral("محدّث")); }
QString cancel() { return L::t(QStringLiteral("Cancel"), QStringLiteral("إلغاء")); }
QString tryAgain() { return L::t(QStringLiteral("Try again"), QStringLiteral("حاول مجددًا")); }
QString offline()
{
    return L::t(QStringLiteral("You're offline. This carries on when you're back."),
        QStringLiteral("أنت غير متصل. سيُستأنف هذا عند عودتك."));
}
QString signedIn(const QString& email)
{
    // The name goes in after the language is chosen, so both texts must keep the %1 marker; arg()
    // on a text without one leaves the name out.
    return L::t(QStringLiteral("Signed in as %1"), QStringLiteral("مسجّل الدخول باسم %1")).arg(L::name(email));
}
QString continueAs(const QString& name)
{
    return L::t(QStringLiteral("Continue as %1"), QStringLiteral("تابع باسم %1")).arg(L::name(name));
}

QString synced(qint64 n)
{
    if (n == 0)
        return upToDate();
    // Arabic nouns change form with the number, so L::count is handed separate wordings for one
    // document, two documents, the plural, and the singular form used after larger numbers. Zero
    // has already returned above.
    if (L::isArabic()) {
        return QStringLiteral("تمت مزامنة ")
               + L::count(n, {}, {}, QStringLiteral("مستند واحد"), QStringLiteral("مستندين"), QStringLiteral("مستندات"),
                          QStringLiteral("مستندًا"));
    }
    // The first arg() fills the lowest marker: 1 gives "Synced 1 document" and 3 gives "Synced 3
    // documents".
    return QStringLiteral("Synced %1 %2").arg(n).arg(n == 1 ? QStringLiteral("document") : QStringLiteral("documents"));
}

QString count(qint64 n, const QString& singular, const QString& plural)
{
    // Zero takes the plural too. Without a plural given an "s" is added, so a noun such as "reply"
    // must bring its own "replies".
    const QString noun = n == 1 ? singular : plural.isEmpty() ? singular + u's' : plural;
    // The default QLocale formats the number, with its group separators: 1200 is "1,200" in an
    // English locale.
    return QLocale().toString(n) + u' ' + noun;
}

const std::vector<std::pair<QString, QString>>& british()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const std::vector<std::pair<QString, QString>> table = [] {
        // Keys must be lower case, because words are lowered before the lookup, and plain Latin-1
        // for the conversion below. Matching is by whole word, so each inflected form needs its
        // own row: "organized" is listed and found, "organizes" is not. The last two rows replace
        // a word rather than respell it.
        const char* pairs[][2] = {{"color", "colour"}, {"colors", "colours"}, {"favorite", "favourite"},
            {"favorites", "favourites"}, {"center", "centre"}, {"centered", "centred"}, {"organize", "organise"},
            {"organized", "organised"}, {"organizing", "organising"}, {"analyze", "analyse"},
            {"analyzing", "analysing"}, {"behavior", "behaviour"}, {"canceled", "cancelled"},
            {"canceling", "cancelling"}, {"gray", "grey"}, {"license", "licence"}, {"catalog", "catalogue"},
            {"optimize", "optimise"}, {"optimized", "optimised"}, {"recognize", "recognise"},
            {"customize", "customise"}, {"customized", "customised"}, {"synchronize", "synchronise"},
            {"summarize", "summarise"}, {"prioritize", "prioritise"}, {"authorize", "authorise"},
            {"authorized", "authorised"}, {"minimize", "minimise"}, {"maximize", "maximise"},
            {"initialize", "initialise"}, {"finalize", "finalise"}, {"categorize", "categorise"},
            {"apologize", "apologise"}, {"realize", "realise"}, {"labeled", "labelled"}, {"traveled", "travelled"},
            {"modeled", "modelled"}, {"fulfill", "fulfil"}, {"enroll", "enrol"}, {"program", "programme"},
            {"dialog", "dialogue"}, {"neighbor", "neighbour"}, {"honor", "honour"}, {"humor", "humour"},
            {"defense", "defence"}, {"offense", "offence"}, {"judgment", "judgement"}, {"aging", "ageing"},
            {"jewelry", "jewellery"}, {"personalize", "personalise"}, {"personalized", "personalised"},
            {"utilize", "use"}, {"utilise", "use"}};
        std::vector<std::pair<QString, QString>> out;
        for (const auto& pair : pairs)
            out.emplace_back(QString::fromLatin1(pair[0]), QString::fromLatin1(pair[1]));
        return out;
    }();
    return table;
}

// Table words that British text also uses as they stand: a computer program, a dialog box, the
// verb "license". A caller's own set replaces this one, so these three are reported again unless
// it repeats them.
QSet<QString> defaultAllow() { return {QStringLiteral("program"), QStringLiteral("dialog"), QStringLiteral("license")}; }

std::vector<Americanism> americanisms(const QString& text, const QSet<QString>& allow)
{
    // Made once from the table; should a key appear twice there, the later row wins.
    static const QHash<QString, QString> lookup = [] {
        QHash<QString, QString> map;
        for (const auto& [american, britishForm] : british())
            map.insert(american, britishForm);
        return map;
    }();
    std::vector<Americanism> found;
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    qsizetype start = 0;
    while (words.toNextBoundary() >= 0) {
        const qsizetype end = words.position();
        // Boundaries also fall around spaces and punctuation; only one that ends a word carries
        // this flag. In "My color, please" the boundary at 8 does, with start at 3, so the word is
        // "color"; the one at 9, after the comma, does not.
        if (words.boundaryReasons() & QTextBoundaryFinder::EndOfItem) {
            const QString word = text.mid(start, end - start);
            const QString lower = word.toLower();
            const auto hit = lookup.constFind(lower);
            // The allow set is compared in lower case, so its entries must be lower case. The
            // result keeps the word as written: "Color" is reported with "colour", once for each
            // time it occurs.
            if (hit != lookup.constEnd() && !allow.contains(lower))
                found.push_back({word, *hit});
        }
        // Moves on after every boundary, word or not, so the next word does not start with the gap
        // before it.
        start = end;
    }
    return found;
}

bool isCutShort(const QString& text)
{
    // Only the very end counts: a space after the ellipsis, or just two dots, gives false.
    return text.endsWith(QChar(0x2026)) || text.endsWith(QStringLiteral("..."));
}

} // namespace VKWords
