/*
 * Settles which look the program takes and supplies the brand's fonts, labels and line breaking. A
 * choice is stored as a short string: setChosen() writes rawValue(), chosen() weighs the run's
 * switches against that string, and apply() hands the result to VK::apply(). The Brand functions
 * pass font requests on to VKType, and wrapsAll() relies on breakable() when a label may also
 * break inside a name.
 */
#include "design/AppAppearance.h"

#include "design/VKLabel.h"
#include "design/VKType.h"
#include "core/Defaults.h"
#include "core/L.h"

#include <QLabel>
#include <QTextBoundaryFinder>

namespace AppAppearance {

// These strings are what setChosen() stores and chosen() compares with. A spelling changed here
// alone would make a stored choice read as dark.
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
    // With nothing stored the string is empty, matches neither test below and ends as dark.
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

// No parent is passed here, so the caller has to place the label in a layout or delete it.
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
    // Lifts an earlier height limit, which would cut off the added lines.
    label->setMaximumHeight(QWIDGETSIZE_MAX);
    if (!anywhere)
        return;
    // breakable() first removes the zero-width spaces already in the text, so a second call does
    // not pile them up. Afterwards text() may hold invisible characters and differ from the plain
    // name.
    label->setText(breakable(label->text()));
}

QString breakable(const QString& given)
{
    // QLabel breaks only between words. A zero-width space after the marks
    // that part a file name ("_", "-", ".", "/") lets it break there, and after
    // every grapheme of a run too long for a line, so a long name breaks at its
    // own joints and only a run that cannot fit is cut inside.
    const QString text = QString(given).remove(QChar(0x200B));
    static const QString joints = QStringLiteral("_-./\\");
    constexpr int longRun = 20;
    std::vector<QString> graphemes;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int start = 0;
    // Cutting at grapheme boundaries keeps a letter with its combining marks, or an emoji
    // sequence, in one piece.
    while (finder.toNextBoundary() != -1) {
        graphemes.push_back(text.mid(start, finder.position() - start));
        start = finder.position();
    }
    QString spaced;
    size_t runStart = 0;
    // Runs one step past the last grapheme so that the final run is written too. The size test
    // comes first in `ends`, which keeps graphemes[i] in range on that step.
    for (size_t i = 0; i <= graphemes.size(); ++i) {
        const bool ends = i == graphemes.size() || graphemes[i].at(0).isSpace() || joints.contains(graphemes[i]);
        if (!ends)
            continue;
        // A run of exactly 20 stays whole. One of 21 gets 20 break points, one after each grapheme
        // but its last.
        const bool tooLong = i - runStart > size_t(longRun);
        for (size_t k = runStart; k < i; ++k) {
            spaced += graphemes[k];
            if (tooLong && k + 1 < i)
                spaced += QChar(0x200B);
        }
        if (i < graphemes.size()) {
            spaced += graphemes[i];
            // A space already lets the line break, so only a joint gets a break point: "a_b c"
            // gains one, after "_".
            if (!graphemes[i].at(0).isSpace())
                spaced += QChar(0x200B);
        }
        runStart = i + 1;
    }
    return spaced;
}

} // namespace Brand
