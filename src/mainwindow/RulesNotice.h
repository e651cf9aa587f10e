#pragma once

#include <QString>

class MainWindow;
struct Batch;

// What the main window says when the folder watcher's rules moved files: a
// toast over the window, and the open folder read again when files left it.
namespace RulesNotice {

// "Rules moved 3 files in Downloads."
QString words(const Batch& batch);
// Listens for the watcher's batches as long as the window lives.
void install(MainWindow& window);
// The toast and the reopening for one batch.
void moved(MainWindow& window, const Batch& batch);

} // namespace RulesNotice
