#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The likeness test on names whose keys are worked out once: comparing many
// folder names with each other folds and splits each name a single time.
namespace QuestionNames {

struct Key {
    Key() = default;
    explicit Key(const QString& name);

    QString text;                // the comparison key
    std::vector<char32_t> letters; // the key's user-perceived characters, one number each
    int group = -1;              // its same-meaning group, -1 for none
};

bool alike(const Key& a, const Key& b);
// Levenshtein distance over whole characters, one row of numbers.
int distance(const std::vector<char32_t>& a, const std::vector<char32_t>& b);
// One number per user-perceived character: equal characters get equal numbers.
std::vector<char32_t> letters(const QString& text);

} // namespace QuestionNames
