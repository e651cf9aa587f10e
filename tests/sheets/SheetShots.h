#pragma once

#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "design/VK.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace SheetShots {

// Where the sheets' screenshots go: <build>/screenshots/sheets.
inline QString folder()
{
    QString build = qEnvironmentVariable("VARNOK_BUILD_DIR");
    if (build.isEmpty())
        build = QDir::tempPath();
    const QString path = build + QStringLiteral("/screenshots/sheets");
    QDir().mkpath(path);
    return path;
}

// Makes the window `make` builds in each appearance and language and saves it
// as <name>-<light|dark>-<en|ar>.png; `settle` runs between showing and the picture.
inline void everyLook(const QString& name, const std::function<QWidget*(bool arabic)>& make,
                      const std::function<void(QWidget*)>& settle = {})
{
    for (const bool arabic : {false, true}) {
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            VK::apply(look);
            L::fixLanguageForRun(arabic);
            QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            std::unique_ptr<QWidget> window(make(arabic));
            window->show();
            QApplication::processEvents();
            if (settle) {
                settle(window.get());
                QApplication::processEvents();
            }
            const QString path = QStringLiteral("%1/%2-%3-%4.png")
                                     .arg(folder(), name, look == VK::Look::dark ? "dark" : "light", arabic ? "ar" : "en");
            EXPECT_TRUE(window->grab().toImage().save(path)) << path.toStdString();
            window->close();
        }
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    L::fixLanguageForRun(false);
    VK::apply(VK::Look::system);
}

// A fake clock and motion on or off for one test.
struct Motion {
    explicit Motion(Defaults& defaults, bool still)
    {
        Clock::replace(&clock);
        defaults.set(QStringLiteral("reduceMotion"), still);
    }
    ~Motion() { Clock::replace(nullptr); }
    FakeClock clock;
};

} // namespace SheetShots
