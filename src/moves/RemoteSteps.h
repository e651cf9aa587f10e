#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

// What the cloud mover needs to put a batch back on the provider's side. The
// journal only carries it; its meaning belongs to the cloud mover.
struct RemoteSteps {
    struct Step {
        QString id;
        QString fromParent;
        QString toParent;
        QString oldName;
    };

    QString account;
    std::vector<std::optional<Step>> steps; // none where a move made no remote step
    QStringList folderIDs;

    nlohmann::json toJson() const;
    // None when a key is missing or has the wrong type.
    static std::optional<RemoteSteps> fromJson(const nlohmann::json& json);

    bool operator==(const RemoteSteps&) const = default;
};

inline bool operator==(const RemoteSteps::Step& a, const RemoteSteps::Step& b)
{
    return a.id == b.id && a.fromParent == b.fromParent && a.toParent == b.toParent && a.oldName == b.oldName;
}
