#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

// The pictures of a scripted run. Each "SHOT " line names a PNG file in the
// shots folder, and the picture of the window (with an attached sheet drawn
// over it) is written there first, so whoever reads the line finds the file.
// Without a shots folder nothing is written and nothing printed.
class Shots {
public:
    Shots(QWidget* window, std::optional<QString> folder);

    // The value after the first "--shots" as an absolute folder path.
    static std::optional<QString> folderFrom(const QStringList& args);

    bool on() const { return folder_.has_value(); }
    // Pictures the window now.
    void shoot(const QString& name) const;
    // Pictures it `seconds` from now.
    void shoot(const QString& name, double seconds) const;

    // The window as it looks now, with an attached sheet over it.
    static QImage picture(QWidget* window);

private:
    QPointer<QWidget> window_;
    std::optional<QString> folder_;
};
