#include "platform/SpeechRecognizer.h"

#include <QElapsedTimer>
#include <QFile>
#include <condition_variable>
#include <mutex>
#include <pocketsphinx.h>

namespace {

const char* const modelFolder = "/usr/share/pocketsphinx/model/en-us";

QByteArray modelPath(const char* name) { return QByteArray(modelFolder) + '/' + name; }

// Every decoder loads the whole English model, some 40 MB: readers of a folder
// of sounds each holding one were a big part of a reading's memory. Two at a
// time keep the sounds moving while the other readers read everything else.
constexpr int kDecodersAtOnce = 2;

class DecoderTurn {
public:
    DecoderTurn()
    {
        std::unique_lock lock(mutex());
        freed().wait(lock, [] { return inUse() < kDecodersAtOnce; });
        ++inUse();
    }
    ~DecoderTurn()
    {
        {
            const std::lock_guard lock(mutex());
            --inUse();
        }
        freed().notify_one();
    }
    DecoderTurn(const DecoderTurn&) = delete;
    DecoderTurn& operator=(const DecoderTurn&) = delete;

private:
    static std::mutex& mutex()
    {
        static std::mutex shared;
        return shared;
    }
    static std::condition_variable& freed()
    {
        static std::condition_variable shared;
        return shared;
    }
    static int& inUse()
    {
        static int count = 0;
        return count;
    }
};

} // namespace

bool SpeechRecognizer::isAvailable()
{
    return QFile::exists(QString::fromLatin1(modelPath("en-us") + "/mdef")) && QFile::exists(QString::fromLatin1(modelPath("en-us.lm.bin")))
        && QFile::exists(QString::fromLatin1(modelPath("cmudict-en-us.dict")));
}

std::optional<QString> SpeechRecognizer::transcribe(const std::vector<qint16>& samples, double maxSeconds)
{
    if (!isAvailable())
        return std::nullopt;
    const DecoderTurn turn;
    const QByteArray hmm = modelPath("en-us"), lm = modelPath("en-us.lm.bin"), dict = modelPath("cmudict-en-us.dict");
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict", dict.constData(),
                                   "-logfn", "/dev/null", nullptr);
    if (!config)
        return std::nullopt;
    ps_decoder_t* decoder = ps_init(config);
    if (!decoder) {
        cmd_ln_free_r(config);
        return std::nullopt;
    }
    QElapsedTimer watch;
    watch.start();
    bool finished = ps_start_utt(decoder) >= 0;
    // Fed in slices of a second, so that a stuck recognition gives up in time.
    constexpr size_t slice = 16000;
    for (size_t at = 0; finished && at < samples.size(); at += slice) {
        if (watch.elapsed() > qint64(maxSeconds * 1000)) {
            finished = false;
            break;
        }
        const size_t count = std::min(slice, samples.size() - at);
        if (ps_process_raw(decoder, samples.data() + at, count, FALSE, FALSE) < 0)
            finished = false;
    }
    std::optional<QString> words;
    if (ps_end_utt(decoder) >= 0 && finished) {
        int32 score = 0;
        const char* hypothesis = ps_get_hyp(decoder, &score);
        words = hypothesis ? QString::fromUtf8(hypothesis).simplified() : QString();
    }
    ps_free(decoder);
    cmd_ln_free_r(config);
    return words;
}
