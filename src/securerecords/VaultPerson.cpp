/*
 * Builds a person from the service's JSON, all or nothing: the id, the e-mail address and both
 * keys must be present and well formed before a VaultPerson is made.
 */
#include "securerecords/VaultPerson.h"

#include "securerecords/SafetyWords.h"
#include "securerecords/StrictBase64.h"

using json = nlohmann::json;

namespace {

// The object must be a JSON object or null, since find gives end for other types; an empty text is
// accepted.
std::optional<QString> personText(const json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// A raw 32-byte public key given as strict Base64.
std::optional<QByteArray> personKey(const json& keys, const char* key)
{
    const auto text = personText(keys, key);
    const auto bytes = text ? StrictBase64::decode(*text) : std::nullopt;
    // The length is checked after decoding: 32 bytes are 44 Base64 characters with padding, so the
    // text's own length is never compared.
    if (!bytes || bytes->size() != 32)
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<VaultPerson> VaultPerson::fromJson(const json* object)
{
    if (!object || !object->is_object())
        return std::nullopt;
    const auto id = personText(*object, "id");
    const auto email = personText(*object, "email");
    const auto keys = object->find("publicKeys");
    if (!id || !email || keys == object->end() || !keys->is_object())
        return std::nullopt;
    const auto agree = personKey(*keys, "agree");
    const auto sign = personKey(*keys, "sign");
    if (!agree || !sign)
        return std::nullopt;
    return VaultPerson{*id, *email, *agree, *sign};
}

QStringList VaultPerson::safetyWords() const
{
    return SafetyWords::words(agree, sign);
}
