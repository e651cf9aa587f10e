#pragma once

#include <QString>
#include <QStringList>

// What a command line asks to open (everything after "--open"), checked by the
// launch that received it, before it is handed to a running program: the
// person hears at once what cannot be opened, instead of a window that quietly
// shows something else.
namespace OpenRequests {

// Longer requests are refused whole, so no link can fill the hand-off.
constexpr qsizetype maxLength = 8192;

struct Checked {
    // Absolute folder paths and links (the scheme in lower case), in order.
    QStringList requests;
    // One sentence per request that cannot be opened, in the interface language.
    QStringList problems;
};

// `arguments` as typed; `folder` is where this launch was started, against
// which relative paths are read. A folder path and a file:// link open that
// folder; links of the program's own scheme pass in any case of the scheme.
Checked check(const QStringList& arguments, const QString& folder);

// Whether a request is a link of the program's own scheme, whatever its case.
bool isLink(const QString& request);

} // namespace OpenRequests
