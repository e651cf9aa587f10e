#include "core/Defaults.h"
#include "core/L.h"

#include <QDBusConnection>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class Listener : public QObject {
    Q_OBJECT
public:
    QStringList names;
    QStringList payloads;
public Q_SLOTS:
    void posted(const QString& name, const QString& payload)
    {
        names << name;
        payloads << payload;
    }
};

} // namespace

TEST(Notifications, LanguageChangeIsPostedOnTheSessionBus)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus (the test script starts a private one)";
    Listener listener;
    ASSERT_TRUE(bus.connect(QString(), "/com/varnok", "com.varnok.Notifications", "Posted", &listener,
        SLOT(posted(QString, QString))));
    Defaults own;
    Defaults suite;
    Defaults::replaceStandard(&own);
    Defaults::replaceShared(&suite);
    L::setChoice("ar");
    QEventLoop loop;
    for (int i = 0; i < 50 && listener.names.isEmpty(); ++i) {
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    Defaults::replaceStandard(nullptr);
    Defaults::replaceShared(nullptr);
    ASSERT_EQ(listener.names, QStringList {"com.varnok.languageChanged"});
    EXPECT_EQ(listener.payloads, QStringList {"ar"});
}

#include "NotificationsTest.moc"
