#pragma once

#include "moves/RemoteSteps.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

// One undoable action on the user's files: a tidy run, a rule pass, a new
// folder, a Desktop line-up, a safe emptying of the Trash. The journal keeps
// each batch as one JSON file; undo reads its instructions back from there.
struct Batch {
    struct Move {
        QString from; // absolute path before the move
        QString to;   // absolute path chosen for it
        bool done = false; // true while the file is at `to`
        // A folder moved across file systems whose source kept what changed
        // after the copy; written only when true.
        bool partial = false;

        bool operator==(const Move&) const = default;
    };

    QUuid id = QUuid::createUuid();
    QDateTime date; // when the action began; Batch::make sets it from the clock
    QString title;
    QString root; // the folder every `from` and `to` lies in
    std::vector<Move> moves;      // in planning order; undo walks them backwards
    QStringList createdFolders;   // parents before their children
    bool undone = false;
    std::optional<RemoteSteps> remote;
    std::optional<std::map<QString, std::vector<int>>> iconPositions;
    std::optional<QDateTime> keptUntil;
    std::optional<bool> purged;
    // The run was cut off (the program was killed or crashed) with this many
    // moves planned; set when it is settled at the next launch, and cleared
    // once the person has been told. `moves` holds only what really moved.
    std::optional<int> cutShortOf;
    // Made during a scripted demo run; such batches never show in a real
    // journal. Written only when true.
    bool demo = false;

    // A fresh batch dated now by the shared clock.
    static Batch make(const QString& title, const QString& root);

    int movedCount() const;
    static bool isRename(const Move& move);

    // The journal file's JSON: pretty-printed, keys sorted, dates in UTC with
    // milliseconds, the id in upper case. File-name bytes that are not UTF-8
    // (see FileSystem::decodeName) are written as "\udcXX" escapes.
    QByteArray toJsonText() const;
    // The same text handed to `write` piece by piece, so a big batch is never
    // held whole; false when encoding failed or `write` refused a piece.
    bool writeJsonText(const std::function<bool(std::string_view)>& write) const;
    // None when the text is not a batch (a required key missing, a wrong type,
    // an id that is not a UUID).
    static std::optional<Batch> fromJsonText(const QByteArray& text);

    bool operator==(const Batch&) const = default;
};
