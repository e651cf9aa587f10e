#pragma once

#include "core/DariVado.h"
#include "core/SupportFolder.h"
#include "planning/Scanner.h"
#include "suite/ScanResult.h"

#include <QUrl>
#include <functional>
#include <vector>

class AnalysisCache;
class PlaceNamer;
class QThreadPool;
class WorkPools;

// The work of one folder scan, away from the main thread: list, read what the
// analysis cache does not know, name places, plan with the person's rules,
// let the language model improve the plan, find copies. Nothing of it reaches
// the main window, the journal or the narration; the caches are its only
// lasting traces. The drive and file links read files through analyse() too.
namespace ScanLink {

// Longest wait, in seconds, for the next file to finish reading.
extern double stallLimit;
// Name the places of photos while scanning.
extern bool namePlaces;
// Let the local language model improve the plan.
extern bool smartNames;
// How one file is read; replaceable so the waiting can be shown without real readers.
extern std::function<DariVado(const DariVado&)> analyser;

// Reads the files on `readers`, several at once; blocks its caller. A file
// still unread when none has finished for stallLimit seconds comes back as it
// was, marked read partly. Same length and order as the input.
std::vector<DariVado> analyse(const std::vector<DariVado>& files, QThreadPool& readers);

// What one scan works with: the program's pools, caches and support folder.
struct Tools {
    WorkPools& pools;
    AnalysisCache& readings;
    PlaceNamer& places;
    SupportFolder support;
};

// The listing, reading and planning of one request; never fails.
ScanResult read(const Request& request, const Tools& tools);
// The whole scan: read, then write into resultsFolder(); the reply link, with
// the file or with "failed".
QUrl reply(const Request& request, const Tools& tools);
// The folder's entries, then the files directly inside its subfolders.
Scanner::Result scanWithSubfolders(const QString& folder);

} // namespace ScanLink
