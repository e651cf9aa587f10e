#include "platform/SpeechRecognizer.h"

#include "platform/MemoryUse.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <pocketsphinx.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/feat.h>
#include <vector>

namespace {

const char* const modelFolder = "/usr/share/pocketsphinx/model/en-us";

QByteArray modelPath(const char* name) { return QByteArray(modelFolder) + '/' + name; }

// A decoder holds the whole English model, some 100 MB, and takes a second or
// two to load it. One decoder serves every sound in turn and is kept while
// sounds are left to hear; before each sound its running averages are set back to
// where a new decoder starts, so each sound is heard exactly as by a fresh one.
class Decoder {
public:
    ~Decoder() { close(); }

    bool open()
    {
        if (decoder_)
            return true;
        const QByteArray hmm = modelPath("en-us"), lm = modelPath("en-us.lm.bin"), dict = modelPath("cmudict-en-us.dict");
        config_ = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict", dict.constData(),
                              "-logfn", "/dev/null", nullptr);
        if (!config_)
            return false;
        decoder_ = ps_init(config_);
        if (!decoder_) {
            close();
            return false;
        }
        fresh_ = Means::of(cmnOf(decoder_));
        return true;
    }

    // Forgets what the sounds heard so far taught the decoder.
    ps_decoder_t* startAfresh()
    {
        if (cmn_t* cmn = cmnOf(decoder_))
            fresh_.restore(*cmn);
        ps_start_stream(decoder_);
        return decoder_;
    }

    void close()
    {
        const bool held = decoder_ != nullptr;
        if (decoder_)
            ps_free(decoder_);
        if (config_)
            cmd_ln_free_r(config_);
        decoder_ = nullptr;
        config_ = nullptr;
        // The model is some 40 MB of small pieces the heap would keep.
        if (held)
            MemoryUse::giveBackFreed();
    }

    bool isOpen() const { return decoder_ != nullptr; }

private:
    static cmn_t* cmnOf(ps_decoder_t* decoder)
    {
        feat_t* features = ps_get_feat(decoder);
        return features ? features->cmn_struct : nullptr;
    }

    // The cepstral means a decoder adjusts from every sound it hears.
    struct Means {
        std::vector<mfcc_t> mean, variance, sum;
        int32 frames = 0;

        static Means of(const cmn_t* cmn)
        {
            Means kept;
            if (!cmn)
                return kept;
            const auto copy = [cmn](const mfcc_t* from) { return from ? std::vector<mfcc_t>(from, from + cmn->veclen) : std::vector<mfcc_t>(); };
            kept.mean = copy(cmn->cmn_mean);
            kept.variance = copy(cmn->cmn_var);
            kept.sum = copy(cmn->sum);
            kept.frames = cmn->nframe;
            return kept;
        }

        void restore(cmn_t& cmn) const
        {
            const auto put = [](const std::vector<mfcc_t>& from, mfcc_t* to) {
                if (to && !from.empty())
                    std::copy(from.begin(), from.end(), to);
            };
            put(mean, cmn.cmn_mean);
            put(variance, cmn.cmn_var);
            put(sum, cmn.sum);
            cmn.nframe = frames;
        }
    };

    cmd_ln_t* config_ = nullptr;
    ps_decoder_t* decoder_ = nullptr;
    Means fresh_;
};

// The one decoder and its turn: one sound at a time.
struct Shared {
    std::mutex turn;
    Decoder decoder;
    // Asked to let the model go while a sound was being heard.
    std::atomic<bool> closeAfterUse {false};
};

Shared& shared()
{
    static Shared one;
    return one;
}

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
    Shared& one = shared();
    const std::lock_guard turn(one.turn);
    if (!one.decoder.open())
        return std::nullopt;
    ps_decoder_t* decoder = one.decoder.startAfresh();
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
    if (one.closeAfterUse.exchange(false))
        one.decoder.close();
    return words;
}

void SpeechRecognizer::release()
{
    Shared& one = shared();
    one.closeAfterUse = true;
    // Never waits: a sound being heard lets the model go when it is done.
    std::unique_lock turn(one.turn, std::try_to_lock);
    if (!turn.owns_lock())
        return;
    one.closeAfterUse = false;
    one.decoder.close();
}

bool SpeechRecognizer::holdsModel()
{
    Shared& one = shared();
    const std::lock_guard turn(one.turn);
    return one.decoder.isOpen();
}
