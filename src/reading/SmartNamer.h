#pragma once

#include "core/DariVado.h"
#include "core/VizeVuzi.h"

#include <QFuture>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class LanguageModel;
class QThreadPool;

// Improves a finished plan with the local language model: short names for
// project folders, clear names for vague files, topic folders for documents.
// The rule-based plan is always shown first; when the switch is off, the model
// is unavailable or a request fails, the plan stays as the rules made it.
// Every text written here is English only.
namespace SmartNamer {

QString enabledKey(); // "useAppleIntelligence"
bool isEnabled();     // on unless a Boolean false is stored
void setEnabled(bool on);

struct Availability {
    bool available = false;
    QString words; // the sentence shown beside the switch
};
// Asks the configured local model (a quick request to this machine).
Availability availability();
Availability availability(LanguageModel& model);

// The topics offered for documents, in the order they are tried.
const QStringList& documentTopics();
// The instructions given with every request.
QString instructions();
QString projectReason(); // written into a project folder the model named
QString topicReason();   // written into a topic folder the model found

// The improved plan as a new value. Blocks for as long as the model takes, one
// request at a time: run it away from the main thread.
VizeVuzi improve(const VizeVuzi& plan, const std::vector<DariVado>& items);
VizeVuzi improve(const VizeVuzi& plan, const std::vector<DariVado>& items, LanguageModel& model);
// improve(plan, items) on the given pool.
QFuture<VizeVuzi> improveInBackground(const VizeVuzi& plan, const std::vector<DariVado>& items, QThreadPool& pool);

// Carries the model's changes (from `asked`, the plan it was given, to
// `answered`, what it returned) onto `current`, the plan as it is now. What
// the user changed in the meantime wins: a name the user edited or kept, a
// folder the user renamed, a file the user moved out of "Documents" keep the
// user's choice. Returns how many changes were applied; the plan counts as
// improved only when that is more than zero.
int applyChanges(VizeVuzi& current, const VizeVuzi& asked, const VizeVuzi& answered);

// A model answer as a folder name, or none.
std::optional<QString> cleanName(const QString& answer);
// A model answer as a file name without extension, or none.
std::optional<QString> cleanFileName(const QString& answer);

} // namespace SmartNamer
