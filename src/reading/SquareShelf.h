#pragma once

#include <QImage>
#include <QSize>
#include <memory>

// Small square pictures kept in a scratch file instead of in memory. The map
// shows a square for every file, tens of thousands in a big folder, and draws
// each from a small sprite of its own: the square is needed again only when
// that sprite is remade (another size, zoom or border), so it waits on disk,
// from where it is read back in microseconds. Where no scratch file can be
// made or written, squares stay in memory. Safe from any thread.
class SquareShelf {
public:
    // One square on the shelf. Copies share it; its place in the file is free
    // again once the last copy is gone, which may outlive the shelf.
    class Square {
    public:
        Square() = default;
        // A square kept in memory, for pictures that live only a moment.
        Square(const QImage& picture); // NOLINT: a picture stands in where a square is asked for
        bool isNull() const { return !slot_; }
        QSize size() const;
        // Equal for every square that holds one picture (the picture's own key).
        qint64 cacheKey() const;
        // The picture, read back; null if the file could not be read.
        QImage image() const;

        struct Slot;

    private:
        friend class SquareShelf;
        explicit Square(std::shared_ptr<const Slot> slot);
        std::shared_ptr<const Slot> slot_;
    };

    SquareShelf();
    ~SquareShelf();
    SquareShelf(const SquareShelf&) = delete;
    SquareShelf& operator=(const SquareShelf&) = delete;

    // Parks the picture. One picture put twice (a file type's icon card, shown
    // by many files) is kept once.
    Square put(const QImage& picture);
    // Bytes held in the file now, freed places included.
    qint64 fileBytes() const;

    struct File;

private:
    std::shared_ptr<File> file_;
};
