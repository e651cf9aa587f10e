/*
 * Turns the remote catalog's listing into the scanner's result, moving the items across and
 * translating each skip reason. scan() lets a CloudError out, while list() wraps it and turns that
 * error into text.
 */
#include "planning/DriveListing.h"

#include "cloud/CloudError.h"
#include "cloud/RemoteCatalog.h"

namespace {

Scanner::Skip skipOf(RemoteCatalog::Skip reason)
{
    switch (reason) {
    case RemoteCatalog::Skip::hidden: return Scanner::Skip::hidden;
    case RemoteCatalog::Skip::folder: return Scanner::Skip::folder;
    case RemoteCatalog::Skip::locked: return Scanner::Skip::locked;
    }
    // Reached by a value outside the three named reasons, which then counts as locked.
    return Scanner::Skip::locked;
}

} // namespace

namespace DriveListing {

Scanner::Result scan(const RemoteAccount& account, const QString& folder)
{
    RemoteCatalog::Listing listing = RemoteCatalog::scan(account, folder);
    Scanner::Result result;
    result.items = std::move(listing.items);
    result.skipped.reserve(listing.skipped.size());
    for (const auto& [path, reason] : listing.skipped)
        result.skipped.push_back({path, skipOf(reason)});
    return result;
}

std::optional<Scanner::Result> list(const RemoteAccount& account, const QString& folder, QString& failure)
{
    // An exception of another type passes through, and `failure` is left untouched on success.
    try {
        return scan(account, folder);
    } catch (const CloudError& error) {
        failure = error.description;
        return std::nullopt;
    }
}

} // namespace DriveListing
