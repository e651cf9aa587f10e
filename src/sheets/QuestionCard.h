#pragma once

#include "sheets/SmartQuestions.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <vector>

// One answer pill as a question offers it.
struct QuestionPill {
    QString title;
    QString note;
    QString tooltip;
    bool selected = false;
    // The answer the pill stands for; empty for a name the person types.
    QString identifier;
    bool toggles = false; // an on/off choice of its own, not one of a set
    QString part;         // the scene part a toggling pill stands for

    // The title, and the note after two spaces when there is one.
    QString label() const;
};

// The animated scene above a question.
struct QuestionScene {
    enum class Kind { merge, join, split, names };
    Kind kind = Kind::merge;
    QStringList names;           // merge: the names; split: the parts
    QString folder;              // the folder they go into, or the one that divides
    std::vector<DariVado> items; // join: the files that fly in
    QString from;                // names: the old name
    QString to;                  // names: the clear name
};

// What the questions sheet shows for one question: its words in the
// interface language, its pills in their first states, and its scene.
struct QuestionCard {
    QString heading;
    QString detail;
    std::vector<QuestionPill> pills;
    QString note;
    QString no;
    QString yes;
    QuestionScene scene;

    // `files`: the run's files by id. `foldersCanMerge`: false on a linked drive.
    static QuestionCard make(const SmartQuestions::Step& step, const VizeVuzi& plan,
                             const QHash<QUuid, DariVado>& files, bool foldersCanMerge = true);

    // "A", "A and B", "A, B and C".
    static QString list(const QStringList& names);
    // The names of the first two files and how many more there are.
    static QString namesLine(const std::vector<QUuid>& ids, const QHash<QUuid, DariVado>& files);
};
