#pragma once

#include "core/DariVado.h"

#include <QSet>
#include <QString>
#include <QStringList>

// Tests for content the planner gives a folder of its own: invoices and
// receipts, restaurant menus and clips made by AI video tools. Pure and cheap
// enough to run on every file of a folder, from any thread.
namespace FileContent {

// An invoice, receipt or similar bill, by its name or the terms in its text.
bool isInvoice(const DariVado& file);
// A restaurant or café menu: prices with the word "menu" or with menu sections.
bool isMenu(const DariVado& file);
// A name given by an AI video tool, or one made from a video prompt.
bool isAIClip(const QString& stem);

// The AI video tools recognised in file names, in the order they are tried.
const QStringList& aiTools();
// Words typical of text-to-video prompts.
const QSet<QString>& promptWords();

} // namespace FileContent
