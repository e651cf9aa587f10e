
/*
 * Checks how movies and sounds become findings, using media made on the spot. The test movies
 * carry their own clock: timedFrame paints the time as a grey band and timeOf reads it back from a
 * decoded frame, so a test can tell which moment was really picked. Labels come from a classifier
 * installed for the whole process through ImageClassifier::replace, so the tests that install one
 * take it out again before they judge the result. The speech tests need espeak-ng to make their
 * clips and skip themselves where it is missing.
 */
#include "common/FaceFixtures.h"
#include "MediaFixtures.h"
#include "platform/ImageClassifier.h"
#include "platform/MediaFile.h"
#include "platform/SpeechRecognizer.h"
#include "reading/Analyzer.h"

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The grey of a frame's lower band tells its time: 20 levels a second from 30.
QImage timedFrame(double seconds)
{
    QImage picture(320, 240, QImage::Format_RGB32);
    // At 5.0 seconds the grey is 130, and at 9.9 seconds, the last frame of a ten second movie, it
    // is 228. The scale would leave the 0 to 255 range after 11.25 seconds, so longer movies need
    // fewer levels a second.
    const int grey = 30 + int(std::lround(seconds * 20));
    QPainter painter(&picture);
    // A scene above the time band, so the frame has a look to hash.
    QLinearGradient scene(0, 0, 320, 0);
    scene.setColorAt(0, Qt::black);
    scene.setColorAt(1, Qt::white);
    painter.fillRect(0, 0, 320, 200, scene);
    painter.fillRect(0, 200, 320, 40, QColor(grey, grey, grey));
    return picture;
}

// Undoes the grey scale of timedFrame. The band is the lowest sixth of the picture, found by
// proportion so that a frame decoded at a smaller size still works. Four pixels are left out at
// its top and bottom, where scaling and compression mix in the scene: at height 240 the rows 204
// to 235 are averaged into one pixel. A grey of 130 gives 5.0. The height must be at least 54, or
// nothing of the band is left.
double timeOf(const QImage& frame)
{
    const QImage band = frame.copy(0, frame.height() * 5 / 6 + 4, frame.width(), frame.height() / 6 - 8).scaled(1, 1, Qt::IgnoreAspectRatio,
                                                                                                                 Qt::SmoothTransformation);
    return (qGray(band.pixel(0, 0)) - 30) / 20.0;
}

// Labels by the time the frame shows: three distinct frames, three votes.
class FakeClassifier : public ImageClassifier {
public:
    std::optional<std::vector<Classification>> classify(const QImage& picture) override
    {
        // The limits 3 and 7 lie well away from the moments the movie test expects, 1.2, 5.0 and
        // 8.8 seconds. Even a frame 1.1 seconds off still gets the labels meant for it.
        const double at = timeOf(picture);
        seen.push_back(at);
        if (at < 3)
            return std::vector<Classification> {{QStringLiteral("snow"), 0.9}, {QStringLiteral("mountain"), 0.8}, {QStringLiteral("lake"), 0.7}};
        if (at < 7)
            return std::vector<Classification> {{QStringLiteral("mountain"), 0.9}, {QStringLiteral("snow"), 0.8}};
        return std::vector<Classification> {{QStringLiteral("lake"), 0.9}};
    }
    // One entry for each call, in call order, so a test can count how many frames were classified.
    std::vector<double> seen;
};

TEST(ISO6709, LeadingLatitudeAndLongitudeInRange)
{
    struct Case {
        const char* text;
        std::optional<std::pair<double, double>> expected;
    };
    // An altitude after the longitude is ignored, and the limits themselves, 90 and -180, are
    // valid. Refused are a latitude of 95, a longitude of -180.5, a missing leading sign, a
    // leading space, a latitude alone and an empty text. The comparison is exact, so the parsed
    // numbers must equal the literals to the last bit.
    const Case cases[] = {
        {"+48.8584+002.2945+035.000/", std::make_pair(48.8584, 2.2945)},
        {"-33.8688+151.2093/", std::make_pair(-33.8688, 151.2093)},
        {"+90-180/", std::make_pair(90.0, -180.0)},
        {"+95.0000+002.2945/", std::nullopt},
        {"+48.8584-180.5/", std::nullopt},
        {"48.8584+002.2945", std::nullopt},
        {" +48.8584+002.2945", std::nullopt},
        {"+48.8584", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Analyzer::parseISO6709(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(MovieMetadata, KeepsWhatTheRecordKnowsAndTakesThePlace)
{
    const std::vector<std::pair<QString, QString>> items {
        {QStringLiteral("major_brand"), QStringLiteral("qt  ")},
        {QStringLiteral("creation_time"), QStringLiteral("2024-05-01T10:00:00.000000Z")},
        {QStringLiteral("com.apple.quicktime.location.ISO6709"), QStringLiteral("+48.8584+002.2945+035.000/")},
        {QStringLiteral("com.apple.quicktime.make"), QStringLiteral("Apple")},
    };
    // An empty record takes everything: date, position and make.
    DariVado fresh(QStringLiteral("/x/a.mov"), DariVado::Kind::video, 1, std::nullopt, std::nullopt);
    Analyzer::readMovieMetadata(items, fresh);
    EXPECT_EQ(fresh.findings().photoDate, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(fresh.findings().latitude, 48.8584);
    EXPECT_EQ(fresh.findings().longitude, 2.2945);
    EXPECT_EQ(fresh.findings().cameraMake, QStringLiteral("Apple"));

    // The copy starts with all values filled, then gets different ones. Reading the same items
    // again must keep its date and make but replace its latitude: a position in the movie wins
    // over the one already there.
    DariVado known = fresh;
    known.editFindings().photoDate = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    known.editFindings().cameraMake = QStringLiteral("Canon");
    known.editFindings().latitude = 1.0;
    Analyzer::readMovieMetadata(items, known);
    EXPECT_EQ(known.findings().photoDate, QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(known.findings().cameraMake, QStringLiteral("Canon"));
    EXPECT_EQ(known.findings().latitude, 48.8584);

    DariVado offset = fresh;
    // The date has to be cleared first, because a known one would be kept and the creationdate
    // item would go untested. Its 12:00 at +0200 is the same instant as 10:00 UTC, which is what
    // QDateTime compares.
    offset.editFindings().photoDate.reset();
    offset.editFindings().latitude = 5.0;
    Analyzer::readMovieMetadata({{QStringLiteral("com.apple.quicktime.creationdate"), QStringLiteral("2024-05-01T12:00:00+0200")},
                                 {QStringLiteral("location"), QStringLiteral("+95.0+002.0/")}},
                                offset);
    EXPECT_EQ(offset.findings().photoDate, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(offset.findings().latitude, 5.0); // out of range: the position stays
}

// Gives each test its own ten second movie of 100 frames, with a place, a make and a date. The
// movie lives in the temporary directory and disappears with it. If writing fails, the ASSERT in
// SetUp keeps the test body from running on a missing file.
class VideoTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString movie;
    void SetUp() override
    {
        movie = dir.filePath(QStringLiteral("clip.mov"));
        ASSERT_TRUE(MediaFixtures::writeMovie(movie, 10, 10, QSize(320, 240), timedFrame,
                                              {{QStringLiteral("com.apple.quicktime.location.ISO6709"), QStringLiteral("+48.8584+002.2945+035.000/")},
                                               {QStringLiteral("com.apple.quicktime.make"), QStringLiteral("Apple")},
                                               {QStringLiteral("creation_time"), QStringLiteral("2024-05-01T10:00:00Z")}}));
    }
};

TEST_F(VideoTest, FramesAreTakenNearTwelveFiftyAndEightyEightPercent)
{
    MediaFile file(movie);
    ASSERT_TRUE(file.isOpen());
    ASSERT_TRUE(file.duration());
    EXPECT_NEAR(*file.duration(), 10.0, 0.2);
    const std::vector<double> times = Analyzer::videoFrameTimes(*file.duration());
    // The loop below indexes three entries, so a wrong count has to stop the test here.
    ASSERT_EQ(times.size(), 3u);
    const double asked[] = {1.2, 5.0, 8.8};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(times[i], asked[i], 0.15); // the last frame ends the movie a frame early
        const std::optional<QImage> frame = file.frameAt(times[i], Analyzer::videoFrameSide, Analyzer::videoFrameTolerance);
        ASSERT_TRUE(frame);
        // The movie has a key frame every second, so a picture up to a second away from the asked
        // time is accepted. The extra 0.1 is worth two grey levels and covers what encoding and
        // scaling do to the band.
        EXPECT_NEAR(timeOf(*frame), asked[i], 1.0 + 0.1) << asked[i];
    }
}

TEST_F(VideoTest, LabelsAreVotedAcrossFramesAndMetadataRead)
{
    FakeClassifier classifier;
    ImageClassifier::replace(&classifier);
    DariVado file(movie, DariVado::Kind::video, 1, std::nullopt, std::nullopt);
    Analyzer::readVideo(file);
    // The fake lives on this test's stack, so it has to be taken out before the test ends. It
    // happens ahead of the checks because a failing ASSERT returns at once and would leave a
    // dangling pointer for later tests.
    ImageClassifier::replace(nullptr);

    // One call for each of the three frames. The points below fit the place of a label in a
    // frame's answer: 3 for the first, 2 for the second, 1 for the third.
    ASSERT_EQ(classifier.seen.size(), 3u);
    // snow 3+2, mountain 2+3, lake 1+3: equal points go by the label's text.
    EXPECT_EQ(file.findings().labels, (QStringList {QStringLiteral("mountain"), QStringLiteral("snow"), QStringLiteral("lake")}));
    EXPECT_EQ(file.findings().latitude, 48.8584);
    EXPECT_EQ(file.findings().longitude, 2.2945);
    EXPECT_EQ(file.findings().cameraMake, QStringLiteral("Apple"));
    EXPECT_EQ(file.findings().photoDate, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    EXPECT_TRUE(file.findings().dHash);
}

TEST(VideoFaces, APersonSeenInEveryFrameGivesOneFace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("person.mov"));
    // The same person, moving slowly across the picture.
    const QImage portrait = QImage(FaceFixtures::portrait(4, 1)).scaledToWidth(220, Qt::SmoothTransformation);
    // A portrait that could not be loaded would give a movie without a face, so the test stops
    // here instead of failing later on the count.
    ASSERT_FALSE(portrait.isNull());
    ASSERT_TRUE(MediaFixtures::writeMovie(path, 10, 10, QSize(480, 360), [&portrait](double t) {
        QImage frame(480, 360, QImage::Format_RGB32);
        frame.fill(QColor(128, 128, 128));
        // The portrait's left edge moves from 90 to 129.6, so at 220 pixels wide it stays inside
        // the 480 pixel frame throughout. Around 1.2, 5.0 and 8.8 seconds it sits at about 95, 110
        // and 125, and these sightings have to be joined into one face. The painter is a
        // temporary, so it has finished with the frame before the frame is returned.
        QPainter(&frame).drawImage(QPointF(90 + 4 * t, 70), portrait);
        return frame;
    }));
    DariVado file(path, DariVado::Kind::video, 1, std::nullopt, std::nullopt);
    Analyzer::readVideo(file);
    EXPECT_EQ(file.findings().faces.size(), 1u);
}

TEST(VideoFrames, LinesSeenTwiceAreStoredOnceAndTiesGoByText)
{
    // The plain base class stands in for a real classifier, and the test expects no labels from
    // it, which leaves the text as the only finding.
    ImageClassifier plain;
    ImageClassifier::replace(&plain);
    auto page = [](const QString& words) {
        QImage picture(640, 200, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(48);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(20, 60, 600, 80), Qt::AlignLeft | Qt::AlignVCenter, words);
        return picture;
    };
    DariVado file(QStringLiteral("/x/a.mov"), DariVado::Kind::video, 1, std::nullopt, std::nullopt);
    // The frames are handed over directly, so no movie is decoded. The null picture in the middle
    // stands for a frame that could not be read: it must be passed over without losing the ones
    // around it. The page appears twice, yet its line may be stored only once.
    Analyzer::readFrames({page(QStringLiteral("HELLO WORLD")), QImage(), page(QStringLiteral("HELLO WORLD"))}, file);
    ImageClassifier::replace(nullptr);
    EXPECT_EQ(file.findings().text.toString().count(QStringLiteral("HELLO")), 1) << file.findings().text.toString().toStdString();
    EXPECT_TRUE(file.findings().labels.isEmpty());
    EXPECT_TRUE(file.findings().faces.empty());
}

TEST(AudioReading, SpeechOfAGeneratedClipGivesWords)
{
    const QString espeak = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    if (espeak.isEmpty())
        GTEST_SKIP() << "espeak-ng is not installed";
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("spoken.wav"));
    QProcess speak;
    speak.start(espeak, {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("140"), QStringLiteral("-w"), clip,
                         QStringLiteral("hello world. the weather is nice today.")});
    ASSERT_TRUE(speak.waitForFinished(30000));
    ASSERT_EQ(speak.exitCode(), 0);

    const std::optional<std::vector<qint16>> sound = Analyzer::firstMinute(clip);
    ASSERT_TRUE(sound);
    // The samples are 16 bit, and their count divided by 16000 is the length in seconds.
    EXPECT_GT(sound->size(), 16000u); // more than a second at 16 kHz

    DariVado file(clip, DariVado::Kind::audio, 1, std::nullopt, std::nullopt);
    Analyzer::readAudio(file);
    EXPECT_FALSE(file.findings().text.isEmpty());
    // The US model on a synthetic voice is rough; some of the words come through.
    const QStringList spoken {QStringLiteral("hello"), QStringLiteral("world"), QStringLiteral("weather"), QStringLiteral("nice"),
                              QStringLiteral("today")};
    // One recognized word is enough. The search is case-sensitive, so the text is expected in
    // lower case.
    EXPECT_TRUE(std::any_of(spoken.begin(), spoken.end(), [&](const QString& word) { return file.findings().text.toString().contains(word); }))
        << file.findings().text.toString().toStdString();
}

// One decoder hears every sound of a folder in turn: what it heard before must
// not change what it hears next (its running averages start afresh each time).
TEST(AudioReading, ASoundIsHeardAlikeAfterOtherSoundsAsByAFreshDecoder)
{
    const QString espeak = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    if (espeak.isEmpty())
        GTEST_SKIP() << "espeak-ng is not installed";
    QTemporaryDir dir;
    // Speaks the words into a wave file and returns its samples. A clip that cannot be read comes
    // back as an empty vector, which the ASSERTs after the two calls catch. Inside the lambda only
    // EXPECT can be used, because a failing ASSERT returns without a value.
    const auto spoken = [&](const QString& name, const QString& words) {
        const QString clip = dir.filePath(name);
        QProcess speak;
        speak.start(espeak, {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-w"), clip, words});
        EXPECT_TRUE(speak.waitForFinished(30000));
        return Analyzer::firstMinute(clip).value_or(std::vector<qint16>());
    };
    const std::vector<qint16> first = spoken(QStringLiteral("first.wav"), QStringLiteral("please call me back about the invoice for the kitchen"));
    const std::vector<qint16> other = spoken(QStringLiteral("other.wav"), QStringLiteral("remember to buy milk bread and eggs on the way home"));
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(other.empty());

    // The recognizer is shared by the whole process, so whatever earlier tests let it hear is
    // dropped before the reference text is made.
    SpeechRecognizer::release();
    const std::optional<QString> fresh = SpeechRecognizer::transcribe(first, 60);
    ASSERT_TRUE(fresh);
    // The other sound goes through the same decoder between the two hearings of the first, without
    // a release. Averages carried over from it would show as a different text in the next line.
    ASSERT_TRUE(SpeechRecognizer::transcribe(other, 60));
    EXPECT_EQ(SpeechRecognizer::transcribe(first, 60), fresh);
    // After another release the first sound must again give the same text, so the reference itself
    // is repeatable and not a chance result.
    SpeechRecognizer::release();
    EXPECT_EQ(SpeechRecognizer::transcribe(first, 60), fresh);
    SpeechRecognizer::release();
}

} // namespace
