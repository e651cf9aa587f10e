/*
 * Builds the two parts of a path; the prefix keeps its closing slash, so joining them is plain
 * concatenation.
 */
#include "core/FilePath.h"

FilePath::Folder::Folder(const QString& path)
{
    auto held = new Held;
    held->prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    held_ = QExplicitlySharedDataPointer<const Held>(held);
}

const QString& FilePath::Folder::prefix() const
{
    // Gives prefix() an empty string to refer to when no folder is held.
    static const QString none;
    return held_ ? held_->prefix : none;
}

FilePath::FilePath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) {
        name_ = path;
        return;
    }
    // "/a/b.txt" becomes "/a/" and "b.txt"; this prefix is newly allocated, not shared with
    // earlier paths.
    auto held = new Folder::Held;
    held->prefix = path.left(slash + 1);
    folder_.held_ = QExplicitlySharedDataPointer<const Folder::Held>(held);
    name_ = path.mid(slash + 1);
}

FilePath::FilePath(const Folder& folder, QString name)
    : folder_(folder)
    , name_(std::move(name))
{
}
