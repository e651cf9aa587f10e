#include "demo/Shots.h"

#include "demo/DemoScript.h"
#include "platform/Path.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>

namespace {

Q_LOGGING_CATEGORY(lcShots, "com.varnok.tresk.demo")

} // namespace

Shots::Shots(QWidget* window, std::optional<QString> folder)
    : window_(window)
    , folder_(std::move(folder))
{
}

std::optional<QString> Shots::folderFrom(const QStringList& args)
{
    const auto value = DemoScript::values(args, QStringLiteral("--shots"));
    if (!value)
        return std::nullopt;
    return Path::clean(QFileInfo(value->front()).absoluteFilePath());
}

QImage Shots::picture(QWidget* window)
{
    if (!window)
        return QImage();
    QImage image = window->grab().toImage();
    // A sheet is a window of its own: draw it where it stands over the window.
    QPainter painter(&image);
    for (QDialog* sheet : window->findChildren<QDialog*>()) {
        if (!sheet->isVisible() || sheet->windowModality() != Qt::WindowModal)
            continue;
        QRect place(sheet->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)), sheet->size());
        // Where no window manager placed it, it hangs from the top, centred.
        if (!window->rect().contains(place))
            place.moveTopLeft(QPoint((window->width() - place.width()) / 2, 0));
        painter.drawPixmap(place.topLeft(), sheet->grab());
    }
    return image;
}

void Shots::shoot(const QString& name) const
{
    if (!folder_)
        return;
    const QString path = *folder_ + QLatin1Char('/') + name;
    // A picture that cannot be written leaves the line standing: the cue is
    // still what an outside capture tool goes by.
    if (!picture(window_).save(path, "PNG"))
        qCWarning(lcShots) << "could not write the picture" << path;
    DemoScript::print(QStringLiteral("SHOT ") + path);
}

void Shots::shoot(const QString& name, double seconds) const
{
    if (!folder_)
        return;
    const Shots shots = *this;
    DemoScript::later(seconds, [shots, name] { shots.shoot(name); });
}
