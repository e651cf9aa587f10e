#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

// Finds which of many words occur anywhere in a text in one pass over the text
// (Aho–Corasick): asking every project about every file would cost one search
// per pair.
class KeySearch {
public:
    explicit KeySearch(const QStringList& words);

    // The indices (into the words given) of the words that occur in `text`, in
    // ascending order, each once. Plain code-unit comparison, like QString::contains.
    std::vector<int> found(const QString& text) const;

private:
    struct Node {
        QHash<char16_t, int> next;
        int fail = 0;
        std::vector<int> words; // ending here, directly or through the fail links
    };
    int step(int state, char16_t c) const;

    std::vector<Node> nodes_;
    int wordCount_ = 0;
};
