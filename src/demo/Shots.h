#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

// The pictures of a scripted run. Each "SHOT " line names a PNG file in the
// shots folder, and the picture of the window (with an attached sheet drawn
// over it) is written there first, so whoever reads the line finds the file.
// Without a shots folder nothing is written and nothing printed. A folder the
// pictures cannot go to leaves the lines standing and is told of once; nothing
// in it is ever removed.
class Shots {
public:
    // Makes the folder (a link's target when it is a link) if it is missing.
    Shots(QWidget* window, std::optional<QString> folder);

    // The value after the first "--shots" as an absolute folder path.
    static std::optional<QString> folderFrom(const QStringList& args);
    // The folder as given made absolute, or the folder a link there points to.
    static QString resolved(const QString& folder);

    bool on() const { return folder_.has_value(); }
    // The path a picture of this name is written to.
    QString path(const QString& name) const;
    // Pictures the window now.
    void shoot(const QString& name) const;
    // Pictures it `seconds` from now.
    void shoot(const QString& name, double seconds) const;
    // Pictures another window now (a sheet, a side window).
    void shootWindow(QWidget* window, const QString& name) const;
    // Writes the picture without a cue line; a failure is told once.
    void write(QWidget* window, const QString& name) const;

    // The window as it looks now, with an attached sheet over it.
    static QImage picture(QWidget* window);

private:
    void cannotWrite() const;

    QPointer<QWidget> window_;
    std::optional<QString> folder_;
    std::shared_ptr<bool> told_ = std::make_shared<bool>(false);
};
