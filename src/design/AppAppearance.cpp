#include "design/AppAppearance.h"

#include "design/VKLabel.h"
#include "design/VKType.h"
#include "core/Defaults.h"
#include "core/L.h"

#include <QLabel>
#include <QTextBoundaryFinder>

namespace AppAppearance {

QString rawValue(Choice choice)
{
    switch (choice) {
    case Choice::light:
        return QStringLiteral("light");
    case Choice::system:
        return QStringLiteral("system");
    case Choice::dark:
        break;
    }
    return QStringLiteral("dark");
}

QString words(Choice choice)
{
    switch (choice) {
    case Choice::light:
        return L::t(QStringLiteral("Light"), QStringLiteral("فاتح"));
    case Choice::system:
        return L::t(QStringLiteral("Match my Mac"), QStringLiteral("مثل الماك"));
    case Choice::dark:
        break;
    }
    return L::t(QStringLiteral("Dark"), QStringLiteral("داكن"));
}

Choice chosen(const QStringList& arguments)
{
    if (arguments.contains(QStringLiteral("--light")))
        return Choice::light;
    if (arguments.contains(QStringLiteral("--dark")))
        return Choice::dark;
    const QString stored = Defaults::standard().string(key).value_or(QString());
    if (stored == QLatin1String("light"))
        return Choice::light;
    if (stored == QLatin1String("system"))
        return Choice::system;
    return Choice::dark;
}

void setChosen(Choice choice) { Defaults::standard().setString(key, rawValue(choice)); }

void apply(const QStringList& arguments)
{
    switch (chosen(arguments)) {
    case Choice::dark:
        VK::apply(VK::Look::dark);
        break;
    case Choice::light:
        VK::apply(VK::Look::light);
        break;
    case Choice::system:
        VK::apply(VK::Look::system);
        break;
    }
}

} // namespace AppAppearance

namespace Brand {

void registerFonts() { VKType::registerFonts(); }

QFont display(const QString& text, qreal size) { return VKType::display(text, size); }

QFont numberFont(qreal size, QFont::Weight weight) { return VKType::number(size, weight); }

QLabel* displayLabel(const QString& text, qreal size, const VKColor& color)
{
    auto* label = new VKText(text, display(text, size), color);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

void wrapsAll(QLabel* label, bool anywhere)
{
    if (!label)
        return;
    label->setWordWrap(true);
    label->setMaximumHeight(QWIDGETSIZE_MAX);
    if (!anywhere)
        return;
    // QLabel breaks only between words: a zero-width space after every grapheme
    // lets a long name break inside its words instead of being cut off.
    const QString text = label->text().remove(QChar(0x200B));
    QString spaced;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int start = 0;
    while (finder.toNextBoundary() != -1) {
        spaced += text.mid(start, finder.position() - start);
        spaced += QChar(0x200B);
        start = finder.position();
    }
    label->setText(spaced);
}

} // namespace Brand
