#pragma once

#include "core/DariVado.h"
#include "core/Outcome.h"
#include "core/SupportFolder.h"

#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

class QThreadPool;

// Remembers across runs what reading learned about each version of a file (its
// path, size and modification time), so that a folder opened again is planned
// at once and only new or changed files are read. Kept in memory and in
// read-files.json in the support folder it is made for. Every function is safe
// from any thread.
class AnalysisCache {
public:
    static constexpr int reader = 4;         // version of the reading that entries written now carry
    static constexpr int digestReader = 4;   // the first version whose sha256 is the digest taken now
    static constexpr int textLimit = 2500;   // characters of text kept per entry
    static constexpr int maxEntries = 20000; // above this a write drops entries of files that are gone
    static constexpr int saveDelayMs = 2000; // a burst of remembers is written once it pauses this long

    struct Entry {
        DariVado::Kind kind = DariVado::Kind::other;
        std::optional<QDateTime> photoDate;
        std::optional<double> latitude;
        std::optional<double> longitude;
        std::optional<DariVado::Place> place;
        std::optional<QString> cameraMake;
        QStringList labels;
        CompactText text;
        std::optional<DariVado::ScreenshotGroup> screenshotGroup;
        std::optional<QString> sha256;
        std::optional<quint64> dHash;
        std::optional<QString> source;
        std::optional<std::vector<DariVado::Face>> faces;
        std::optional<int> reader;
        std::optional<QByteArray> look;

        nlohmann::json toJson() const;
        // None when a required member (kind, labels, text) is missing or a kind or
        // group is not one of the known names.
        static std::optional<Entry> fromJson(const nlohmann::json& json);
    };

    // The cache of the support folder; its file is read at the first use.
    explicit AnalysisCache(const SupportFolder& support);
    // A write already scheduled still runs, on its pool, after the cache is gone.
    ~AnalysisCache();
    AnalysisCache(const AnalysisCache&) = delete;
    AnalysisCache& operator=(const AnalysisCache&) = delete;

    // "path|size|modification seconds since 1970".
    static QString key(const DariVado& file);
    // A copy of the file filled from the cache, or none when it must be read.
    std::optional<DariVado> recall(const DariVado& file) const;
    // Stores a finished reading and schedules a write of the file on the given
    // pool (one thread is enough: writes run one at a time). A failed write is
    // logged and tried again with the next remember.
    void remember(const DariVado& file, QThreadPool& saving);
    // Writes the file now on the calling thread (at quit); the failure says why.
    Outcome save();
    // Empties the map in memory; the next write writes what is left.
    void clear();
    // Forgets the map and any pending write so that the next use loads the file again.
    void reset();

    struct State;

private:
    std::shared_ptr<State> state_;
};
