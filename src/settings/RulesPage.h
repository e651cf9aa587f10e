#pragma once

#include "planning/RuleStore.h"

#include <QUuid>
#include <QWidget>
#include <optional>
#include <vector>

class QVBoxLayout;
class VKButton;

// The person's rules, edited live: every keystroke, tick and removal is saved
// at once. The page works on its own copy, which may hold new blank rules the
// store never sees; each save is made on top of what the store holds at that
// moment, so rules that arrived meanwhile (from another computer) are kept.
class RulesPage : public QWidget {
    Q_OBJECT
public:
    explicit RulesPage(SupportFolder support, QWidget* parent = nullptr);

    // Rebuilds the rows from the working copy.
    void refreshRules();
    // Reads the store again and shows what changed there since the last read.
    void takeInStored();

    void addRule();
    void addExamples();
    void ruleToggled(int position, bool on);
    void removeRule(int position);
    // A field's text: tag 2i is rule i's pattern, 2i + 1 its folder.
    void textChanged(int tag, const QString& text);

    const std::vector<Rule>& working() const { return rules_; }
    QVBoxLayout* list() const { return list_; }
    VKButton* addRuleButton() const { return addRule_; }
    VKButton* addExamplesButton() const { return addExamples_; }

private:
    // The field being typed in, kept under the keyboard if the rows are rebuilt.
    struct Typing {
        QUuid rule;
        bool folder = false;
        int cursor = 0;
    };

    QWidget* row(const Rule& rule, int position);
    // Writes the working copy's rules that are not blank on top of the store's
    // current list, then brings the working copy up to date with the result.
    void saveRules(const std::optional<Typing>& typing = std::nullopt);
    // Takes `stored` into the working copy; true when rows came or went.
    bool follow(const std::vector<Rule>& stored);

    RuleStore store_;
    std::vector<Rule> rules_;
    // The store's list as this page last read or wrote it.
    std::vector<Rule> base_;
    QVBoxLayout* list_;
    VKButton* addRule_;
    VKButton* addExamples_;
};
