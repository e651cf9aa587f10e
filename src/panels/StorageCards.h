#pragma once

#include "storage/StoragePlace.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class QWidget;

// The cards the Storage window is made of: a place's header, bar, legend,
// note and buttons, in a raised card; cards side by side two to a row.
namespace StorageCards {

using Reveal = std::function<void(const QString& path)>;

// "1.2 GB of 500.0 GB used", or "1.2 GB used" without a total.
QString usedText(const StoragePlace& place);
// "300.0 GB free", "No limit", or nothing.
QString freeText(const StoragePlace& place);
// "Updated just now" under a minute, else "Updated " and how long ago.
QString updatedText(const QDateTime& updated, const QDateTime& now);

// One place: a drive's parts are never clickable, whatever `reveal` is.
QWidget* block(const StoragePlace& place, QWidget* icon, QWidget* action, const Reveal& reveal, int columns,
    const QList<QWidget*>& buttons);
// `content` inset in a raised card.
QWidget* tile(QWidget* content);
// Rows of two; a last one alone takes half the width beside an empty partner.
QList<QWidget*> paired(const QList<QWidget*>& views);

} // namespace StorageCards
