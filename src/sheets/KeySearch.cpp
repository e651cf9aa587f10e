/*
 * Builds a trie with one node per distinct prefix of the words, then gives the nodes fail links
 * breadth first, so that a search never steps back in the text. The constructor does all the
 * building. After it `found` only reads, feeding the text through `step` one code unit at a time
 * and noting the words listed at each state reached.
 */
#include "sheets/KeySearch.h"

#include <algorithm>
#include <deque>

KeySearch::KeySearch(const QStringList& words)
    : nodes_(1)
    , wordCount_(int(words.size()))
{
    for (int index = 0; index < words.size(); ++index) {
        const QString& word = words[index];
        // An empty word is skipped but keeps its index, so later indices still match the caller's
        // list. Equal words end at one node, which lists both indices.
        if (word.isEmpty())
            continue;
        int state = 0;
        for (const QChar c : word) {
            const auto known = nodes_[size_t(state)].next.constFind(c.unicode());
            if (known != nodes_[size_t(state)].next.constEnd()) {
                state = *known;
                continue;
            }
            nodes_.push_back({});
            const int made = int(nodes_.size()) - 1;
            // `nodes_` is indexed afresh because the push_back above may have moved every node.
            nodes_[size_t(state)].next.insert(c.unicode(), made);
            state = made;
        }
        nodes_[size_t(state)].words.push_back(index);
    }
    std::deque<int> queue;
    for (const int child : nodes_[0].next)
        queue.push_back(child);
    // A fail link points to a shallower node, and breadth-first order has that node's word list
    // complete before it is copied here. With "she" and "he", the end of "she" links to the end of
    // "he" and lists both words.
    while (!queue.empty()) {
        const int state = queue.front();
        queue.pop_front();
        for (auto it = nodes_[size_t(state)].next.cbegin(); it != nodes_[size_t(state)].next.cend(); ++it) {
            const int child = it.value();
            int fallback = nodes_[size_t(state)].fail;
            while (fallback != 0 && !nodes_[size_t(fallback)].next.contains(it.key()))
                fallback = nodes_[size_t(fallback)].fail;
            const int target = nodes_[size_t(fallback)].next.value(it.key(), 0);
            nodes_[size_t(child)].fail = target == child ? 0 : target;
            const std::vector<int>& inherited = nodes_[size_t(nodes_[size_t(child)].fail)].words;
            nodes_[size_t(child)].words.insert(nodes_[size_t(child)].words.end(), inherited.begin(), inherited.end());
            queue.push_back(child);
        }
    }
}

int KeySearch::step(int state, char16_t c) const
{
    while (true) {
        const auto next = nodes_[size_t(state)].next.constFind(c);
        if (next != nodes_[size_t(state)].next.constEnd())
            return *next;
        if (state == 0)
            return 0;
        // Each fail link leads to a shorter prefix, so the loop reaches the root at the latest.
        state = nodes_[size_t(state)].fail;
    }
}

std::vector<int> KeySearch::found(const QString& text) const
{
    std::vector<bool> seen(size_t(wordCount_), false);
    int state = 0;
    for (const QChar c : text) {
        state = step(state, c.unicode());
        for (const int word : nodes_[size_t(state)].words)
            seen[size_t(word)] = true;
    }
    std::vector<int> indices;
    for (int i = 0; i < wordCount_; ++i)
        if (seen[size_t(i)])
            indices.push_back(i);
    return indices;
}
