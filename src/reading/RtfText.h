#pragma once

#include <QByteArray>
#include <QString>

// The plain text of an RTF document: paragraphs, tabs, hex and Unicode escapes;
// font tables, pictures and other hidden groups are skipped.
namespace RtfText {

// Stops once `limit` characters of text are collected.
QString plainText(const QByteArray& rtf, int limit);

} // namespace RtfText
