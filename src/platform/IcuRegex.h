#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A regular expression in ICU syntax (set intersection such as [\p{L}&&[^a]],
// Unicode-wide \d, \s and \b, look-behind). Compiled once; an instance can be
// shared by threads, each search makes its own matcher.
class IcuRegex {
public:
    struct Match {
        // Start and length of the whole match (group 0) and of each group in
        // the searched text; a group that took no part holds start -1.
        std::vector<std::pair<qsizetype, qsizetype>> spans;
        QStringList texts; // the text of each group, empty when it took no part

        qsizetype start() const { return spans.front().first; }
        qsizetype length() const { return spans.front().second; }
        QString captured(int group = 0) const;
        bool hasGroup(int group) const;
    };

    explicit IcuRegex(const QString& pattern, bool caseInsensitive = false);

    // False when the pattern does not compile; every search then finds nothing.
    bool isValid() const { return compiled_ != nullptr; }
    QString errorText() const { return error_; }

    // The first match at or after `from` (a UTF-16 index into `text`).
    std::optional<Match> find(const QString& text, qsizetype from = 0) const;
    bool search(const QString& text) const { return find(text).has_value(); }
    // True when the whole text matches.
    bool matchesWhole(const QString& text) const;
    // Every match from left to right, never overlapping.
    std::vector<Match> findAll(const QString& text) const;
    int count(const QString& text) const { return int(findAll(text).size()); }
    // Every match replaced by `replacement`, taken literally.
    QString replaceAll(const QString& text, const QString& replacement) const;

    // The text as a pattern that matches it literally.
    static QString escaped(const QString& literal);

private:
    struct Compiled;
    std::shared_ptr<const Compiled> compiled_;
    QString error_;
};
