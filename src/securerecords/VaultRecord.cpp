/*
 * Turns a record's plain content into its stored JSON and back, and holds the table of kinds with
 * their stored words, display texts and symbols. Writing runs through toJson, where small helpers
 * build the nested objects and an optional part without a value is left out. Reading runs through
 * fromJson, whose readers take a pointer that may be null and give nothing for a wrong form, so
 * one bad part fails the whole record. The two directions share no list of keys: a key changed in
 * one has to change in the other.
 */
#include "securerecords/VaultRecord.h"

#include "core/StoredJson.h"
#include "securerecords/StrictBase64.h"

#include <cmath>
#include <limits>

using json = nlohmann::json;

namespace {

struct KindRow {
    VaultRecord::Kind kind;
    // The word stored in the JSON. Changing it makes records already written with it unreadable,
    // because kindFromRaw then finds no row for them.
    const char* raw;
    const char* name;
    const char* plural; // null: the name and "s"
    const char* symbol;
};

// The rows stand in the order of the enum Kind, because rowOf uses the enum's number as the index:
// Kind::card is 1 and has to be the second row. A new kind needs its row at the matching place, or
// the kinds after it take each other's names.
const KindRow kindRows[] = {
    {VaultRecord::Kind::login, "login", "Password", nullptr, "key.fill"},
    {VaultRecord::Kind::card, "card", "Bank card", nullptr, "creditcard.fill"},
    {VaultRecord::Kind::bank, "bank", "Bank account", nullptr, "building.columns.fill"},
    {VaultRecord::Kind::code, "code", "PIN or code", "PINs and codes", "circle.grid.3x3.fill"},
    {VaultRecord::Kind::secret, "secret", "API key", nullptr, "key.horizontal.fill"},
    {VaultRecord::Kind::identity, "identity", "ID document", "ID documents", "person.text.rectangle.fill"},
    {VaultRecord::Kind::wifi, "wifi", "Wi-Fi network", "Wi-Fi", "wifi"},
    {VaultRecord::Kind::ssh, "ssh", "SSH key", nullptr, "terminal.fill"},
    {VaultRecord::Kind::crypto, "crypto", "Crypto wallet", "Crypto wallets", "bitcoinsign.circle.fill"},
    {VaultRecord::Kind::licence, "licence", "Software licence", "Software licences", "checkmark.seal.fill"},
    {VaultRecord::Kind::recovery, "recovery", "Recovery codes", "Recovery codes", "lifepreserver.fill"},
    {VaultRecord::Kind::note, "note", "Secure note", nullptr, "note.text"},
    {VaultRecord::Kind::file, "file", "File", "Files", "doc.fill"},
    {VaultRecord::Kind::appData, "appData", "App data", "App data", "app.badge"},
};

// The index is not checked, so the kind has to be one of the enum's named values.
const KindRow& rowOf(VaultRecord::Kind kind)
{
    return kindRows[int(kind)];
}

VaultRecord::Field starter(const char* label, bool secret = false, const char* value = "")
{
    return {QString::fromUtf8(label), QString::fromUtf8(value), secret};
}

// ---- writing

json text(const QString& value)
{
    // toStdString gives UTF-8, the encoding the JSON library expects in its strings.
    return value.toStdString();
}

// A time is stored as a bare number of seconds, not as a date text; readTime takes the same number
// back.
json timeValue(const VaultTime& time)
{
    return time.seconds;
}

json fieldJson(const VaultRecord::Field& field)
{
    // A brace list made only of pairs that start with a string becomes a JSON object, not an
    // array. The writers below rely on the same rule.
    return {{"label", text(field.label)}, {"value", text(field.value)}, {"secret", field.secret}};
}

json trashJson(const VaultRecord::TrashInfo& trash)
{
    json out = {{"originalName", text(trash.originalName)},
                {"trashedAt", timeValue(trash.trashedAt)},
                {"isFolder", trash.isFolder},
                {"sha256", text(trash.sha256)}};
    // With no original folder the key is left out altogether, which readTrash takes as none.
    if (trash.originalFolder)
        out["originalFolder"] = text(*trash.originalFolder);
    return out;
}

// The body may hold any bytes, while a JSON string has to be UTF-8, so it travels as Base64.
// readSync undoes this with the matching strict decoder.
json syncJson(const VaultRecord::SyncPayload& sync)
{
    return {{"doc", text(sync.doc)},
            {"device", text(sync.device)},
            {"stamp", timeValue(sync.stamp)},
            {"deleted", sync.deleted},
            {"body", text(StrictBase64::encode(sync.body))}};
}

// ---- reading: every reader gives nothing for a value of the wrong form

const json* member(const json& object, const char* key)
{
    // Missing and null are made the same here. For a required part both therefore fail, and for an
    // optional part both mean that it is absent.
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::optional<QString> readText(const json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

// Only true and false count: 0, 1 or "true" give nothing.
std::optional<bool> readFlag(const json* value)
{
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

// Whole numbers and fractions are both taken, so 5 and 5.0 read as the same time.
std::optional<VaultTime> readTime(const json* value)
{
    // A number too large for a double reads as infinity, which JSON cannot
    // write back: such a time is damage.
    if (!value || !value->is_number() || !std::isfinite(value->get<double>()))
        return std::nullopt;
    return VaultTime{value->get<double>()};
}

// Only numbers written as integers pass: 12 is read, while 12.0 is stored by the parser as
// floating and refused.
std::optional<qint64> readSize(const json* value)
{
    if (!value || !value->is_number_integer())
        return std::nullopt;
    // 9223372036854775808 is one past the largest qint64 and would turn negative in the conversion
    // below, so it is refused instead of being held at the end of the range.
    if (value->is_number_unsigned() && value->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return value->get<qint64>();
}

// An optional part: absent when missing or null, a failure when present in another form.
template <typename T, typename Read>
bool readOptional(const json& object, const char* key, std::optional<T>& into, Read read)
{
    const json* value = member(object, key);
    if (!value)
        return true;
    // The reader is only called with a value that is there, so nothing from it can only mean a
    // wrong form. In that case the target is left untouched and the caller gives up the record.
    auto parsed = read(value);
    if (!parsed)
        return false;
    into = std::move(*parsed);
    return true;
}

std::optional<VaultRecord::Field> readField(const json* value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const auto label = readText(member(*value, "label"));
    const auto fieldValue = readText(member(*value, "value"));
    const auto secret = readFlag(member(*value, "secret"));
    if (!label || !fieldValue || !secret)
        return std::nullopt;
    return VaultRecord::Field{*label, *fieldValue, *secret};
}

// An empty array is a valid, empty list. One bad item fails the whole list, since leaving it out
// would lose a field silently when the record is next saved.
std::optional<QList<VaultRecord::Field>> readFields(const json* value)
{
    if (!value || !value->is_array())
        return std::nullopt;
    QList<VaultRecord::Field> fields;
    for (const json& item : *value) {
        const auto field = readField(&item);
        if (!field)
            return std::nullopt;
        fields.append(*field);
    }
    return fields;
}

std::optional<VaultRecord::FileInfo> readFileInfo(const json* value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const auto name = readText(member(*value, "name"));
    const auto size = readSize(member(*value, "size"));
    if (!name || !size)
        return std::nullopt;
    return VaultRecord::FileInfo{*name, *size};
}

// The entries keep the order of the array; they are not sorted by their time.
std::optional<QList<VaultRecord::Past>> readHistory(const json* value)
{
    if (!value || !value->is_array())
        return std::nullopt;
    QList<VaultRecord::Past> history;
    for (const json& item : *value) {
        if (!item.is_object())
            return std::nullopt;
        const auto pastValue = readText(member(item, "value"));
        const auto changed = readTime(member(item, "changed"));
        if (!pastValue || !changed)
            return std::nullopt;
        history.append({*pastValue, *changed});
    }
    return history;
}

std::optional<VaultRecord::TrashInfo> readTrash(const json* value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    VaultRecord::TrashInfo trash;
    const auto name = readText(member(*value, "originalName"));
    const auto at = readTime(member(*value, "trashedAt"));
    const auto isFolder = readFlag(member(*value, "isFolder"));
    const auto sha = readText(member(*value, "sha256"));
    // The optional folder is read straight into the result, last in the chain, so it is only tried
    // once the four required parts have been read.
    if (!name || !at || !isFolder || !sha || !readOptional(*value, "originalFolder", trash.originalFolder, readText))
        return std::nullopt;
    trash.originalName = *name;
    trash.trashedAt = *at;
    trash.isFolder = *isFolder;
    trash.sha256 = *sha;
    return trash;
}

// The time is required although VaultSavedFrom has a default for it: that default is the present
// moment and would pass for the time of saving.
std::optional<VaultSavedFrom> readSavedFrom(const json* value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const auto app = readText(member(*value, "app"));
    const auto site = readText(member(*value, "site"));
    const auto at = readTime(member(*value, "at"));
    if (!app || !site || !at)
        return std::nullopt;
    return VaultSavedFrom{*app, *site, *at};
}

std::optional<VaultRecord::StatementUse> readStatements(const json* value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const auto bank = readText(member(*value, "bank"));
    if (!bank)
        return std::nullopt;
    return VaultRecord::StatementUse{*bank};
}

// An erased document also needs its body key, though the text may be empty if the strict decoder
// accepts that.
std::optional<VaultRecord::SyncPayload> readSync(const json* value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const auto doc = readText(member(*value, "doc"));
    const auto device = readText(member(*value, "device"));
    const auto stamp = readTime(member(*value, "stamp"));
    const auto deleted = readFlag(member(*value, "deleted"));
    const auto bodyText = readText(member(*value, "body"));
    // The decoder runs only when there is a text, and a text it refuses fails the payload like a
    // missing one.
    const auto body = bodyText ? StrictBase64::decode(*bodyText) : std::nullopt;
    if (!doc || !device || !stamp || !deleted || !body)
        return std::nullopt;
    return VaultRecord::SyncPayload{*doc, *device, *stamp, *deleted, *body};
}

// An unknown word gives nothing, so through readOptional a place such as "garden" fails the record
// instead of being dropped.
std::optional<VaultRecord::Place> readPlace(const json* value)
{
    const auto raw = readText(value);
    return raw ? VaultRecord::placeFromRaw(*raw) : std::nullopt;
}

} // namespace

// Only these five parts are set; the optional ones stay absent and are thus not written by toJson.
VaultRecord VaultRecord::make(Kind kind, const QString& title, const std::optional<QList<Field>>& fields,
                              const QString& notes, const std::optional<FileInfo>& file)
{
    VaultRecord record;
    record.kind = kind;
    record.title = title;
    // No list and an empty list differ: std::nullopt for a login gives Website, Username and
    // Password, while an empty list gives a record without fields.
    record.fields = fields ? *fields : starterFields(kind);
    record.notes = notes;
    record.file = file;
    return record;
}

// Labels are compared exactly, case included: "pin" doesn't find "PIN". Nothing keeps labels
// unique, and later fields with the same label are not reached.
std::optional<QString> VaultRecord::value(const QString& label) const
{
    for (const Field& field : fields) {
        if (field.label == label)
            return field.value;
    }
    return std::nullopt;
}

// The kind, title, fields and notes are written even when empty, because fromJson requires them.
// The other parts are written only when they hold a value, so absent stays absent after a round
// trip.
QByteArray VaultRecord::toJson() const
{
    json out = json::object();
    out["kind"] = text(rawValue(kind));
    out["title"] = text(title);
    // Set to an array before the loop, so a record without fields writes [] and not null, which
    // readFields would refuse.
    out["fields"] = json::array();
    for (const Field& field : fields)
        out["fields"].push_back(fieldJson(field));
    out["notes"] = text(notes);
    if (file)
        out["file"] = {{"name", text(file->name)}, {"size", file->size}};
    // The test is for presence, not for content: an empty history is written as [] and reads back
    // as an empty list.
    if (history) {
        json list = json::array();
        for (const Past& past : *history)
            list.push_back({{"value", text(past.value)}, {"changed", timeValue(past.changed)}});
        out["history"] = std::move(list);
    }
    if (place)
        out["place"] = text(rawValue(*place));
    if (templateName)
        out["template"] = text(*templateName);
    if (project)
        out["project"] = text(*project);
    // A flag has three states: absent, false and true. A stored false is written too, so it
    // doesn't turn into absent.
    if (favourite)
        out["favourite"] = *favourite;
    if (family)
        out["family"] = *family;
    if (travelSafe)
        out["travelSafe"] = *travelSafe;
    if (trash)
        out["trash"] = trashJson(*trash);
    if (savedFrom)
        out["savedFrom"] = {{"app", text(savedFrom->app)}, {"site", text(savedFrom->site)}, {"at", timeValue(savedFrom->at)}};
    if (statements)
        out["statements"] = {{"bank", text(statements->bank)}};
    if (sync)
        out["sync"] = syncJson(*sync);
    // An indent of -1 puts everything on one line, and characters outside ASCII are kept as UTF-8.
    // With the replace handler, bytes that are not valid UTF-8 become a replacement character; the
    // default handler would throw.
    return QByteArray::fromStdString(out.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Works in two steps: the four required parts are read and checked together, then the optional
// ones are read into the new record. Keys not named here are ignored and don't reach the record,
// so a new part needs its line both here and in toJson.
std::optional<VaultRecord> VaultRecord::fromJson(const QByteArray& bytes)
{
    const auto parsed = StoredJson::parse(bytes);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const json& object = *parsed;
    const auto kindText = readText(member(object, "kind"));
    // A kind word without a row in the table makes the record unreadable; there is no fallback to
    // Kind::note.
    const auto kind = kindText ? kindFromRaw(*kindText) : std::nullopt;
    const auto title = readText(member(object, "title"));
    const auto fields = readFields(member(object, "fields"));
    const auto notes = readText(member(object, "notes"));
    if (!kind || !title || !fields || !notes)
        return std::nullopt;

    VaultRecord record;
    record.kind = *kind;
    record.title = *title;
    record.fields = *fields;
    record.notes = *notes;
    // The chain stops at the first part of a wrong form. The record is half filled by then, but it
    // is local and is dropped below.
    const bool read = readOptional(object, "file", record.file, readFileInfo)
        && readOptional(object, "history", record.history, readHistory)
        && readOptional(object, "place", record.place, readPlace)
        && readOptional(object, "template", record.templateName, readText)
        && readOptional(object, "project", record.project, readText)
        && readOptional(object, "favourite", record.favourite, readFlag)
        && readOptional(object, "family", record.family, readFlag)
        && readOptional(object, "travelSafe", record.travelSafe, readFlag)
        && readOptional(object, "trash", record.trash, readTrash)
        && readOptional(object, "savedFrom", record.savedFrom, readSavedFrom)
        && readOptional(object, "statements", record.statements, readStatements)
        && readOptional(object, "sync", record.sync, readSync);
    if (!read)
        return std::nullopt;
    return record;
}

QString VaultRecord::rawValue(Kind kind)
{
    return QString::fromLatin1(rowOf(kind).raw);
}

// The comparison is exact, so "Login" gives nothing while "login" gives Kind::login.
std::optional<VaultRecord::Kind> VaultRecord::kindFromRaw(const QString& raw)
{
    for (const KindRow& row : kindRows) {
        if (raw == QLatin1StringView(row.raw))
            return row.kind;
    }
    return std::nullopt;
}

// The order is that of the table, which is also that of the enum.
QList<VaultRecord::Kind> VaultRecord::allKinds()
{
    QList<Kind> kinds;
    for (const KindRow& row : kindRows)
        kinds.append(row.kind);
    return kinds;
}

QList<VaultRecord::Kind> VaultRecord::visibleKinds()
{
    QList<Kind> kinds = allKinds();
    kinds.removeAll(Kind::appData);
    return kinds;
}

QString VaultRecord::name(Kind kind)
{
    return QString::fromUtf8(rowOf(kind).name);
}

// Kind::login has no plural of its own and gives "Passwords"; Kind::code has one, as adding an "s"
// would give "PIN or codes".
QString VaultRecord::plural(Kind kind)
{
    const KindRow& row = rowOf(kind);
    return row.plural ? QString::fromUtf8(row.plural) : QString::fromUtf8(row.name) + QLatin1Char('s');
}

QString VaultRecord::symbol(Kind kind)
{
    return QString::fromLatin1(rowOf(kind).symbol);
}

// The labels become part of the stored record and are what value() looks for, so a changed label
// applies to new records only and older ones keep the former text.
QList<VaultRecord::Field> VaultRecord::starterFields(Kind kind)
{
    switch (kind) {
    case Kind::login:
        return {starter("Website"), starter("Username"), starter("Password", true)};
    case Kind::card:
        return {starter("Name on card"), starter("Card number", true), starter("Expires"), starter("Security code", true),
                starter("PIN", true)};
    case Kind::bank:
        return {starter("Bank"),         starter("Account name"),           starter("Account number", true),
                starter("Zuro code or routing"), starter("IBAN", true), starter("Online banking PIN", true)};
    case Kind::code:
        return {starter("For"), starter("Code", true)};
    case Kind::secret:
        return {starter("Service"), starter("Name"), starter("Value", true), starter("Environment")};
    case Kind::identity:
        // "Passport" is a prefilled value, not a label, and is stored like typed text unless it is
        // changed.
        return {starter("Type", false, "Passport"), starter("Full name"), starter("Number", true), starter("Issued by"),
                starter("Expires")};
    case Kind::wifi:
        return {starter("Network name"), starter("Password", true), starter("Security", false, "WPA2/WPA3")};
    case Kind::ssh:
        return {starter("Host"), starter("Public key"), starter("Private key", true), starter("Passphrase", true)};
    case Kind::crypto:
        return {starter("Wallet"), starter("Address"), starter("Recovery phrase", true), starter("PIN", true)};
    case Kind::licence:
        return {starter("App"), starter("Licensed to"), starter("Licence key", true), starter("Bought from")};
    case Kind::recovery:
        return {starter("For"), starter("Codes", true)};
    case Kind::note:
    case Kind::file:
    case Kind::appData:
        return {};
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler that
    // checks switches can point out a new kind without a case.
    return {};
}

// Whatever is not home is written as "office", so a third place would need its own branch here, in
// placeFromRaw and in the two functions below.
QString VaultRecord::rawValue(Place place)
{
    return place == Place::home ? QStringLiteral("home") : QStringLiteral("office");
}

std::optional<VaultRecord::Place> VaultRecord::placeFromRaw(const QString& raw)
{
    if (raw == QLatin1StringView("home"))
        return Place::home;
    if (raw == QLatin1StringView("office"))
        return Place::office;
    return std::nullopt;
}

QString VaultRecord::name(Place place)
{
    return place == Place::home ? QStringLiteral("Home") : QStringLiteral("Office");
}

QString VaultRecord::symbol(Place place)
{
    return place == Place::home ? QStringLiteral("house.fill") : QStringLiteral("building.2.fill");
}
