/*
 * Holds the fixed words of the storage bars in English and Arabic and puts stored places into the
 * language now shown. The naming functions pick a word when they are called, while `relabel`
 * recognises a word saved in either language and swaps it for the current one. This lets a count
 * saved under one language be shown in the other without measuring again.
 */
#include "storage/StorageNames.h"

#include "core/L.h"

#include <array>

namespace {

struct Pair {
    const char16_t* english;
    const char16_t* arabic;
    // The language is chosen at each call, so no translated text is kept here.
    QString shown() const { return L::t(QString::fromUtf16(english), QString::fromUtf16(arabic)); }
};

const Pair thisComputerPair {u"This Mac", u"هذا الماك"};
const Pair systemAllPair {u"System and macOS", u"النظام وmacOS"};
const Pair systemRestPair {u"System and the rest", u"النظام والباقي"};
const Pair systemRestNotePair {u"macOS, and the folders it can't read yet", u"macOS، والمجلدات التي لا يستطيع قراءتها بعد"};
const Pair otherUserFilesPair {u"Other user files", u"ملفات المستخدم الأخرى"};
const Pair unreadNotePair {u"Some folders can't be read, so they aren't counted.", u"بعض المجلدات لا يمكن قراءتها، فلا تُحسب."};
const Pair otherPair {u"Other", u"أخرى"};
const Pair usedPair {u"Used", u"مستخدَمة"};
const Pair networkDrivePair {u"Network drive", u"قرص شبكة"};
const Pair internalDrivePair {u"Internal drive", u"قرص داخلي"};
const Pair externalDrivePair {u"External drive", u"قرص خارجي"};

// `twin` finds only the pairs listed here, so a new pair must be added to the array as well or its
// stored text keeps its old language.
const std::array<const Pair*, 11> known {&thisComputerPair, &systemAllPair, &systemRestPair, &systemRestNotePair,
    &otherUserFilesPair, &unreadNotePair, &otherPair, &usedPair, &networkDrivePair, &internalDrivePair, &externalDrivePair};

// The stored word in the language shown; any other text as it is.
QString twin(const QString& stored)
{
    // The whole text must match exactly. "Used" is recognised, while a text outside the table,
    // such as the category name "Documents", is returned unchanged.
    for (const Pair* pair : known)
        if (stored == QString::fromUtf16(pair->english) || stored == QString::fromUtf16(pair->arabic))
            return pair->shown();
    return stored;
}

std::optional<QString> twin(const std::optional<QString>& stored)
{
    return stored ? std::optional<QString>(twin(*stored)) : std::nullopt;
}

// `MacStorage` gives a volume's items their full path as id, while its fixed rows have plain words
// such as "other" or "system".
bool isFolder(const StorageSegment& segment) { return segment.id.startsWith(QLatin1Char('/')); }

} // namespace

namespace StorageNames {

QString thisComputer() { return thisComputerPair.shown(); }
QString systemAll() { return systemAllPair.shown(); }
QString systemRest() { return systemRestPair.shown(); }
QString systemRestNote() { return systemRestNotePair.shown(); }
QString otherUserFiles() { return otherUserFilesPair.shown(); }
QString unreadNote() { return unreadNotePair.shown(); }
QString other() { return otherPair.shown(); }
QString used() { return usedPair.shown(); }
QString networkDrive() { return networkDrivePair.shown(); }
QString internalDrive() { return internalDrivePair.shown(); }
QString externalDrive() { return externalDrivePair.shown(); }

// Works on its own copy, so the place the caller passed by value from stays in its stored
// language.
StoragePlace relabel(StoragePlace place)
{
    // Volumes and cloud drives keep their names, so a disk that happens to be called "Other" is
    // not translated.
    if (place.id == QLatin1String("mac"))
        place.name = twin(place.name);
    // Only a volume's detail is one of the fixed words. For this computer it is the startup
    // volume's name, and for a cloud drive the account label.
    if (place.kind == StoragePlace::Kind::volume)
        place.detail = twin(place.detail);
    place.note = twin(place.note);
    for (StorageSegment& segment : place.segments) {
        // A folder of a volume is named as on disk, even "Other".
        if (!isFolder(segment))
            segment.name = twin(segment.name);
        segment.note = twin(segment.note);
    }
    return place;
}

} // namespace StorageNames
