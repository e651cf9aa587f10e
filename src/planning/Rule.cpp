/*
 * Tests file names against one rule and turns the rule into its stored JSON and back. Both sides
 * of a comparison get Western digits first, then the pattern's own characters decide between a
 * wildcard test and a search inside the name.
 */
#include "planning/Rule.h"

#include "core/Digits.h"
#include "platform/Unicode.h"
#include "platform/Wildcard.h"

bool Rule::matches(const QString& name) const
{
    const QString p = Digits::western(pattern.trimmed());
    // A blank pattern must stop here: a string contains the empty one, so the last test would
    // accept every name.
    if (p.isEmpty())
        return false;
    const QString n = Digits::western(name);
    if (p.contains(QLatin1Char('*')) || p.contains(QLatin1Char('?')))
        return Wildcard::matches(p.toLower(), n.toLower());
    return Unicode::fold(n).contains(Unicode::fold(p));
}

QString Rule::summary() const
{
    return QLatin1Char('"') + pattern + QLatin1Char('"') + QStringLiteral(" \u2192 ") + folder;
}

nlohmann::ordered_json Rule::toJson() const
{
    nlohmann::ordered_json json;
    json["id"] = id.toString(QUuid::WithoutBraces).toUpper().toStdString();
    json["pattern"] = pattern.toStdString();
    json["folder"] = folder.toStdString();
    json["isEnabled"] = isEnabled;
    return json;
}

std::optional<Rule> Rule::fromJson(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto id = json.find("id");
    const auto pattern = json.find("pattern");
    const auto folder = json.find("folder");
    const auto enabled = json.find("isEnabled");
    if (id == json.end() || pattern == json.end() || folder == json.end() || enabled == json.end())
        return std::nullopt;
    if (!id->is_string() || !pattern->is_string() || !folder->is_string() || !enabled->is_boolean())
        return std::nullopt;
    const QString idText = QString::fromStdString(id->get<std::string>());
    const QUuid uuid(idText);
    // QUuid also parses text in braces, which has 38 characters, so the length test admits only
    // the 36-character form that toJson writes. Text it cannot parse gives a null id.
    if (idText.size() != 36 || uuid.isNull())
        return std::nullopt;
    Rule rule;
    rule.id = uuid;
    rule.pattern = QString::fromStdString(pattern->get<std::string>());
    rule.folder = QString::fromStdString(folder->get<std::string>());
    rule.isEnabled = enabled->get<bool>();
    return rule;
}
