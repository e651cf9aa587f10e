/*
 * Turns the data for a remote put-back into JSON and back. fromJson accepts only the shape toJson
 * writes and gives up at the first mismatch, so a caller gets a complete value or none. Both
 * directions keep the position of each step.
 */
#include "moves/RemoteSteps.h"

namespace {

// Throws when the value is not a string, so fromJson checks the type before each call.
QString text(const nlohmann::json& value) { return QString::fromStdString(value.get<std::string>()); }

} // namespace

nlohmann::json RemoteSteps::toJson() const
{
    // Made an array explicitly because a default JSON value is null, and fromJson would refuse
    // null for an empty list.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& step : steps) {
        if (!step) {
            // The null holds the place: in {A, none, B}, B stays at index 2.
            list.push_back(nullptr);
            continue;
        }
        list.push_back({{"id", step->id.toStdString()},
                        {"fromParent", step->fromParent.toStdString()},
                        {"toParent", step->toParent.toStdString()},
                        {"oldName", step->oldName.toStdString()}});
    }
    nlohmann::json folders = nlohmann::json::array();
    for (const QString& id : folderIDs)
        folders.push_back(id.toStdString());
    return {{"account", account.toStdString()}, {"steps", list}, {"folderIDs", folders}};
}

std::optional<RemoteSteps> RemoteSteps::fromJson(const nlohmann::json& json)
{
    if (!json.is_object() || !json.contains("account") || !json["account"].is_string() || !json.contains("steps")
        || !json["steps"].is_array() || !json.contains("folderIDs") || !json["folderIDs"].is_array())
        return std::nullopt;
    RemoteSteps result;
    result.account = text(json["account"]);
    for (const auto& item : json["steps"]) {
        if (item.is_null()) {
            result.steps.push_back(std::nullopt);
            continue;
        }
        if (!item.is_object())
            return std::nullopt;
        Step step;
        for (auto [key, field] : {std::pair{"id", &step.id}, {"fromParent", &step.fromParent}, {"toParent", &step.toParent}, {"oldName", &step.oldName}}) {
            // One bad field rejects the whole value, not just this step.
            if (!item.contains(key) || !item[key].is_string())
                return std::nullopt;
            *field = text(item[key]);
        }
        result.steps.push_back(step);
    }
    for (const auto& id : json["folderIDs"]) {
        if (!id.is_string())
            return std::nullopt;
        result.folderIDs.append(text(id));
    }
    return result;
}
