#include "common/TestSupport.h"
#include "core/Defaults.h"
#include "core/L.h"

#include <QDBusConnection>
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
    // Only this process's own signals: other tests on the same bus post theirs meanwhile.
    ASSERT_TRUE(bus.connect(bus.baseService(), "/com/varnok", "com.varnok.Notifications", "Posted", &listener,
        SLOT(posted(QString, QString))));
    Defaults own;
    Defaults suite;
    Defaults::replaceStandard(&own);
    Defaults::replaceShared(&suite);
    L::setChoice("ar");
    // The bus may be slow under load: wait for the signal, not for a time.
    EXPECT_TRUE(TestSupport::waitFor([&] { return !listener.names.isEmpty(); }));
    Defaults::replaceStandard(nullptr);
    Defaults::replaceShared(nullptr);
    ASSERT_EQ(listener.names, QStringList {"com.varnok.languageChanged"});
    EXPECT_EQ(listener.payloads, QStringList {"ar"});
}

#include "NotificationsTest.moc"
