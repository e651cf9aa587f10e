#pragma once

#include "sheets/QuestionCard.h"

#include <optional>
#include <utility>

// What Yes, No and a pill do to a question and to the plan being answered.
// Pills are passed in their current states; nothing here shows anything.
namespace QuestionAnswers {

struct Context {
    QStringList folders;         // the folders already inside the tidied folder
    bool foldersCanMerge = true; // false on a linked drive
    KnownProjects::Store& projects; // what answers teach
};

struct Outcome {
    enum class Next {
        moveOn,    // the answer was taken
        stay,      // nothing to take yet; the question stays without a word
        typeName,  // a typed name is needed: the name field takes the focus
    };
    Next next = Next::moveOn;
    VizeVuzi plan;
};

Outcome yes(const SmartQuestions::Step& step, const std::vector<QuestionPill>& pills, const QString& typed,
            const VizeVuzi& plan, const Context& context);
// Remembers a refusal where the question kind has a memory; the plan changes
// only for the clear-names question.
VizeVuzi no(const SmartQuestions::Step& step, const VizeVuzi& plan);

struct Press {
    bool showName = false;                           // the name field shows (and takes the focus)
    std::optional<std::pair<QString, bool>> dim;     // a scene part turned off or on again
    std::optional<QString> rename;                   // the scene's folder takes this name
    bool yesEnabled = true;
};
// Changes the pills' states for a press on pill `index`.
Press press(const SmartQuestions::Step& step, std::vector<QuestionPill>& pills, size_t index);

} // namespace QuestionAnswers
