#include "platform/TextRecognizer.h"

#include <QDir>
#include <string>
#include <QFile>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <leptonica/allheaders.h>

// tesseract parallelises inside one recognition with OpenMP. Reading already runs
// several files at once, and OpenMP's spinning worker threads then make every
// recognition many times slower on a busy machine, so each reading thread asks
// for one thread only. Weak: a tesseract built without OpenMP has no such calls.
extern "C" void omp_set_num_threads(int) __attribute__((weak));
extern "C" void omp_set_max_active_levels(int) __attribute__((weak));

namespace {

void oneThreadEach()
{
    thread_local bool done = false;
    if (done)
        return;
    done = true;
    if (omp_set_num_threads)
        omp_set_num_threads(1);
    if (omp_set_max_active_levels)
        omp_set_max_active_levels(0);
}

const char* const kDataFolder = "/usr/share/tesseract-ocr/5/tessdata";
// A hostile picture must not hold a reading thread for long.
constexpr int kDeadlineMs = 30000;
// The fast level reads a copy of half the size, but never below this; a larger
// picture handed in for the fast level so still gives it more detail.
constexpr int kFastFloorPixels = 1000;

QString dataFolder()
{
    const QByteArray env = qgetenv("TESSDATA_PREFIX");
    return env.isEmpty() ? QString::fromLatin1(kDataFolder) : QString::fromLocal8Bit(env);
}

struct Engine {
    tesseract::TessBaseAPI api;
};

std::unique_ptr<Engine> startEngine(const QString& languages)
{
    // The image library under the engine writes its complaints about odd
    // pictures ("pixScanForForeground: invalid box") straight to standard
    // error; a picture it cannot use simply yields no text here.
    static std::once_flag quiet;
    std::call_once(quiet, [] { setMsgSeverity(L_SEVERITY_NONE); });
    auto engine = std::make_unique<Engine>();
    const QByteArray folder = QDir(dataFolder()).absolutePath().toLocal8Bit();
    const QByteArray langs = languages.toLatin1();
    // The library's own notes ("Estimating resolution as …") go nowhere from
    // the start, its loading included: they are no message for the person.
    const std::vector<std::string> names {"debug_file", "user_defined_dpi"};
    const std::vector<std::string> values {"/dev/null", "96"};
    if (engine->api.Init(folder.constData(), langs.constData(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0)
        return nullptr;
    engine->api.SetPageSegMode(tesseract::PSM_AUTO);
    return engine;
}

// Engines are large (an English and Arabic one holds its models in memory) and
// slow to start, so they are shared: a recognition borrows an idle engine of
// its language set and gives it back; a new one starts only when all are busy.
// A language set whose engine failed to start is not tried again.
class EnginePool {
public:
    std::unique_ptr<Engine> borrow(const QString& languages)
    {
        {
            std::lock_guard lock(mutex_);
            if (broken_.contains(languages))
                return nullptr;
            std::vector<std::unique_ptr<Engine>>& idle = idle_[languages];
            if (!idle.empty()) {
                std::unique_ptr<Engine> engine = std::move(idle.back());
                idle.pop_back();
                return engine;
            }
        }
        std::unique_ptr<Engine> engine = startEngine(languages);
        if (!engine) {
            std::lock_guard lock(mutex_);
            broken_.insert(languages);
        }
        return engine;
    }

    void giveBack(const QString& languages, std::unique_ptr<Engine> engine)
    {
        engine->api.Clear();
        std::lock_guard lock(mutex_);
        idle_[languages].push_back(std::move(engine));
    }

private:
    std::mutex mutex_;
    std::map<QString, std::vector<std::unique_ptr<Engine>>> idle_;
    std::set<QString> broken_;
};

EnginePool& pool()
{
    static EnginePool shared;
    return shared;
}

// One engine on loan for the length of a recognition, returned however it ends.
class EngineLoan {
public:
    explicit EngineLoan(QString languages)
        : languages_(std::move(languages))
        , engine_(pool().borrow(languages_))
    {
    }
    ~EngineLoan()
    {
        if (engine_)
            pool().giveBack(languages_, std::move(engine_));
    }
    EngineLoan(const EngineLoan&) = delete;
    EngineLoan& operator=(const EngineLoan&) = delete;
    Engine* get() const { return engine_.get(); }

private:
    QString languages_;
    std::unique_ptr<Engine> engine_;
};

} // namespace

QStringList TextRecognizer::installedLanguages()
{
    QStringList found;
    for (const char* code : {"eng", "ara"}) {
        if (QFile::exists(dataFolder() + QLatin1Char('/') + QLatin1String(code) + QStringLiteral(".traineddata")))
            found << QLatin1String(code);
    }
    return found;
}

std::optional<QStringList> TextRecognizer::recognise(const QImage& picture, Level level, bool careful, const QStringList& languages)
{
    if (picture.isNull() || picture.width() < 3 || picture.height() < 3 || languages.isEmpty())
        return std::nullopt;
    oneThreadEach();
    const EngineLoan loan(languages.join(QLatin1Char('+')));
    Engine* engine = loan.get();
    if (!engine)
        return std::nullopt;

    QImage image = picture;
    const int longer = qMax(image.width(), image.height());
    if (level == Level::fast && longer > kFastFloorPixels) {
        const int side = qMax(kFastFloorPixels, longer / 2);
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    image = image.convertToFormat(QImage::Format_Grayscale8);

    tesseract::TessBaseAPI& api = engine->api;
    api.SetVariable("tessedit_enable_dict_correction", careful ? "1" : "0");
    api.SetImage(image.constBits(), image.width(), image.height(), 1, int(image.bytesPerLine()));
    tesseract::ETEXT_DESC monitor;
    monitor.set_deadline_msecs(kDeadlineMs);
    const bool ok = api.Recognize(&monitor) == 0 && !monitor.deadline_exceeded();
    if (!ok)
        return std::nullopt;

    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!text)
                continue;
            const QString line = QString::fromUtf8(text.get()).trimmed();
            if (!line.isEmpty())
                lines << line;
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    return lines;
}

bool TextRecognizer::start(const QStringList& languages)
{
    if (languages.isEmpty())
        return false;
    const EngineLoan loan(languages.join(QLatin1Char('+')));
    return loan.get() != nullptr;
}
