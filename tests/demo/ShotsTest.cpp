/*
 * Checks where screenshots go and what they show: the folder is read from the arguments, and a
 * picture of a window must include a sheet hanging over it. The second test shows real windows and
 * counts coloured pixels, so it needs a platform that can draw them.
 */
#include "demo/Shots.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Shots, TheFolderIsTheValueAfterTheFirstShotsSwitch)
{
    EXPECT_EQ(Shots::folderFrom({"app", "--demo", "--shots"}), std::nullopt) << "a switch without its value";
    EXPECT_EQ(Shots::folderFrom({"app", "--shots=/x"}), std::nullopt);
    // The first switch wins and the path is tidied: "/a/b/../c" becomes "/a/c". A relative name is
    // taken from the current folder.
    EXPECT_EQ(Shots::folderFrom({"app", "--shots", "/a/b/../c", "--shots", "/d"}), QString("/a/c"));
    EXPECT_EQ(Shots::folderFrom({"app", "--shots", "pictures"}), QDir::current().absoluteFilePath("pictures"));
}

// A sheet is a window of its own; the picture of the window shows it where it hangs.
TEST(Shots, APictureOfTheWindowShowsItsSheet)
{
    QWidget window;
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(Qt::red));
    window.resize(400, 300);
    window.show();
    QDialog sheet(&window);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.setAutoFillBackground(true);
    sheet.setPalette(QPalette(Qt::blue));
    sheet.resize(100, 50);
    // Unlike exec, open returns at once, so the events are processed by hand until the sheet is
    // up.
    sheet.open();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    ASSERT_TRUE(sheet.isVisible());

    const QImage picture = Shots::picture(&window);
    ASSERT_EQ(picture.size() / picture.devicePixelRatio(), QSize(400, 300));
    int blue = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            blue += QColor(picture.pixel(x, y)) == QColor(Qt::blue);
    // The picture is in device pixels, so the sheet's area grows with the square of the ratio: at
    // 1 more than 4500 of 5000 pixels must be blue, at 2 more than 18000 of 20000.
    EXPECT_GT(blue, 100 * 50 * picture.devicePixelRatio() * picture.devicePixelRatio() * 0.9);

    // Written where the line says, before the line is printed.
    QTemporaryDir dir;
    Shots(&window, dir.path()).shoot("1-plan.png");
    EXPECT_FALSE(QImage(dir.filePath("1-plan.png")).isNull());
}
