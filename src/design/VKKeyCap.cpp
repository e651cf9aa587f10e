/*
 * Shows a shortcut in a pill and gives its spoken form as the accessible name and tooltip. keys()
 * builds the text from a key and its modifiers, and spoken() turns such text, or a run of key
 * symbols, into words. Both are static and keep no state; the lookup table in nameOf() is built
 * once, on first use.
 */
#include "design/VKKeyCap.h"

#include "design/VKType.h"
#include "core/L.h"

#include <QHash>

namespace {

// A key's spoken name, for key symbols and the platform's own key names alike.
std::optional<QString> nameOf(const QString& token)
{
    static const QHash<QString, const char*> names = {
        {QStringLiteral("\u2303"), "Control"}, {QStringLiteral("\u2318"), "Control"},
        {QStringLiteral("Ctrl"), "Control"}, {QStringLiteral("\u2325"), "Alt"},
        {QStringLiteral("Alt"), "Alt"}, {QStringLiteral("\u21E7"), "Shift"},
        {QStringLiteral("Shift"), "Shift"}, {QStringLiteral("Meta"), "Super"},
        {QStringLiteral("\u23CE"), "Return"}, {QStringLiteral("\u21A9"), "Return"},
        {QStringLiteral("Return"), "Return"}, {QStringLiteral("Enter"), "Return"},
        {QStringLiteral("\u232B"), "Delete"}, {QStringLiteral("Backspace"), "Delete"},
        {QStringLiteral("\u238B"), "Escape"}, {QStringLiteral("Esc"), "Escape"},
        {QStringLiteral("\u2423"), "Space"}, {QStringLiteral("Space"), "Space"},
        {QStringLiteral("\u21E5"), "Tab"}, {QStringLiteral("Tab"), "Tab"},
    };
    const auto found = names.constFind(token);
    if (found == names.constEnd())
        return std::nullopt;
    return QString::fromLatin1(*found);
}

} // namespace

VKKeyCap::VKKeyCap(const QString& keys, QWidget* parent)
    : VKPill(keys, VKType::system(11, QFont::Medium), 6, 5, parent)
{
    setAccessibleName(spoken(keys));
    setToolTip(spoken(keys));
    paint();
}

void VKKeyCap::paint()
{
    VK::Drawing drawing(this);
    setLook(VK::fill().resolved(), VK::line2().resolved(), VK::text2().resolved());
}

QString VKKeyCap::spoken(const QString& keys)
{
    QStringList parts;
    QString remainder;
    // "Ctrl+Shift+K" splits on its pluses; a lone "+" is itself the key.
    QStringList words = keys.size() > 1 && keys.contains(u'+') ? keys.split(u'+', Qt::SkipEmptyParts) : QStringList {keys};
    // Splitting drops empty parts, and with them a plus that is itself the key. "Ctrl++" leaves
    // only "Ctrl", so "+" is added back and the result is "Control-+".
    if (keys.size() > 1 && keys.endsWith(QStringLiteral("++")))
        words << QStringLiteral("+");
    for (const QString& word : words) {
        if (const auto name = nameOf(word)) {
            parts << *name;
            continue;
        }
        for (const QChar c : word) {
            if (const auto name = nameOf(QString(c)))
                parts << *name;
            else
                remainder += c;
        }
    }
    // Characters without a name are gathered across all words and come last as one part, in
    // capitals: "Ctrl+k" gives "Control-K", and "Ctrl+F5" gives "Control-F5".
    if (!remainder.isEmpty())
        parts << (remainder == QStringLiteral(" ") ? QStringLiteral("Space") : remainder.toUpper());
    return parts.join(u'-');
}

QString VKKeyCap::keys(const QString& key, Qt::KeyboardModifiers modifiers)
{
    QStringList parts;
    // The order is fixed here, whatever order the caller combined the flags in: "k" with Shift and
    // Control gives "Ctrl+Shift+K". These names must stay in nameOf()'s table, or spoken() would
    // read them as loose letters.
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("Ctrl");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("Alt");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("Shift");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("Meta");
    // A space would be invisible on the cap, so it is spelled out; an empty key leaves just the
    // modifiers.
    if (key == QStringLiteral(" "))
        parts << QStringLiteral("Space");
    else if (!key.isEmpty())
        parts << key.toUpper();
    return parts.join(u'+');
}
