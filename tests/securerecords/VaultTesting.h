#pragma once

#include "common/LoopbackHttpServer.h"
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QStringList>
#include <optional>

// Helpers of the secure-records client's tests.
namespace VaultTesting {

// Runs blocking client work on a thread of its own while a loopback service
// made on this thread answers it.
template <typename Work>
auto offThread(Work work)
{
    std::optional<decltype(work())> result;
    LoopbackHttpServer::whileServing([&] { result.emplace(work()); });
    return std::move(*result);
}

// What is in the private scratch folder.
inline QStringList scratchFiles()
{
    return QDir(*PrivateFolder::scratch()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace VaultTesting
