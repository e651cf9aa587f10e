#pragma once

#include <QString>

// Where the program keeps its own files (journal, read files, places, rules),
// and whether this run is a demonstration. Decided once at launch and handed
// to whatever keeps files there when it is made: nothing reads it from a
// global, so a reading thread can never see it change under it.
struct SupportFolder {
    QString path;
    // A demonstration keeps its own folder, so it never touches the person's
    // real one; its batches are marked and shown only in demonstrations.
    bool demo = false;

    // The person's own: "Varnok Tresk" in the XDG data folder. Not created here.
    static SupportFolder standard();

    // A file or folder directly inside it.
    QString file(const QString& name) const;
    // Makes the folder (and its parents) if needed and keeps it private to the
    // user (0700): its files name every file the program moved or read.
    [[nodiscard]] bool make() const;
};
