/*
 * Tests the provider logos in three stages: their raw strings, the SVG text built for them, and
 * the pixels of the icon made from them. The SVG checks compare exact text, so a changed
 * coordinate or colour in a compared shape makes them fail. The last test renders one icon by two
 * routes, as a pixmap and through a painter, and reads single pixels from both.
 */
#include "cloud/CloudProvider.h"
#include "cloud/ProviderLogo.h"
#include "common/TestSupport.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(ProviderLogo, RawValuesAndNames)
{
    EXPECT_EQ(ProviderLogos::fromRaw(QStringLiteral("iCloud")), ProviderLogo::iCloud);
    EXPECT_EQ(ProviderLogos::fromRaw(QStringLiteral("GoogleDrive")), std::nullopt);
    EXPECT_EQ(ProviderLogos::fromRaw(QString()), std::nullopt);
    // Each logo must survive the round trip to its raw string and back, so a logo added to all()
    // is covered here without another line.
    for (ProviderLogo logo : ProviderLogos::all())
        EXPECT_EQ(ProviderLogos::fromRaw(ProviderLogos::rawValue(logo)), logo);
    EXPECT_EQ(ProviderLogos::name(ProviderLogo::iCloud), QStringLiteral("iCloud Drive"));
    EXPECT_EQ(CloudProvider(CloudProvider::microsoft).logo(), ProviderLogo::oneDrive);
}

TEST(ProviderLogo, Svg)
{
    const QString open = QStringLiteral(R"(<svg viewBox="0 0 24 24" xmlns="http://www.w3.org/2000/svg">)");
    EXPECT_EQ(ProviderLogos::svg(ProviderLogo::box),
              open + QStringLiteral(R"(<rect x="2.0" y="6.0" width="20.0" height="12.0" rx="4.0" fill="#0061D5"/></svg>)"));
    EXPECT_EQ(ProviderLogos::svg(ProviderLogo::googleDrive),
              open + QStringLiteral(R"(<polygon points="8.0,3.0 12.0,10.0 5.0,22.0 1.0,15.0" fill="#1FA463"/>)"
                                    R"(<polygon points="8.0,3.0 16.0,3.0 23.0,15.0 15.0,15.0" fill="#FFC93C"/>)"
                                    R"(<polygon points="5.0,22.0 19.0,22.0 23.0,15.0 9.0,15.0" fill="#4688F1"/></svg>)"));
    EXPECT_TRUE(ProviderLogos::svg(ProviderLogo::iCloud)
                    .contains(QStringLiteral(R"(<rect x="4.0" y="13.0" width="18.8" height="5.5" rx="2.75" fill="#5AB0FF"/>)")));
    const QString oneDrive = ProviderLogos::svg(ProviderLogo::oneDrive);
    // captured(0) is the text up to the closing quote of cy, so a circle's radius and fill are not
    // compared here.
    const auto circles = QRegularExpression(QStringLiteral(R"re(<circle cx="([^"]+)" cy="([^"]+)")re")).globalMatch(oneDrive);
    QStringList firstCircles;
    for (auto it = circles; it.hasNext();)
        firstCircles << it.next().captured(0);
    // The opening svg tag ends in a plain bracket, so this counts shapes alone: 8 in total, 6 of
    // them circles.
    EXPECT_EQ(oneDrive.count(QStringLiteral("/>")), 8);
    // Fatal, because indexes 0 and 3 are read next.
    ASSERT_EQ(firstCircles.size(), 6);
    EXPECT_EQ(firstCircles[0], QStringLiteral(R"(<circle cx="7.0" cy="11.8")"));
    EXPECT_EQ(firstCircles[3], QStringLiteral(R"(<circle cx="9.3" cy="14.2")"));
    EXPECT_EQ(ProviderLogos::svg(ProviderLogo::dropbox).count(QStringLiteral("<polygon")), 5);
}

// An edge of the logo drawn at 2×: sharp when drawn from the shapes, blurred
// over two device pixels when a 16-pixel picture is scaled up.
TEST(ProviderLogo, DrawnSharpAtTwiceTheDensity)
{
    const QIcon icon = ProviderLogos::image(ProviderLogo::box);
    const QPixmap picture = icon.pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(picture.size(), QSize(32, 32));
    QImage painted(32, 32, QImage::Format_ARGB32_Premultiplied);
    painted.setDevicePixelRatio(2.0);
    // A new QImage holds uninitialised memory, so without this fill the clear pixel in row 7 could
    // read as anything.
    painted.fill(Qt::transparent);
    {
        QPainter painter(&painted);
        icon.paint(&painter, QRect(0, 0, 16, 16));
    }
    for (const QImage& image : {picture.toImage(), painted}) {
        // The box spans y 6…18 of 24: at 32 pixels its top edge is y = 8.
        // Row 7 is clear and row 8 fully covered in the middle of the box.
        EXPECT_EQ(qAlpha(image.pixel(16, 7)), 0);
        EXPECT_EQ(qAlpha(image.pixel(16, 8)), 255);
        // Pixel 16 of 32 is 12 of the 24 units, the centre of the picture and well inside the box.
        EXPECT_EQ(QColor(image.pixel(16, 16)).name(), QStringLiteral("#0061d5"));
    }
    picture.toImage().save(TestSupport::screenshotFolder(QStringLiteral("logos")) + QStringLiteral("/box@2x.png"));
}

} // namespace
