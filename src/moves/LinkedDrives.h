#pragma once

#include <QString>
#include <functional>

// A root inside a linked drive's mirror folder belongs to the drive's own
// mover, never to the local one. The cloud folder, which sits above this one,
// tells the mover which roots those are; until it does, every root is local.
namespace LinkedDrives {

using Lookup = std::function<bool(const QString& root)>;

// Installed once at launch, before any batch runs.
void setLookup(Lookup lookup);
bool holds(const QString& root);

} // namespace LinkedDrives
