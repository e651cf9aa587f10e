#pragma once

#include "cloud/CloudError.h"
#include "cloud/RemoteAccounts.h"
#include "cloud/TokenClient.h"
#include "common/LinkedDrive.h"
#include "core/Defaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <optional>

// A temporary support folder, settings in memory and a client of `Client`
// linked to a loopback provider server of type `Server`.
template <typename Server, typename Client>
class DriveFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Defaults::replaceStandard(&settings);
        RemoteAccounts::useSupportFolder(support.path());
        account = LinkedDrive::link(server, settings);
        client = std::make_shared<Client>(std::make_shared<TokenClient>(account));
    }
    void TearDown() override { Defaults::replaceStandard(nullptr); }

    // Runs `work` off the window's thread while the server answers; the
    // error it threw, if any.
    static std::optional<CloudError> failureOf(const std::function<void()>& work)
    {
        std::optional<CloudError> failure;
        LoopbackHttpServer::whileServing([&] {
            try {
                work();
            } catch (const CloudError& error) {
                failure = error;
            }
        });
        return failure;
    }
    // The JSON body of a request (null when there is none or it is no JSON).
    static nlohmann::json bodyOf(const LoopbackHttpServer::Request& request)
    {
        if (request.body.isEmpty())
            return nullptr;
        return nlohmann::json::parse(request.body.toStdString(), nullptr, false);
    }

    QTemporaryDir support;
    Defaults settings;
    Server server;
    RemoteAccount account;
    std::shared_ptr<Client> client;
};
