#pragma once

#include <QString>
#include <QStringList>

// Small text helpers shared by the naming rules (not part of FileNamer's interface).
namespace FileNamerText {

// The text without whitespace and the characters of `extra` at both ends.
QString strip(const QString& text, const QString& extra = {});
// The pieces of a text split at the space character, empty pieces dropped.
QStringList spaceWords(const QString& text);
// The lines of a text split at line feeds, empty lines dropped.
QStringList lines(const QString& text);
// Whether any character of the text is a letter (any script).
bool hasLetter(const QString& text);
// Length in user-perceived characters.
int length(const QString& text);

} // namespace FileNamerText
