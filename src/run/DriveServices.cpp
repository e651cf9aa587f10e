/*
 * Tells a linked drive's paths from the rest by one test, RemoteAccounts::isRemote, so the catalog
 * is asked only about paths that pass it.
 */
#include "run/DriveServices.h"

#include "cloud/RemoteAccounts.h"
#include "cloud/RemoteCatalog.h"

namespace DriveServices {

std::optional<QImage> preview(const QString& path, int maxPixels)
{
    if (!RemoteAccounts::isRemote(path))
        return std::nullopt;
    return RemoteCatalog::preview(path, maxPixels);
}

Thumbnails::RemoteSource pictures()
{
    return {[](const QString& path) { return RemoteAccounts::isRemote(path); }, &preview};
}

} // namespace DriveServices
