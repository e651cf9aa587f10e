#include "reading/People.h"

#include "common/FaceFixtures.h"
#include "core/Defaults.h"
#include "platform/FaceDetector.h"
#include "reading/Analyzer.h"

#include <QPainter>

#include <QTemporaryDir>
#include <set>
#include <gtest/gtest.h>

namespace {

// A print pointing along one axis, tilted a little towards another: distances
// between such prints are easy to set exactly.
QByteArray printAt(int axis, float tilt = 0, int towards = 7, int length = 8)
{
    People::Vector v(size_t(length), 0.0f);
    v[size_t(axis)] = 1.0f;
    v[size_t(towards)] += tilt;
    return People::data(People::normalised(v));
}

DariVado::Face face(const QByteArray& print) { return DariVado::Face {{0.1, 0.1, 0.2, 0.2}, print}; }

DariVado photo(std::vector<DariVado::Face> faces)
{
    DariVado file(QStringLiteral("/p/x.jpg"), DariVado::Kind::photo, 1, std::nullopt, std::nullopt);
    file.editFindings().faces = std::move(faces);
    return file;
}

class PeopleTest : public ::testing::Test {
protected:
    Defaults settings;
    People::Store store {settings};
};

TEST(FacePrints, VectorsDistancesAndCrops)
{
    const People::Vector v {3, 4};
    EXPECT_EQ(People::normalised(v), (People::Vector {0.6f, 0.8f}));
    EXPECT_EQ(People::normalised({0, 0}), (People::Vector {0, 0}));
    EXPECT_EQ(People::vector(People::data(v)), v);
    EXPECT_TRUE(People::vector(QByteArray("abc")).empty());
    EXPECT_FLOAT_EQ(People::distance({1, 0}, {0, 1}), std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(People::distance({1, 0}, {1, 0, 0}), 2.0f);
    EXPECT_FLOAT_EQ(People::distance({}, {}), 2.0f);

    QImage picture(200, 100, QImage::Format_RGB32);
    // Box at x 0.25, y 0.5 from the bottom, 0.5 wide, 0.2 high: 100 x 20 pixels from (50, 30).
    const std::optional<QImage> cut = People::crop(picture, {0.25, 0.5, 0.5, 0.2});
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), QSize(150, 30));
    // At the edge the margin is clipped; a sliver under 8 pixels gives nothing.
    EXPECT_EQ(People::crop(picture, {0.9, 0.0, 0.1, 0.5})->size(), QSize(25, 63));
    EXPECT_FALSE(People::crop(picture, {0.99, 0.5, 0.01, 0.2}, 0.0));
    EXPECT_FALSE(People::crop(picture, {0.1, 0.1}));
}

TEST_F(PeopleTest, RecognitionIsStrictAndRefusalsRuleOut)
{
    // Tilt t gives distance sqrt(2 - 2 / sqrt(1 + t^2)) from the axis.
    const QByteArray anna = printAt(0);
    const std::vector<People::Person> people {{QStringLiteral("Anna"), {anna}, std::nullopt},
                                              {QStringLiteral("Ben"), {printAt(1)}, std::nullopt}};
    EXPECT_EQ(People::who(face(printAt(0, 0.3f)), people), QStringLiteral("Anna"));
    EXPECT_FALSE(People::who(face(printAt(0, 1.0f)), people)); // 0.765 apart: nobody
    EXPECT_FALSE(People::who(face(printAt(2)), people));

    // A refusal exactly as near as the nearest example rules the person out.
    std::vector<People::Person> refused = people;
    refused[0].notExamples = std::vector<QByteArray> {printAt(0, 0.3f)};
    EXPECT_FALSE(People::who(face(printAt(0, 0.3f)), refused));

    // Equally near to two people: the earlier one is named.
    const std::vector<People::Person> close {{QStringLiteral("Cleo"), {People::data(People::normalised({1.0f, 0.7f}))}, std::nullopt},
                                             {QStringLiteral("Dan"), {People::data(People::normalised({0.7f, 1.0f}))}, std::nullopt}};
    EXPECT_EQ(People::who(face(People::data(People::normalised({1.0f, 1.0f}))), close), QStringLiteral("Cleo"));
}

TEST_F(PeopleTest, ExactThresholdIsNotTheSamePerson)
{
    // (sameness, 0) and (0, 0) are exactly `sameness` apart, whatever the rounding.
    const People::Vector example {People::sameness, 0.0f};
    const People::Vector exact {0.0f, 0.0f};
    ASSERT_EQ(People::distance(example, exact), People::sameness);
    const std::vector<People::Person> people {{QStringLiteral("Eve"), {People::data(example)}, std::nullopt}};
    EXPECT_FALSE(People::who(face(People::data(exact)), people));
    EXPECT_EQ(People::who(face(People::data({0.001f, 0.0f})), people), QStringLiteral("Eve"));
}

TEST_F(PeopleTest, GroupsGatherLookAlikesNamedFirst)
{
    EXPECT_TRUE(People::groups({}, {}).empty());
    const std::vector<People::Person> people {{QStringLiteral("Anna"), {printAt(0)}, std::nullopt}};
    std::vector<DariVado> files {
        photo({face(printAt(3)), face(printAt(3, 0.1f))}), // one photo, two faces of one stranger
        photo({face(printAt(4))}),
        photo({face(printAt(0, 0.2f))}),
        photo({face(printAt(4, 0.2f)), face(printAt(5))}),
    };
    const std::vector<People::Group> groups = People::groups(files, people);
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].name, QStringLiteral("Anna"));
    EXPECT_EQ(groups[1].name, std::nullopt);
    EXPECT_EQ(groups[1].photoIDs().size(), 2); // printAt(4) in two photos
    EXPECT_EQ(groups[2].members.size(), 2u);   // the stranger of the first photo
    EXPECT_EQ(groups[2].photoIDs().size(), 1);
    EXPECT_EQ(groups[3].members.size(), 1u);
    EXPECT_EQ(People::names(files[2], people), QStringList {QStringLiteral("Anna")});
}

TEST_F(PeopleTest, NamingRefusingAndForgettingAreStored)
{
    store.name({face(printAt(0))}, QStringLiteral("   "));
    store.name({}, QStringLiteral("Anna"));
    EXPECT_TRUE(store.all().empty());

    store.name({face(printAt(60, 0, 63, 64))}, QStringLiteral(" \tZoë Smith "));
    std::vector<DariVado::Face> many;
    for (int i = 0; i < 44; ++i)
        many.push_back(face(printAt(i, 0, 63, 64)));
    store.name(many, QStringLiteral("zoe-smith"));
    std::vector<People::Person> people = store.all();
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0].name, QStringLiteral("Zoë Smith"));
    ASSERT_EQ(people[0].examples.size(), size_t(People::examplesKept));
    EXPECT_EQ(people[0].examples.front(), many[4].print); // the five oldest went

    store.notThem({many[43]}, QStringLiteral("Nobody"));
    EXPECT_EQ(store.all(), people);
    store.notThem({many[43]}, QStringLiteral("ZOE SMITH"));
    people = store.all();
    EXPECT_EQ(people[0].examples.size(), size_t(People::examplesKept - 1));
    EXPECT_EQ(people[0].notExamples, std::vector<QByteArray> {many[43].print});

    // Stored in the defaults and read back in a new run.
    store.reload();
    EXPECT_EQ(store.all(), people);
    store.forget(QStringLiteral("Zoe Smith"));
    EXPECT_TRUE(store.all().empty());
}

TEST_F(PeopleTest, ADamagedStoredPersonIsSkippedAndKept)
{
    const nlohmann::json damaged = {{"name", 42}, {"examples", nlohmann::json::array()}};
    settings.set(QStringLiteral("people"),
                 nlohmann::json::array({{{"name", "Anna"}, {"examples", {printAt(0).toBase64().toStdString()}}}, damaged}));
    ASSERT_EQ(store.all().size(), 1u);
    EXPECT_EQ(store.all()[0].name, QStringLiteral("Anna"));

    store.name({face(printAt(1))}, QStringLiteral("Ben"));
    const nlohmann::json stored = settings.value(QStringLiteral("people"));
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0]["name"], "Anna");
    EXPECT_EQ(stored[1]["name"], "Ben");
    EXPECT_EQ(stored[2], damaged);
}

TEST_F(PeopleTest, EachStoreKeepsToItsOwnDomain)
{
    settings.set(QStringLiteral("people"), nlohmann::json::array({{{"name", "Anna"}, {"examples", nlohmann::json::array()}}}));
    Defaults demo;
    People::Store other(demo);
    EXPECT_TRUE(other.all().empty());
    other.name({face(printAt(1))}, QStringLiteral("Ben"));
    EXPECT_EQ(other.all().size(), 1u);
    ASSERT_EQ(store.all().size(), 1u);
    EXPECT_EQ(store.all()[0].name, QStringLiteral("Anna"));
    EXPECT_EQ(settings.value(QStringLiteral("people")).size(), 1u);
}

QImage read(const QString& path)
{
    const std::optional<QImage> picture = Analyzer::thumbnail(path, 1400);
    return picture.value_or(QImage());
}

// Three photos each of two men, taken years apart, in the order a folder lists them.
TEST_F(PeopleTest, RealPortraitsAreFoundAndGroupedByPerson)
{
    struct Shot {
        int who;
        int shot;
    };
    const Shot shots[] = {{0, 0}, {4, 1}, {0, 2}, {4, 2}, {0, 8}, {4, 3}};
    std::vector<DariVado> files;
    for (const Shot& shot : shots) {
        const QImage picture = read(FaceFixtures::portrait(shot.who, shot.shot));
        ASSERT_FALSE(picture.isNull()) << shot.who << "/" << shot.shot;
        DariVado file(QStringLiteral("/p/%1.jpg").arg(files.size()), DariVado::Kind::photo, 1, std::nullopt, std::nullopt);
        file.editFindings().faces = People::faces(picture);
        ASSERT_EQ(file.findings().faces.size(), 1u) << files.size();
        const DariVado::Face& found = file.findings().faces[0];
        ASSERT_EQ(found.box.size(), 4u);
        // The portraits are cut around the face: the box sits in the middle.
        EXPECT_NEAR(found.box[0] + found.box[2] / 2, 0.5, 0.1);
        EXPECT_NEAR(found.box[1] + found.box[3] / 2, 0.5, 0.15);
        double length = 0;
        for (float value : People::vector(found.print))
            length += double(value) * value;
        EXPECT_NEAR(length, 1.0, 1e-4);
        files.push_back(file);
    }
    std::vector<People::Group> groups = People::groups(files, {});
    ASSERT_EQ(groups.size(), 2u);
    for (const People::Group& group : groups) {
        EXPECT_EQ(group.photoIDs().size(), 3);
        std::set<int> identities;
        for (const People::Group::Member& member : group.members)
            for (size_t i = 0; i < files.size(); ++i)
                if (files[i].id == member.item)
                    identities.insert(shots[i].who);
        EXPECT_EQ(identities.size(), 1u);
    }

    // Naming one group makes its person recognised in every photo of them.
    store.name({files[0].findings().faces[0], files[2].findings().faces[0]}, QStringLiteral("Anna"));
    groups = People::groups(files, store.all());
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups[0].name, QStringLiteral("Anna"));
    EXPECT_EQ(groups[0].photoIDs().size(), 3);
    EXPECT_EQ(People::names(files[4], store.all()), QStringList {QStringLiteral("Anna")});
    EXPECT_TRUE(People::names(files[1], store.all()).isEmpty());
}

// Every portrait shows its one face, and no picture of animals, cars,
// textures, the sky or a page shows anyone.
TEST(FaceDetection, RealPortraitsHaveTheirFaceAndOtherPicturesNone)
{
    const QStringList portraits = FaceFixtures::portraits();
    ASSERT_GE(portraits.size(), 50);
    for (const QString& path : portraits) {
        const QImage picture = read(path);
        ASSERT_FALSE(picture.isNull()) << qPrintable(path);
        EXPECT_EQ(People::faces(picture).size(), 1u) << qPrintable(path);
    }
    for (const QString& path : FaceFixtures::nonFaces()) {
        const QImage picture = read(path);
        ASSERT_FALSE(picture.isNull()) << qPrintable(path);
        EXPECT_TRUE(People::faces(picture).empty()) << qPrintable(path);
    }
    // Two dozen men: the first eight faces are kept.
    EXPECT_EQ(People::faces(read(FaceFixtures::crowd())).size(), size_t(People::facesPerPicture));
}

// The landmark model (some 80 MB) goes when the reading lets the models go, and
// the next face loads it again and is printed exactly as before.
TEST(FaceDetection, TheLandmarkModelGoesWhenLetGoAndComesBackForTheNextFace)
{
    const QImage picture = read(FaceFixtures::portrait(1, 2));
    const std::vector<DariVado::Face> before = People::faces(picture);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_TRUE(FaceDetector::holdsModel());
    Analyzer::releaseModels();
    EXPECT_FALSE(FaceDetector::holdsModel());
    EXPECT_EQ(People::faces(picture), before);
    EXPECT_TRUE(FaceDetector::holdsModel());
}

TEST(FaceDetection, PicturesWithoutFacesOrTooSmallGiveNone)
{
    QImage blank(400, 300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(People::faces(blank).empty());
    EXPECT_TRUE(People::faces(QImage()).empty());
    // A real face about 40 pixels wide is found, but is below the smallest face that counts.
    const QImage portrait = read(FaceFixtures::portrait(0, 0));
    const std::vector<FaceDetector::Detection> full = FaceDetector::detect(portrait);
    ASSERT_EQ(full.size(), 1u);
    const double faceWidth = full[0].box.width() * portrait.width();
    const QImage small = portrait.scaledToWidth(int(portrait.width() * 40 / faceWidth), Qt::SmoothTransformation);
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(128, 128, 128));
    QPainter(&picture).drawImage(150, 100, small);
    const std::vector<FaceDetector::Detection> found = FaceDetector::detect(picture);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_LT(found[0].box.width() * picture.width(), People::smallestFacePixels);
    EXPECT_TRUE(People::faces(picture).empty());
}

} // namespace
