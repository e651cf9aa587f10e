/*
 * Turns Yes, No or a pill press into a new plan or a change of pill states. The step's type picks
 * the branch, and the pills' identifiers, set when the card was made, say which answer was meant.
 * Plans are copied and handed back, while press() changes the caller's pills in place, so a later
 * yes() reads the states it left.
 */
#include "sheets/QuestionAnswers.h"

#include <algorithm>

namespace {

using namespace SmartQuestions;
using Next = QuestionAnswers::Outcome::Next;

// The pointer leads into `pills`, so it holds only while that vector is unchanged; null when no
// pill is on.
const QuestionPill* firstOn(const std::vector<QuestionPill>& pills)
{
    const auto on = std::find_if(pills.begin(), pills.end(), [](const QuestionPill& pill) { return pill.selected; });
    return on == pills.end() ? nullptr : &*on;
}

QSet<QString> chosen(const std::vector<QuestionPill>& pills)
{
    QSet<QString> set;
    for (const QuestionPill& pill : pills)
        if (pill.selected)
            set.insert(pill.identifier);
    return set;
}

QuestionAnswers::Outcome moveOn(VizeVuzi plan) { return {Next::moveOn, std::move(plan)}; }

} // namespace

namespace QuestionAnswers {

Outcome yes(const Step& step, const std::vector<QuestionPill>& pills, const QString& typed, const VizeVuzi& plan,
            const Context& context)
{
    const QuestionPill* on = firstOn(pills);
    if (const auto* merge = std::get_if<Merge>(&step)) {
        // With no pill on, the suggested name counts. “Other…” has an empty identifier, which
        // leads on to the typed text.
        QString name = on ? on->identifier : merge->suggested;
        if (name.isEmpty())
            name = typed;
        name = name.trimmed();
        // A blank name, or one that could not be a folder's, is asked for again.
        if (!folderName(name))
            return {Next::typeName, plan};
        return moveOn(apply(*merge, name, plan, context.projects, context.folders, context.foldersCanMerge));
    }
    if (const auto* join = std::get_if<Join>(&step))
        return moveOn(apply(*join, plan));
    if (const auto* split = std::get_if<Split>(&step)) {
        const QSet<QString> ticked = chosen(pills);
        // With every pill unticked there is nothing to make, so the question stays and the plan
        // comes back unchanged.
        return ticked.isEmpty() ? Outcome {Next::stay, plan} : moveOn(apply(*split, ticked, plan));
    }
    if (const auto* family = std::get_if<Family>(&step)) {
        const QSet<QString> ticked = chosen(pills);
        return ticked.isEmpty() ? Outcome {Next::stay, plan} : moveOn(apply(*family, ticked, plan));
    }
    if (const auto* code = std::get_if<Code>(&step)) {
        // “Something else…” has an empty identifier, so it matches neither word below and ends at
        // the typed name.
        const QString choice = on ? on->identifier : QStringLiteral("same");
        const QString name = typed.trimmed();
        if (choice == QLatin1String("same"))
            return moveOn(apply(*code, CodeAnswer::same(), plan, context.projects, context.folders));
        if (choice == QLatin1String("branch"))
            return moveOn(apply(*code, CodeAnswer::branch(), plan, context.projects, context.folders));
        if (!folderName(name))
            return {Next::typeName, plan};
        return moveOn(apply(*code, CodeAnswer::other(name), plan, context.projects, context.folders));
    }
    if (const auto* question = std::get_if<Shared>(&step)) {
        if (!on || on->identifier.isEmpty())
            return {Next::stay, plan};
        return moveOn(apply(*question, plan, on->identifier, context.folders));
    }
    // Reached by the clear-names step, the one type not tested above; a new step type without its
    // own branch would also switch renaming on.
    VizeVuzi named = plan;
    named.renames = true;
    return moveOn(std::move(named));
}

// Join, Split and Shared have no branch here, so refusing them returns the plan as it is and
// records nothing.
VizeVuzi no(const Step& step, const VizeVuzi& plan)
{
    if (const auto* merge = std::get_if<Merge>(&step))
        keepApart(*merge);
    else if (const auto* family = std::get_if<Family>(&step))
        skip(*family);
    else if (const auto* code = std::get_if<Code>(&step))
        skip(*code);
    else if (std::holds_alternative<Names>(step)) {
        VizeVuzi kept = plan;
        kept.renames = false;
        return kept;
    }
    return plan;
}

Press press(const Step& step, std::vector<QuestionPill>& pills, size_t index)
{
    Press result;
    if (index >= pills.size())
        return result;
    QuestionPill& pressed = pills[index];
    // Toggling pills are independent: one press flips one pill, and Yes stays enabled while at
    // least one is on.
    if (pressed.toggles) {
        pressed.selected = !pressed.selected;
        result.dim = std::make_pair(pressed.part, pressed.selected);
        result.yesEnabled = firstOn(pills) != nullptr;
        return result;
    }
    // Other pills act as one set, so the pressed one goes on and the rest go off.
    for (size_t i = 0; i < pills.size(); ++i)
        pills[i].selected = i == index;
    const QString id = pressed.identifier;
    result.showName = id.isEmpty();
    if (id.isEmpty())
        return result;
    if (std::holds_alternative<Merge>(step) || std::holds_alternative<Shared>(step)) {
        result.rename = id;
    } else if (const auto* code = std::get_if<Code>(&step)) {
        // The scene's folder shows where the files would go.
        result.rename = id == QLatin1String("branch") ? code->project + QStringLiteral(" › ") + code->code : code->project;
    }
    return result;
}

} // namespace QuestionAnswers
