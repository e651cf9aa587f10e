#pragma once

#include "core/Bucket.h"
#include "core/DariVado.h"

#include <QHash>
#include <QSet>
#include <QUuid>
#include <vector>

// The whole plan of a tidy run: planned folders, left-out files, new names,
// and merges and moves of existing folders.
struct VizeVuzi {
    struct FolderMerge {
        QString from; // relative to the tidied folder
        QString into; // named like a bucket
        bool operator==(const FolderMerge&) const = default;
        QString destination(const QString& root) const { return Bucket::folderFor(into, root); }
    };

    struct FolderMove {
        QString from; // relative to the tidied folder
        QString into; // named like a bucket
        QString name; // the name the moved folder takes inside `into`
        bool operator==(const FolderMove&) const = default;
        QString destination(const QString& root) const { return Bucket::folderFor(into, root); }
        // `name` made safe as one folder name.
        QString safeName() const;
    };

    struct Move {
        DariVado item;
        QString folder;
        QString name;
    };

    std::vector<Bucket> buckets;
    QSet<QUuid> unticked;
    QHash<QUuid, QString> newNames; // bare names, without extension
    bool renames = true;
    QSet<QUuid> keepNames;
    std::vector<FolderMerge> folderMerges;
    std::vector<FolderMove> folderMoves;
    bool operator==(const VizeVuzi&) const = default;

    QString finalName(const DariVado& file) const;
    const Bucket* bucket(const QUuid& fileID) const;
    // Each file's position in `buckets`, as bucket() finds it (the first folder
    // that lists it): one pass instead of a search of every folder per file.
    QHash<QUuid, size_t> bucketIndex() const;
    // What Zuro moves, bucket by bucket; a file already in its folder under its
    // final name is no move.
    std::vector<Move> moves(const std::vector<DariVado>& items, const QString& root) const;
    // True when the file, planned into `folder`, already lies there under its final name.
    bool staysPut(const DariVado& item, const QString& folder) const;
    int renameCount(const std::vector<DariVado>& items) const;
    struct Counts {
        int files = 0;
        int folders = 0;
    };
    Counts movingCount(const std::vector<DariVado>& items, const QString& root) const;
};
