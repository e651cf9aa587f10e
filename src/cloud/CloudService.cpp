/*
 * Supplies the default copy operation, which refuses with a CloudError naming the entry, so that
 * only clients able to copy override it.
 */
#include "cloud/CloudService.h"

#include "cloud/CloudError.h"
#include "core/L.h"

QString CloudService::download(const RemoteEntry& entry, const QString& folder)
{
    Q_UNUSED(folder)
    throw CloudError(L::t(QStringLiteral("This drive can't hand over a copy of ") + entry.name + QStringLiteral("."),
                          QStringLiteral("لا يستطيع هذا القرص تسليم نسخة من ") + entry.name + QStringLiteral(".")));
}
