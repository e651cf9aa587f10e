#pragma once

#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>

// A file's path held as its folder and its own name. The folder's part is
// shared by every path made from one FilePath::Folder: a big folder lists a
// hundred thousand files, and a full path per file would keep the folder's
// text once for each. Reads as the whole path wherever a QString is wanted;
// the whole path is joined on each reading.
class FilePath {
public:
    // One folder's path, made once and handed to every file listed from it.
    class Folder {
    public:
        Folder() = default;
        explicit Folder(const QString& path);
        // The folder's path with a slash at its end ("/" for the root).
        const QString& prefix() const;

    private:
        friend class FilePath;
        struct Held : QSharedData {
            QString prefix;
        };
        QExplicitlySharedDataPointer<const Held> held_;
    };

    FilePath() = default;
    // Any text at all: it is split after its last slash and joins back to the same text.
    FilePath(const QString& path);
    // `name` is one name the folder holds, without a slash.
    FilePath(const Folder& folder, QString name);

    QString toString() const { return folder_.prefix() + name_; }
    operator QString() const { return toString(); }

    // Everything up to and with the last slash; empty for a path without one.
    const QString& prefix() const { return folder_.prefix(); }
    // The text after the last slash (empty for a path that ends with one).
    const QString& lastPart() const { return name_; }
    bool isEmpty() const { return name_.isEmpty() && prefix().isEmpty(); }

    friend bool operator==(const FilePath& a, const FilePath& b)
    {
        return a.name_ == b.name_ && a.prefix() == b.prefix();
    }
    friend bool operator==(const FilePath& a, const QString& b)
    {
        return b.size() == a.prefix().size() + a.name_.size() && b.startsWith(a.prefix()) && b.endsWith(a.name_);
    }

private:
    Folder folder_;
    QString name_;
};
