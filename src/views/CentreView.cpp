/*
 * Turns a view mode into its stored text or its place in the switch, and back. The two tables are
 * parallel, so one index must mean the same mode in both; rawValue() relies on that by going
 * through segment(). Unmatched input gives the graph.
 */
#include "views/CentreView.h"

#include <array>

namespace {

constexpr std::array<ViewMode, 5> order {ViewMode::graph, ViewMode::list, ViewMode::cloud, ViewMode::grid, ViewMode::folder};
const std::array<QString, 5> raws {QStringLiteral("graph"), QStringLiteral("list"), QStringLiteral("cloud"),
    QStringLiteral("grid"), QStringLiteral("folder")};

} // namespace

namespace ViewModes {

QString rawValue(ViewMode mode) { return raws[size_t(segment(mode))]; }

ViewMode fromRaw(const QString& raw)
{
    for (size_t i = 0; i < raws.size(); ++i)
        if (raws[i] == raw)
            return order[i];
    return ViewMode::graph;
}

int segment(ViewMode mode)
{
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == mode)
            return int(i);
    return 0;
}

ViewMode atSegment(int segment) { return segment >= 0 && segment < int(order.size()) ? order[size_t(segment)] : ViewMode::graph; }

} // namespace ViewModes
