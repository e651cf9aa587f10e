#include "cloud/CloudClients.h"

#include "cloud/CloudError.h"
#include "cloud/CloudService.h"
#include "cloud/GoogleDrive.h"
#include "cloud/OneDrive.h"
#include "cloud/TokenClient.h"
#include "core/L.h"

namespace {

// Stands in for a provider whose file calls this version does not make yet:
// every call is turned down in words, never a crash or a silent empty drive.
class UnbuiltDrive : public CloudService {
public:
    explicit UnbuiltDrive(std::shared_ptr<TokenClient> tokens)
        : tokens_(std::move(tokens))
    {
    }
    QString rootID() override { return QStringLiteral("root"); }
    std::vector<RemoteEntry> list(const QString&) override { throw refusal(); }
    std::optional<QByteArray> preview(const RemoteEntry&) override { return std::nullopt; }
    RemoteEntry makeFolder(const QString&, const QString&) override { throw refusal(); }
    QString move(const QString&, const QString&, const QString&, const QString&) override { throw refusal(); }
    bool removeIfEmpty(const QString&) override { throw refusal(); }

private:
    static CloudError refusal()
    {
        return CloudError(L::t(QStringLiteral("This drive can't be listed yet."), QStringLiteral("لا يمكن عرض محتوى هذا القرص بعد.")));
    }
    std::shared_ptr<TokenClient> tokens_;
};

} // namespace

namespace CloudClients {

std::shared_ptr<CloudService> make(const RemoteAccount& account, std::shared_ptr<TokenClient> tokens)
{
    if (account.provider.kind() == CloudProvider::google)
        return std::make_shared<GoogleDrive>(std::move(tokens));
    if (account.provider.kind() == CloudProvider::microsoft)
        return std::make_shared<OneDrive>(std::move(tokens));
    return std::make_shared<UnbuiltDrive>(std::move(tokens));
}

} // namespace CloudClients
