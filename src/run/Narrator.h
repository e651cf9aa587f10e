#pragma once

#include "core/DariVado.h"

#include <QString>

// The one short line the running narration shows for a file that has just
// been read: what reading found in it. Pure; reads no file.
namespace Narrator {

struct Line {
    QString symbol;
    QString text; // in the interface language
    bool notable = false; // something learned from the contents, not just the name
    bool operator==(const Line&) const = default;
};

Line line(const DariVado& file);

} // namespace Narrator
