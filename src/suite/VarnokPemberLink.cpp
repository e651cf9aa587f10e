#include "suite/VarnokPemberLink.h"

#include <QUrlQuery>

namespace VarnokPemberLink {

bool isQuiet(const QUrl& link)
{
    if (!link.isValid() || !link.hasQuery())
        return false;
    const QUrlQuery query(link);
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
        if (name == QLatin1String("quiet") && value == QLatin1String("1"))
            return true;
    return false;
}

} // namespace VarnokPemberLink
