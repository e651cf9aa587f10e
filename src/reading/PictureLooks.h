#pragma once

#include "reading/VisionRequest.h"

#include <QByteArray>
#include <QImage>
#include <optional>
#include <vector>

// The look of a picture: a visual fingerprint that lets the planner tell which
// project a picture resembles when nothing in its name or text says so. Our own
// descriptor: colour histograms of a 2×2 grid and a small grey thumbnail, as
// 32-bit floats scaled to length 1 (stored as raw bytes in machine order).
// The look of a picture as one request of the reading gate.
class PictureLookRequest : public VisionRequest {
public:
    Type type() const override { return Type::featurePrint; }
    bool perform(const QImage& picture) override;
    std::shared_ptr<VisionRequest> makeBlank() const override { return std::make_shared<PictureLookRequest>(); }

    std::vector<float> results; // empty when the picture gave no look
};

namespace Looks {

// The look of a picture, made through the reading gate; none for an empty
// picture or when the gate could not run the request.
std::optional<QByteArray> look(const QImage& picture);
// The descriptor itself, before it is stored as bytes; empty for an empty picture.
std::vector<float> descriptor(const QImage& picture);

// Stored prints: raw floats in machine byte order.
std::vector<float> vector(const QByteArray& data);
QByteArray data(const std::vector<float>& vector);
// Euclidean distance; 2.0 when either is empty or their lengths differ.
float distance(const std::vector<float>& a, const std::vector<float>& b);

} // namespace Looks
