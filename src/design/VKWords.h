#pragma once

#include <QSet>
#include <QString>
#include <utility>
#include <vector>

// Texts every program of the suite shows in the same words, and a check that
// keeps the suite's texts in British spelling.
namespace VKWords {

QString signIn();
QString useAnotherAccount();
QString notNow();
QString browserWait();
QString signOut();
QString signOutMenu();
QString connectVault();
QString vaultWhy();
QString upToDate();
QString cancel();
QString tryAgain();
QString offline();
QString signedIn(const QString& email);
QString continueAs(const QString& name);

// "Up to date" for none, else how many documents were synced.
QString synced(qint64 n);
// The number for the locale and the noun, plural when n is not 1.
QString count(qint64 n, const QString& singular, const QString& plural = {});

// American word forms (lower case) and their British forms.
const std::vector<std::pair<QString, QString>>& british();

struct Americanism {
    QString found;   // as written in the text
    QString british; // the table's form, lower case
    bool operator==(const Americanism&) const = default;
};
QSet<QString> defaultAllow();
// Every whole word of `text` the table knows and `allow` does not, in order.
std::vector<Americanism> americanisms(const QString& text, const QSet<QString>& allow = defaultAllow());
// True when the text ends with an ellipsis ("…" or "...").
bool isCutShort(const QString& text);

} // namespace VKWords
