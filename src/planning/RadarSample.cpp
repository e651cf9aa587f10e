/*
 * Chooses the few files that stand for a folder and puts each into one of five groups. pick drops
 * cloud-only files, orders the rest newest first, then walks that order twice: once for a variety
 * of extensions, once to fill the places left. Both walks share the taken flags, so neither picks
 * an entry again.
 */
#include "planning/RadarSample.h"

#include <QSet>
#include <algorithm>

namespace {

bool nameSaysScreenshot(const QString& name)
{
    const QString lower = name.toLower();
    return lower.contains(QLatin1String("screenshot")) || lower.contains(QLatin1String("screen shot"))
        || lower.contains(QLatin1String("cleanshot"));
}

} // namespace

int RadarSample::groupOf(const DariVado& file)
{
    using K = DariVado::Kind;
    // The name is tested before the kind, so a PDF called "Screenshot 3" lands in group 0, not 2.
    if (file.kind == K::screenshot || nameSaysScreenshot(file.name()))
        return 0;
    switch (file.kind) {
    case K::photo:
    case K::image:
        return 1;
    case K::pdf:
    case K::document:
    case K::text:
    case K::spreadsheet:
    case K::presentation:
        return 2;
    case K::installer:
        return 3;
    default:
        return 4;
    }
}

std::vector<RadarSample> RadarSample::pick(const std::vector<DariVado>& files)
{
    std::vector<const DariVado*> order;
    for (const DariVado& file : files)
        if (!file.isCloudOnly)
            order.push_back(&file);
    // A file without a date counts as the oldest; equal dates keep listing order.
    std::stable_sort(order.begin(), order.end(), [](const DariVado* a, const DariVado* b) {
        // Two undated files compare false both ways, which makes them equal and keeps the ordering
        // valid for the sort.
        if (!a->modified || !b->modified)
            return a->modified.has_value() && !b->modified.has_value();
        return *a->modified > *b->modified;
    });

    std::vector<RadarSample> picked;
    std::vector<bool> taken(order.size(), false);
    auto take = [&](size_t i) {
        taken[i] = true;
        picked.push_back({order[i]->url, order[i]->kind, groupOf(*order[i])});
    };

    QSet<QString> extensions;
    // With pdf, PDF, jpg from newest to oldest, this pass takes pdf and jpg; the next one adds PDF
    // last.
    for (size_t i = 0; i < order.size() && picked.size() < size_t(most); ++i) {
        const QString extension = order[i]->extension().toLower();
        if (extensions.contains(extension))
            continue;
        extensions.insert(extension);
        take(i);
    }
    for (size_t i = 0; i < order.size() && picked.size() < size_t(most); ++i)
        if (!taken[i])
            take(i);
    return picked;
}
