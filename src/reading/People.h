#pragma once

#include "core/DariVado.h"
#include "reading/VisionRequest.h"

#include <QImage>
#include <QRectF>
#include <QUuid>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

// Face rectangles of a picture, through the reading gate.
class FaceRectanglesRequest : public VisionRequest {
public:
    struct Observation {
        QRectF box; // fractions of the picture, origin at the lower left
        double confidence = 0;
    };
    Type type() const override { return Type::faceRectangles; }
    bool perform(const QImage& picture) override;
    std::shared_ptr<VisionRequest> makeBlank() const override { return std::make_shared<FaceRectanglesRequest>(); }

    std::vector<Observation> results;
};

// The feature print of a face cut-out, through the reading gate.
class FacePrintRequest : public VisionRequest {
public:
    Type type() const override { return Type::featurePrint; }
    bool perform(const QImage& picture) override;
    std::shared_ptr<VisionRequest> makeBlank() const override { return std::make_shared<FacePrintRequest>(); }

    std::vector<float> results; // empty when no print could be made
};

class Defaults;
class QThreadPool;

// Finds faces, turns them into prints, recognises the people the user named and
// gathers the unnamed faces into groups of look-alikes. Its only state is the
// list of named people, kept in the user defaults under "people".
namespace People {

using Vector = std::vector<float>;

// Two prints closer than this show the same person. Calibrated on aligned real
// portraits (five men, eleven photos each): prints of different men never came
// closer than 0.45, while about a third of the pairs of one man's photos lie
// under it (the closest half within 0.47). Below the closest stranger, so a face
// is rather left in a group of its own than put with someone else.
constexpr float sameness = 0.44f;
// Two faces of one video closer than this are one face. Frames of a compressed
// movie move the print of one face as far as a new photo does, so the bar is
// the same as for photos.
constexpr float sameInVideo = sameness;
// A refused face removes the examples this close to it (the print naming took from it).
constexpr float samePrint = 0.05f;
constexpr int examplesKept = 40;
constexpr int facesPerPicture = 8;
constexpr int smallestFacePixels = 48;
constexpr double leastConfidence = 0.6;

struct Person {
    QString name;
    std::vector<QByteArray> examples;
    std::optional<std::vector<QByteArray>> notExamples;
    bool operator==(const Person&) const = default;
};

struct Group {
    struct Member {
        QUuid item;
        DariVado::Face face;
    };
    QUuid id = QUuid::createUuid();
    std::optional<QString> name;
    std::vector<Member> members;
    QList<QUuid> photoIDs() const;
};

std::vector<DariVado::Face> faces(const QImage& picture);
// The face cut out with a margin of `room` times its size on every side,
// clipped to the picture; none when less than 8 pixels remain either way.
std::optional<QImage> crop(const QImage& picture, const std::vector<double>& box, double room = 0.25);

Vector vector(const QByteArray& print);
QByteArray data(const Vector& vector);
Vector normalised(Vector vector);
float distance(const Vector& a, const Vector& b);

std::optional<QString> who(const DariVado::Face& face, const std::vector<Person>& among);
std::vector<Group> groups(const std::vector<DariVado>& files, const std::vector<Person>& people);
QStringList names(const DariVado& file, const std::vector<Person>& people);

// Calls done on the main thread with the face cut out of the file's thumbnail,
// cut on the given pool; never when the face cannot be cut out.
void picture(const DariVado::Face& face, const QString& path, QThreadPool& pool, std::function<void(QImage)> done);

// The named people, kept in a defaults domain under "people" (an in-memory
// domain for demo runs and tests). Safe to use from any thread.
class Store {
public:
    explicit Store(Defaults& domain);
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // A snapshot.
    std::vector<Person> all() const;
    void setAll(const std::vector<Person>& people);
    // Forgets what was loaded, so the next read goes to the domain again.
    void reload();

    // Changes and stores the list of named people.
    void name(const std::vector<DariVado::Face>& faces, const QString& name);
    void notThem(const std::vector<DariVado::Face>& faces, const QString& name);
    void forget(const QString& name);

private:
    const std::vector<Person>& current() const;
    void store(std::vector<Person> people);
    void change(const std::function<bool(std::vector<Person>&)>& edit);

    Defaults& domain_;
    mutable std::mutex mutex_;
    mutable std::optional<std::vector<Person>> loaded_;
    // Stored entries that do not decode: kept and written back unchanged, so a
    // damaged entry never costs the user the rest of their people, nor itself.
    mutable nlohmann::json damaged_ = nlohmann::json::array();
};

} // namespace People
