#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

// On-device speech recognition with pocketsphinx and its US English model
// (the only English model Debian ships). Nothing leaves the machine.
namespace SpeechRecognizer {

// True when the model is installed.
bool isAvailable();
// The words heard in 16 kHz mono 16-bit sound; none when recognition could not
// run or did not finish within maxSeconds of work.
std::optional<QString> transcribe(const std::vector<qint16>& samples, double maxSeconds);
// Lets the model go once no sound is left to hear: it is loaded again for the next.
// Never waits: a sound being heard lets it go when it is done.
void release();
// True while the model is in memory.
bool holdsModel();

} // namespace SpeechRecognizer
