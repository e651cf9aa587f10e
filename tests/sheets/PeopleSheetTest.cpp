/*
 * Tests the sheet that groups the faces found in photos and lets the user name each group. The
 * fixture writes placeholder photos and fills in face findings by hand, so the grouping works on
 * known prints without any face detection. Naming a group saves a person in remembered.people,
 * after which that name can be used to open the person's photos or ask for a folder through the
 * first callback; finish reports through the second. The screenshot test replaces the placeholders
 * with drawn faces, because there the pictures themselves are shown.
 */
#include "QuestionFixtures.h"
#include "SheetShots.h"

#include "common/TestSupport.h"
#include "design/VKButton.h"
#include "reading/People.h"
#include "sheets/PeopleSheet.h"

#include <QComboBox>
#include <QPainter>
#include <QThreadPool>
#include <QTemporaryDir>
#include <cmath>

using namespace QuestionFixtures;

namespace {

// A print along one axis: prints of one axis are the same person.
QByteArray printAlong(int axis, float tilt = 0)
{
    // Slot 7 is kept for the tilt, so axis must be from 0 to 6.
    std::vector<float> values(8, 0.0f);
    values[size_t(axis)] = 1.0f;
    values[7] = tilt;
    // Dividing by the length makes every print a unit vector: with a tilt of 0.05 the length is
    // the root of 1.0025.
    const float length = std::sqrt(1.0f + tilt * tilt);
    for (float& v : values)
        v /= length;
    // The array copies the 32 bytes, so it stays valid after the local vector is gone.
    return QByteArray(reinterpret_cast<const char*>(values.data()), int(values.size() * sizeof(float)));
}

// Photos in a temporary folder: three of one person, two of another, one without faces.
class PeopleSheetTest : public QuestionsTest {
protected:
    void SetUp() override
    {
        // The base class prepares its state first; the photos are added on top of it.
        QuestionsTest::SetUp();
        const std::vector<std::pair<const char*, int>> photos {{"a1.jpg", 0}, {"a2.jpg", 0}, {"a3.jpg", 0},
                                                               {"b1.jpg", 1}, {"b2.jpg", 1}, {"none.jpg", -1}};
        for (const auto& [name, who] : photos) {
            const QString path = folder.filePath(name);
            ASSERT_TRUE(TestSupport::writeFile(path, "jpeg"));
            items.emplace_back(path, DariVado::Kind::photo, 4, std::nullopt, std::nullopt);
            // The tilt grows with the count of items, from 0.05 for the first photo to 0.25 for
            // the fifth, so prints of one person are close but not identical. A who of -1 leaves
            // the photo without faces.
            if (who >= 0)
                items.back().editFindings().faces.push_back({{0.1, 0.1, 0.2, 0.2}, printAlong(who, 0.05f * float(items.size()))});
        }
    }
    QTemporaryDir folder;
    std::vector<DariVado> items;
};

} // namespace

TEST_F(PeopleSheetTest, NoFaces)
{
    // The last item is none.jpg, the one photo without a face.
    PeopleSheet sheet({items.back()}, remembered.people, {}, {});
    EXPECT_EQ(sheet.subtitle(), "No faces in this folder's photos yet.");
    EXPECT_TRUE(sheet.fields().isEmpty());
}

TEST_F(PeopleSheetTest, NamingAGroupAndGivingAFolder)
{
    QString folderName;
    std::vector<QUuid> folderIDs;
    int done = 0;
    PeopleSheet sheet(items, remembered.people, [&](const QString& name, const std::vector<QUuid>& ids) {
        folderName = name;
        folderIDs = ids;
    }, [&] { ++done; });
    EXPECT_EQ(sheet.subtitle(), "Faces in 5 photos. Name someone once, and every photo of them is found, here and in every "
                                "folder after.");
    // One name field for each of the two unnamed people.
    ASSERT_EQ(sheet.fields().size(), 2);
    // Either group will do, so the checks below do not rely on how many photos it has.
    const QString first = sheet.fields().keys().front();
    sheet.fields().value(first)->setEditText("   ");
    sheet.namePressed(first);
    EXPECT_TRUE(remembered.people.all().empty()); // nothing typed: nothing saved
    sheet.fields().value(first)->setEditText(" Joram ");
    sheet.namePressed(first);
    ASSERT_EQ(remembered.people.all().size(), 1u);
    // The spaces typed around the name are not saved.
    EXPECT_EQ(remembered.people.all()[0].name, "Joram");
    EXPECT_EQ(sheet.fields().size(), 1); // the named group moved to "Your people"

    sheet.folderPressed("Joram");
    EXPECT_EQ(folderName, "Joram");
    EXPECT_FALSE(folderIDs.empty());

    sheet.showPressed("Joram");
    EXPECT_TRUE(sheet.subtitle().startsWith("Joram is in ")) << sheet.subtitle().toStdString();
    sheet.backPressed();
    sheet.finish();
    // Finishing a second time must not call the callback again.
    sheet.finish();
    EXPECT_EQ(done, 1);
}

namespace {

// A photo with a plain drawn face where the face box says (and where a box
// counted from the bottom would put it), in a skin tone of its own.
void writeFacePhoto(const QString& path, int tone)
{
    QImage photo(400, 400, QImage::Format_RGB32);
    photo.fill(QColor::fromHsv(200 + 25 * tone, 60, 150));
    QPainter painter(&photo);
    painter.setRenderHint(QPainter::Antialiasing);
    // The face box starts at 0.1 and is 0.2 high, which is 40 to 120 of 400 pixels. Counted from
    // the bottom, the same box starts at 0.7, or 280.
    for (const int top : {40, 280}) {
        const QRectF face(40, top, 80, 80);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromHsv(25, 90 + 40 * tone, 235 - 50 * tone));
        painter.drawEllipse(face);
        painter.setBrush(QColor(60, 40, 30));
        painter.drawEllipse(QPointF(face.left() + 27, face.top() + 34), 5, 5);
        painter.drawEllipse(QPointF(face.right() - 27, face.top() + 34), 5, 5);
        painter.setPen(QPen(QColor(150, 60, 60), 3, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise. From 200 over 140
        // degrees is the lower part of the ellipse, a smile.
        painter.drawArc(QRectF(face.left() + 24, face.top() + 40, 32, 22), 200 * 16, 140 * 16);
    }
    // The painter has to let go of the image before it is saved.
    painter.end();
    ASSERT_TRUE(photo.save(path, "JPEG"));
}

} // namespace

TEST_F(PeopleSheetTest, Screenshots)
{
    // Overwrites the placeholders under the same paths. Dividing by three gives the first person's
    // photos tone 0 and the rest tone 1.
    for (size_t i = 0; i < items.size(); ++i)
        writeFacePhoto(items[i].url, int(i) / 3);
    // One print is known beforehand, so the sheet opens with a named person instead of only
    // unnamed groups.
    remembered.people.setAll({{"Joram", {items[0].findings().faces[0].print}, std::nullopt}});
    // The sheet gets a pool of its own, so the test can wait for exactly its work.
    QThreadPool pool;
    SheetShots::everyLook(
        "people", [&](bool) { return new PeopleSheet(items, remembered.people, {}, {}, &pool); },
        [&](QWidget*) {
            // The workers must finish first; then the events they may have queued are handled, so
            // the picture is not taken before the faces are loaded.
            pool.waitForDone();
            QApplication::processEvents();
        });
}
