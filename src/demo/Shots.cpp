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
{
    if (!folder)
        return;
    folder_ = resolved(*folder);
    QDir().mkpath(*folder_);
    const QFileInfo made(*folder_);
    if (!made.isDir() || !made.isWritable())
        cannotWrite();
}

std::optional<QString> Shots::folderFrom(const QStringList& args)
{
    const auto value = DemoScript::values(args, QStringLiteral("--shots"));
    if (!value)
        return std::nullopt;
    return Path::clean(QFileInfo(value->front()).absoluteFilePath());
}

QString Shots::resolved(const QString& folder)
{
    QString path = Path::clean(QFileInfo(folder).absoluteFilePath());
    // A link, dangling or not, stands for where it points; a chain is followed
    // a few steps, a loop is left as it is.
    for (int step = 0; step < 8 && QFileInfo(path).isSymLink(); ++step)
        path = Path::clean(QFileInfo(path).symLinkTarget());
    return path;
}

QString Shots::path(const QString& name) const { return folder_.value_or(QString()) + QLatin1Char('/') + name; }

void Shots::cannotWrite() const
{
    if (std::exchange(*told_, true))
        return;
    DemoScript::print(QStringLiteral("pictures could not be written to ") + folder_.value_or(QString()));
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

void Shots::shoot(const QString& name) const { shootWindow(window_, name); }

void Shots::shootWindow(QWidget* window, const QString& name) const
{
    if (!folder_)
        return;
    // A picture that cannot be written leaves the line standing: the cue is
    // still what an outside capture tool goes by.
    write(window, name);
    DemoScript::print(QStringLiteral("SHOT ") + path(name));
}

void Shots::write(QWidget* window, const QString& name) const
{
    if (!folder_)
        return;
    const QString file = path(name);
    if (!picture(window).save(file, "PNG")) {
        qCWarning(lcShots) << "could not write the picture" << file;
        cannotWrite();
    }
}

void Shots::shoot(const QString& name, double seconds) const
{
    if (!folder_)
        return;
    const Shots shots = *this;
    DemoScript::later(seconds, [shots, name] { shots.shoot(name); });
}
