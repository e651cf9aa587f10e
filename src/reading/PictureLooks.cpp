#include "reading/PictureLooks.h"

#include "core/Prints.h"

#include "reading/Analyzer.h"

#include <QColor>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int side = 64;       // the picture is looked at in this size
constexpr int cells = 2;       // grid of cells × cells colour histograms
constexpr int levels = 4;      // per colour channel: 4 × 4 × 4 bins
constexpr int thumbSide = 8;   // grey thumbnail of 8 × 8
// How much the layout of light and dark counts against the colours.
constexpr float thumbWeight = 0.5f;

struct Share {
    int bin[2];
    float weight[2];
};

Share share(int value)
{
    const float position = (float(value) + 0.5f) * levels / 256.0f - 0.5f;
    const int low = int(std::floor(position));
    const float up = position - float(low);
    return {{std::clamp(low, 0, levels - 1), std::clamp(low + 1, 0, levels - 1)}, {1.0f - up, up}};
}

void scaleToLength(std::vector<float>& values, size_t from, size_t to, float length)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(values[i]) * values[i];
    if (sum <= 0)
        return;
    const float factor = float(length / std::sqrt(sum));
    for (size_t i = from; i < to; ++i)
        values[i] *= factor;
}

} // namespace

bool PictureLookRequest::perform(const QImage& picture)
{
    results = Looks::descriptor(picture);
    return !results.empty();
}

namespace Looks {

std::vector<float> descriptor(const QImage& picture)
{
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1)
        return {};
    const QImage small =
        picture.convertToFormat(QImage::Format_RGB32).scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int bins = levels * levels * levels;
    const size_t histogramSize = size_t(cells * cells * bins);
    std::vector<float> values(histogramSize + thumbSide * thumbSide, 0.0f);

    const int cellSide = side / cells;
    const int thumbCell = side / thumbSide;
    for (int y = 0; y < side; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(small.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            const QRgb pixel = line[x];
            // Each channel shares its pixel between the two nearest bins, so a slight
            // change of colour moves a little weight instead of a whole pixel.
            Share r = share(qRed(pixel)), g = share(qGreen(pixel)), b = share(qBlue(pixel));
            float* cell = &values[size_t(((y / cellSide) * cells + x / cellSide) * bins)];
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j)
                    for (int k = 0; k < 2; ++k)
                        cell[(r.bin[i] * levels + g.bin[j]) * levels + b.bin[k]] += r.weight[i] * g.weight[j] * b.weight[k];
            values[histogramSize + size_t((y / thumbCell) * thumbSide + x / thumbCell)] += float(qGray(pixel));
        }
    }
    // Square roots of the bin shares make the Euclidean distance of two histograms
    // behave like the Hellinger distance: a few strong colours do not drown the rest.
    for (size_t i = 0; i < histogramSize; ++i)
        values[i] = std::sqrt(values[i]);
    scaleToLength(values, 0, histogramSize, std::sqrt(1.0f - thumbWeight * thumbWeight));

    // The thumbnail counts by its pattern of light and dark, not its overall brightness.
    double mean = 0;
    for (size_t i = histogramSize; i < values.size(); ++i)
        mean += values[i];
    mean /= double(values.size() - histogramSize);
    for (size_t i = histogramSize; i < values.size(); ++i)
        values[i] -= float(mean);
    scaleToLength(values, histogramSize, values.size(), thumbWeight);
    // A flat picture has no pattern: the colours alone then make the whole length.
    scaleToLength(values, 0, values.size(), 1.0f);
    return values;
}

std::optional<QByteArray> look(const QImage& picture)
{
    const auto done = std::dynamic_pointer_cast<PictureLookRequest>(
        Analyzer::runVision(std::make_shared<PictureLookRequest>(), picture));
    if (!done || done->results.empty())
        return std::nullopt;
    return Looks::data(done->results);
}

std::vector<float> vector(const QByteArray& bytes) { return Prints::vector(bytes); }

QByteArray data(const std::vector<float>& values) { return Prints::data(values); }

float distance(const std::vector<float>& a, const std::vector<float>& b) { return Prints::distance(a, b); }

} // namespace Looks
