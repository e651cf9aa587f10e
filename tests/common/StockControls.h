#pragma once

// Header only: for the suites whose programs have widgets.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStringList>
#include <QStyle>
#include <QTextEdit>
#include <QWidget>

// Finds the stock Qt controls of a window that still wear the desktop's light
// look while the window is meant to be dark.
namespace StockControls {

inline bool isStock(const QWidget* w)
{
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QHeaderView*>(w)
        || qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QMenu*>(w)
        || (qobject_cast<const QAbstractButton*>(w) && QByteArray(w->metaObject()->className()).startsWith("Q"));
}

inline QString nameOf(const QWidget* w)
{
    return QString::fromLatin1(w->metaObject()->className()) + (w->objectName().isEmpty() ? QString() : " \"" + w->objectName() + "\"");
}

// The mean lightness (0 to 1) of what the widget paints, its transparent pixels left out.
inline double meanLightness(QWidget* w)
{
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    double sum = 0, weight = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            sum += c.lightnessF() * c.alphaF();
            weight += c.alphaF();
        }
    return weight > 0 ? sum / weight : 0;
}

// Every stock control of `window` (and the window) whose palette or picture
// is light: a window, base or button colour, or a selection, lighter than
// the dark look allows, text that would not read on it, a style that is not
// the program's own, or a picture that is mostly light.
inline QStringList lightInTheDark(QWidget* window)
{
    QStringList found;
    QList<QWidget*> all = window->findChildren<QWidget*>();
    all.prepend(window);
    for (QWidget* w : all) {
        if (!isStock(w) || !w->isVisibleTo(window) || w->width() <= 1 || w->height() <= 1)
            continue;
        const QPalette& p = w->palette();
        QStringList why;
        // A widget with a style sheet draws through a sheet style over the application's.
        if (w->style()->objectName() != QLatin1String("kit") && QApplication::style()->objectName() != QLatin1String("kit"))
            why << "style " + w->style()->objectName();
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Highlight})
            if (p.color(QPalette::Active, role).lightnessF() > 0.4)
                why << QString("role %1 is %2").arg(int(role)).arg(p.color(QPalette::Active, role).name());
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            if (p.color(QPalette::Active, role).lightnessF() < 0.6)
                why << QString("text role %1 is %2").arg(int(role)).arg(p.color(QPalette::Active, role).name());
        if (const double light = meanLightness(w); light > 0.5)
            why << QString("drawn at lightness %1").arg(light, 0, 'f', 2);
        if (!why.isEmpty())
            found << nameOf(w) + ": " + why.join(", ");
    }
    return found;
}

} // namespace StockControls
