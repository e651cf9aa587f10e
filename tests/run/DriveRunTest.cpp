/*
 * Links a drive served by a test server, opens it in a TidyRun and checks that a screenshot lying
 * only on the drive is read by way of its preview. The preview is drawn here with known words, so
 * the test can look for them in the text that real recognition finds. Settings are replaced and
 * the support folder set before the account is linked, and the run ends before its pools shut
 * down.
 */
#include "cloud/RemoteAccounts.h"
#include "common/GoogleDriveServer.h"
#include "common/LinkedDrive.h"
#include "common/TestSupport.h"
#include "core/Defaults.h"
#include "planning/Remembered.h"
#include "reading/Analyzer.h"
#include "run/TidyRun.h"
#include "run/WorkPools.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A screenshot's preview: six lines of large dark text on white.
QByteArray sixLineScreenshot()
{
    QImage picture(1200, 800, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(44);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QStringList lines {QStringLiteral("Quarterly sales report"), QStringLiteral("Revenue grew in every region"),
                             QStringLiteral("Northern office opened"), QStringLiteral("Support tickets halved"),
                             QStringLiteral("New hires joined the team"), QStringLiteral("Next review in October")};
    // Baselines run from 110 to 660 in steps of 110, so 44-pixel letters neither touch each other
    // nor leave the 800-pixel height.
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(60, 110 + i * 110), lines[i]);
    // Painting has to end before the picture is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

TEST(DriveRun, AScreenshotOnADriveIsReadFromItsPreview)
{
    Defaults settings;
    Defaults::replaceStandard(&settings);
    QTemporaryDir support;
    RemoteAccounts::useSupportFolder(support.path());
    GoogleDriveServer server;
    const RemoteAccount account = LinkedDrive::link(server, settings);
    ServedItem shot;
    shot.id = QStringLiteral("shot-1");
    shot.name = QStringLiteral("Capture 12.png");
    shot.parent = QStringLiteral("root");
    shot.size = 81234;
    shot.mime = QStringLiteral("image/png");
    shot.hash = QStringLiteral("5d41402abc4b2a76b9719d911017c592");
    shot.preview = sixLineScreenshot();
    server.items = {shot};

    WorkPools pools;
    {
        Remembered remembered;
        TidyRun run(pools, remembered, {support.path(), false});
        // Places are answered with nothing, so no look-up of coordinates takes part.
        run.namePlace = [](double, double) { return std::nullopt; };
        ASSERT_EQ(run.open(account.root()), TidyRun::OpenResult::listing);
        ASSERT_TRUE(TestSupport::waitFor(
            [&] { return run.folder() == account.root() && run.phase() == TidyRun::Phase::ready && !run.items().empty() && run.items()[0].analysed; },
            60000));
        // The wait above has made sure that there is a first item and that it is analysed.
        const DariVado& read = run.items()[0];
        EXPECT_EQ(read.url, account.root() + QStringLiteral("/Capture 12.png"));
        EXPECT_TRUE(read.isCloudOnly);
        EXPECT_EQ(read.kind, DariVado::Kind::screenshot);
        EXPECT_TRUE(read.findings().screenshotGroup);
        EXPECT_TRUE(read.findings().text.toString().contains(QStringLiteral("Quarterly"), Qt::CaseInsensitive)) << read.findings().text.toString().toStdString();
        EXPECT_TRUE(read.findings().text.toString().contains(QStringLiteral("October"), Qt::CaseInsensitive)) << read.findings().text.toString().toStdString();
        EXPECT_EQ(run.remoteAccount(), account);
    }
    // Comes after the inner block, because the run uses the pools until it is destroyed.
    pools.shutdown();
    // Text recognition ran for real: the flags it raised are this test's only.
    Analyzer::resetVisionFlags();
    Defaults::replaceStandard(nullptr);
}

} // namespace
