/*
 * Finds faces in a picture, turns each into a print, and recognises people by how close prints lie
 * to each other. A picture goes through two requests run by the Analyzer: one gives the face
 * boxes, the other gives a print for each cut-out. Matching compares a face with the examples and
 * refusals of each named person, and both grouping and listing names build on that one decision.
 * The list of people is loaded on first use and shared under a mutex; edits work on a copy that is
 * then written back as a whole, together with the stored entries that could not be decoded.
 */
#include "reading/People.h"

#include "core/Defaults.h"
#include "core/Prints.h"
#include "platform/FaceDetector.h"
#include "reading/Analyzer.h"
#include "core/TextMatch.h"

#include <QCoreApplication>
#include <QSet>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

const QString peopleKey = QStringLiteral("people");


// Prints are raw bytes, which a JSON string cannot hold as they are, so each is written as Base64
// text. The order is kept, because keepNewest takes the front of a list to be the oldest.
nlohmann::json printsToJson(const std::vector<QByteArray>& prints)
{
    nlohmann::json array = nlohmann::json::array();
    for (const QByteArray& print : prints)
        array.push_back(print.toBase64().toStdString());
    return array;
}

// One item that is not a string rejects the whole list, so the caller never gets a list with
// silent gaps. An empty array is valid and gives an empty list.
std::optional<std::vector<QByteArray>> printsFromJson(const nlohmann::json& json)
{
    if (!json.is_array())
        return std::nullopt;
    std::vector<QByteArray> prints;
    for (const nlohmann::json& item : json) {
        if (!item.is_string())
            return std::nullopt;
        prints.push_back(QByteArray::fromBase64(QByteArray::fromStdString(item.get<std::string>())));
    }
    return prints;
}

// A person needs a name and a list of examples. If any part has the wrong shape the result is
// none, and Store::current then keeps the raw entry aside instead of loading half a person.
std::optional<People::Person> personFromJson(const nlohmann::json& json)
{
    if (!json.is_object() || !json.contains("name") || !json["name"].is_string() || !json.contains("examples"))
        return std::nullopt;
    People::Person person;
    person.name = QString::fromStdString(json["name"].get<std::string>());
    std::optional<std::vector<QByteArray>> examples = printsFromJson(json["examples"]);
    if (!examples)
        return std::nullopt;
    person.examples = std::move(*examples);
    // A missing or null list means nothing was ever refused; a list that is present but malformed
    // fails the whole person.
    if (json.contains("notExamples") && !json["notExamples"].is_null()) {
        person.notExamples = printsFromJson(json["notExamples"]);
        if (!person.notExamples)
            return std::nullopt;
    }
    return person;
}

nlohmann::json personToJson(const People::Person& person)
{
    nlohmann::json json = {{"name", person.name.toStdString()}, {"examples", printsToJson(person.examples)}};
    // The key is left out when there is no list, so loading gives back the same person, with no
    // list rather than an empty one.
    if (person.notExamples)
        json["notExamples"] = printsToJson(*person.notExamples);
    return json;
}

// New prints are appended at the end, so the oldest are dropped from the front: of 43 prints the
// first 3 go and 40 stay.
void keepNewest(std::vector<QByteArray>& prints)
{
    if (prints.size() > size_t(People::examplesKept))
        prints.erase(prints.begin(), prints.end() - People::examplesKept);
}

// Starts at 2.0, the largest distance two vectors of length 1 can have. An empty list therefore
// gives 2.0, which is far above sameness and matches nobody.
float nearest(const People::Vector& vector, const std::vector<QByteArray>& prints)
{
    float best = 2.0f;
    for (const QByteArray& print : prints)
        best = std::min(best, People::distance(vector, People::vector(print)));
    return best;
}

// Counts photos, not faces: two faces of a group in one photo count once.
int photoCount(const People::Group& group) { return int(group.photoIDs().size()); }

void sortByPhotos(std::vector<People::Group>& groups)
{
    // A stable sort keeps groups with equally many photos in the order they were first met.
    std::stable_sort(groups.begin(), groups.end(), [](const People::Group& a, const People::Group& b) { return photoCount(a) > photoCount(b); });
}

} // namespace

// A picture without faces is a success with empty results; only a null picture fails.
bool FaceRectanglesRequest::perform(const QImage& picture)
{
    results.clear();
    if (picture.isNull())
        return false;
    for (const FaceDetector::Detection& detection : FaceDetector::detect(picture)) {
        const QRectF& r = detection.box;
        // The box is turned from an upper-left to a lower-left origin, which crop() expects. A
        // face at y 0.1 with height 0.3 ends at 0.4 from the top, so its new y is 0.6.
        results.push_back({QRectF(r.x(), 1.0 - (r.y() + r.height()), r.width(), r.height()), detection.confidence});
    }
    return true;
}

bool FacePrintRequest::perform(const QImage& picture)
{
    results = FaceDetector::print(picture);
    return !results.empty();
}

QList<QUuid> People::Group::photoIDs() const
{
    QList<QUuid> ids;
    QSet<QUuid> seen;
    for (const Member& member : members)
        if (!seen.contains(member.item)) {
            seen.insert(member.item);
            ids.append(member.item);
        }
    return ids;
}

std::vector<DariVado::Face> People::faces(const QImage& picture)
{
    std::vector<DariVado::Face> found;
    // A face is kept only when it is at least that many pixels wide, so a
    // narrower picture (an icon) holds none: the detector is not asked.
    if (picture.isNull() || picture.width() < smallestFacePixels)
        return found;
    // The results are read from the request that runVision returns, not from the one passed in, so
    // it is cast back to its own type. A null result counts as no faces.
    const auto request = std::dynamic_pointer_cast<FaceRectanglesRequest>(
        Analyzer::runVision(std::make_shared<FaceRectanglesRequest>(), picture));
    if (!request)
        return found;
    std::vector<FaceRectanglesRequest::Observation> kept;
    // Box widths are fractions, so they are multiplied by the picture width before the test. In a
    // picture 1400 pixels wide, a face of 0.04 is 56 pixels and stays, while one of 0.03 is 42
    // pixels and goes.
    for (const FaceRectanglesRequest::Observation& face : request->results)
        if (face.box.width() * picture.width() >= smallestFacePixels && face.confidence > leastConfidence)
            kept.push_back(face);
    // Keeps the first eight in the detector's order; nothing is sorted here.
    if (kept.size() > size_t(facesPerPicture))
        kept.resize(size_t(facesPerPicture));
    for (const FaceRectanglesRequest::Observation& face : kept) {
        const std::vector<double> box {face.box.x(), face.box.y(), face.box.width(), face.box.height()};
        // A face that cannot be cut out or printed is skipped without giving up the others.
        const std::optional<QImage> cut = crop(picture, box, 0.25);
        if (!cut)
            continue;
        const auto printed = std::dynamic_pointer_cast<FacePrintRequest>(Analyzer::runVision(std::make_shared<FacePrintRequest>(), *cut));
        if (!printed || printed->results.empty())
            continue;
        // The box is stored without the margin and as fractions, so picture() can later cut the
        // same face from a thumbnail of another size.
        found.push_back({box, data(normalised(printed->results))});
    }
    return found;
}

std::optional<QImage> People::crop(const QImage& picture, const std::vector<double>& box, double room)
{
    if (picture.isNull() || box.size() != 4)
        return std::nullopt;
    const double W = picture.width(), H = picture.height();
    // Turns fractions with a lower-left origin into pixels counted from the top. In a picture of
    // 1000 × 800 the box 0.4, 0.5, 0.2, 0.3 becomes x 400, y 160, width 200, height 240; a room of
    // 0.25 then widens it to 350, 100, 300, 360.
    QRectF r(box[0] * W, (1.0 - (box[1] + box[3])) * H, box[2] * W, box[3] * H);
    r.adjust(-room * r.width(), -room * r.height(), room * r.width(), room * r.height());
    // Clipping comes before the size test, so a face mostly outside the picture is judged by what
    // is left of it.
    r = r.intersected(QRectF(0, 0, W, H));
    if (r.width() < 8 || r.height() < 8)
        return std::nullopt;
    // Rounding outwards keeps partly covered pixels. It cannot leave the picture, because the
    // clipped edges lie between 0 and the whole-numbered width and height.
    const int left = int(std::floor(r.left())), top = int(std::floor(r.top()));
    const int right = int(std::ceil(r.right())), bottom = int(std::ceil(r.bottom()));
    return picture.copy(left, top, right - left, bottom - top);
}

People::Vector People::vector(const QByteArray& print) { return Prints::vector(print); }

QByteArray People::data(const Vector& vector) { return Prints::data(vector); }

People::Vector People::normalised(Vector vector) { return Prints::normalised(std::move(vector)); }

float People::distance(const Vector& a, const Vector& b) { return Prints::distance(a, b); }

// A person matches when their nearest example is under sameness and no refused print is as near as
// that example. With an example at 0.30 and a refusal at 0.25 the person is out, and another
// person at 0.40 can still win. Among several matches the nearest wins, and on a tie the earlier
// in the list.
std::optional<QString> People::who(const DariVado::Face& face, const std::vector<Person>& among)
{
    const Vector vector = People::vector(face.print);
    std::optional<QString> winner;
    float best = 0;
    for (const Person& person : among) {
        const float example = nearest(vector, person.examples);
        const float refusal = person.notExamples ? nearest(vector, *person.notExamples) : 2.0f;
        if (example < sameness && refusal > example && (!winner || example < best)) {
            winner = person.name;
            best = example;
        }
    }
    return winner;
}

// Goes through the faces once and puts each into a group at once. Groups are not merged
// afterwards, so the order of the files can change how unnamed faces are gathered.
std::vector<People::Group> People::groups(const std::vector<DariVado>& files, const std::vector<Person>& people)
{
    std::vector<Group> named;
    std::vector<Group> unnamed;
    // Runs parallel to unnamed: the same index means the same group, so both must grow together.
    // It saves decoding the prints again for every comparison.
    std::vector<std::vector<Vector>> unnamedVectors;
    for (const DariVado& file : files) {
        for (const DariVado::Face& face : file.findings().faces) {
            if (const std::optional<QString> person = who(face, people)) {
                auto group = std::find_if(named.begin(), named.end(), [&](const Group& g) { return g.name == person; });
                if (group == named.end()) {
                    named.push_back(Group {QUuid::createUuid(), person, {}});
                    group = named.end() - 1;
                }
                group->members.push_back({file.id, face});
                continue;
            }
            const Vector vector = People::vector(face.print);
            int bestGroup = -1;
            float best = 0;
            for (size_t g = 0; g < unnamed.size(); ++g) {
                float closest = 2.0f;
                // A group is as near as its closest member, so a face may join through one
                // look-alike even if it is far from the rest.
                for (const Vector& other : unnamedVectors[g])
                    closest = std::min(closest, distance(vector, other));
                if (bestGroup < 0 || closest < best) {
                    bestGroup = int(g);
                    best = closest;
                }
            }
            if (bestGroup >= 0 && best < sameness) {
                unnamed[size_t(bestGroup)].members.push_back({file.id, face});
                unnamedVectors[size_t(bestGroup)].push_back(vector);
            } else {
                // Ids are made anew on each call, so they do not identify a group from one call to
                // the next.
                unnamed.push_back(Group {QUuid::createUuid(), std::nullopt, {{file.id, face}}});
                unnamedVectors.push_back({vector});
            }
        }
    }
    // Sorting has to wait until all faces are placed, since moving unnamed groups earlier would
    // break their match with unnamedVectors.
    sortByPhotos(named);
    sortByPhotos(unnamed);
    // Named groups come first, however many photos the unnamed ones have.
    named.insert(named.end(), unnamed.begin(), unnamed.end());
    return named;
}

QStringList People::names(const DariVado& file, const std::vector<Person>& people)
{
    QStringList found;
    for (const DariVado::Face& face : file.findings().faces)
        if (const std::optional<QString> person = who(face, people); person && !found.contains(*person))
            found.append(*person);
    std::sort(found.begin(), found.end());
    return found;
}

// Adds the prints as examples to the person with that name, or creates the person. Spaces and tabs
// around the typed name are dropped; a blank name or an empty face list changes nothing.
void People::Store::name(const std::vector<DariVado::Face>& faces, const QString& typed)
{
    int start = 0, end = int(typed.size());
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(typed[start]))
        ++start;
    while (end > start && blank(typed[end - 1]))
        --end;
    const QString trimmed = typed.mid(start, end - start);
    if (trimmed.isEmpty() || faces.empty())
        return;
    std::vector<QByteArray> prints;
    for (const DariVado::Face& face : faces)
        prints.push_back(face.print);
    const QString key = TextMatch::key(trimmed);
    change([&](std::vector<Person>& people) {
        for (Person& person : people) {
            // Names are compared by their key, and the spelling already stored stays when the
            // person exists.
            if (TextMatch::key(person.name) == key) {
                person.examples.insert(person.examples.end(), prints.begin(), prints.end());
                keepNewest(person.examples);
                return true;
            }
        }
        Person person {trimmed, prints, std::nullopt};
        keepNewest(person.examples);
        people.push_back(std::move(person));
        return true;
    });
}

// Teaches that these faces are not this person: examples taken from them are removed, and their
// prints are added to the refusals that who() weighs against the examples.
void People::Store::notThem(const std::vector<DariVado::Face>& faces, const QString& name)
{
    const QString key = TextMatch::key(name);
    change([&](std::vector<Person>& people) {
        const auto person = std::find_if(people.begin(), people.end(), [&](const Person& p) { return TextMatch::key(p.name) == key; });
        // Returning false makes change() skip the write, so an unknown name leaves the stored list
        // alone.
        if (person == people.end())
            return false;
        std::vector<Vector> refused;
        for (const DariVado::Face& face : faces)
            refused.push_back(vector(face.print));
        // Without this, a print added by a wrong naming would stay an example and keep drawing
        // similar faces to this person.
        std::erase_if(person->examples, [&](const QByteArray& example) {
            const Vector v = vector(example);
            return std::any_of(refused.begin(), refused.end(), [&](const Vector& r) { return distance(v, r) < samePrint; });
        });
        std::vector<QByteArray> notExamples = person->notExamples.value_or(std::vector<QByteArray> {});
        for (const DariVado::Face& face : faces)
            notExamples.push_back(face.print);
        keepNewest(notExamples);
        person->notExamples = std::move(notExamples);
        return true;
    });
}

// Removes every entry whose name has the same key, along with its examples and refusals.
void People::Store::forget(const QString& name)
{
    const QString key = TextMatch::key(name);
    change([&](std::vector<Person>& people) {
        std::erase_if(people, [&](const Person& p) { return TextMatch::key(p.name) == key; });
        return true;
    });
}

void People::picture(const DariVado::Face& face, const QString& path, QThreadPool& pool, std::function<void(QImage)> done)
{
    // The face and path are captured by value, because the work runs after this call may have
    // returned.
    pool.start([face, path, done = std::move(done)] {
        if (face.box.size() != 4)
            return;
        const std::optional<QImage> thumbnail = Analyzer::thumbnail(path, 1400);
        if (!thumbnail)
            return;
        const std::optional<QImage> cut = crop(*thumbnail, face.box, 0.35);
        // The application object may already be gone when the pool gets here during shutdown. The
        // queued call below runs done on that object's thread, not on the pool's.
        if (!cut || !QCoreApplication::instance())
            return;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [done, image = *cut] { done(image); }, Qt::QueuedConnection);
    });
}

// Only a reference is kept, so the domain must outlive the store. Nothing is read until the list
// is first needed.
People::Store::Store(Defaults& domain) : domain_(domain) {}

// Call with the mutex held.
const std::vector<People::Person>& People::Store::current() const
{
    // Fills the list and the damaged entries together, once; later calls use the cached list until
    // reload().
    if (!loaded_) {
        std::vector<Person> people;
        damaged_ = nlohmann::json::array();
        const nlohmann::json stored = domain_.value(peopleKey);
        if (stored.is_array()) {
            for (const nlohmann::json& entry : stored) {
                if (std::optional<Person> person = personFromJson(entry))
                    people.push_back(std::move(*person));
                else
                    damaged_.push_back(entry);
            }
        } else if (!stored.is_null()) {
            // A stored value that is not a list is kept as one damaged entry, so the next write
            // puts it inside the new list instead of overwriting it.
            damaged_.push_back(stored);
        }
        loaded_ = std::move(people);
    }
    return *loaded_;
}

// Call with the mutex held.
void People::Store::store(std::vector<Person> people)
{
    nlohmann::json array = nlohmann::json::array();
    for (const Person& person : people)
        array.push_back(personToJson(person));
    // Damaged entries go after the good ones, so they may change place in the list but not
    // content.
    for (const nlohmann::json& entry : damaged_)
        array.push_back(entry);
    // The list is moved only after the loop above has read it.
    loaded_ = std::move(people);
    domain_.set(peopleKey, array);
}

// Changes the list under the lock, so two changes never lose each other.
void People::Store::change(const std::function<bool(std::vector<Person>&)>& edit)
{
    std::lock_guard guard(mutex_);
    // The edit works on a copy, so returning false leaves the cached list untouched. It must not
    // call the store's public methods, because the mutex is held and cannot be locked twice by one
    // thread.
    std::vector<Person> people = current();
    if (edit(people))
        store(std::move(people));
}

std::vector<People::Person> People::Store::all() const
{
    std::lock_guard guard(mutex_);
    // The copy is made before the lock is released, so the caller can use it while other threads
    // change the list.
    return current();
}

void People::Store::setAll(const std::vector<Person>& people)
{
    std::lock_guard guard(mutex_);
    current(); // learn which stored entries are damaged, so they are kept
    store(people);
}

void People::Store::reload()
{
    std::lock_guard guard(mutex_);
    // Only drops the cached state; the domain is read by the next call that needs the list.
    loaded_.reset();
    damaged_ = nlohmann::json::array();
}
