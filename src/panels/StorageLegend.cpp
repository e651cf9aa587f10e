#include "panels/StorageLegend.h"

#include "core/AppConfig.h"
#include "core/L.h"
#include "design/VKLabel.h"
#include "design/VKType.h"
#include "panels/StorageColor.h"
#include "panels/StorageUI.h"
#include "storage/StorageText.h"

#include <QBoxLayout>
#include <QMouseEvent>

ClickRow::ClickRow(QWidget* parent)
    : QWidget(parent)
{
}

void ClickRow::mousePressEvent(QMouseEvent* event)
{
    if (!click) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    click();
}

void ClickRow::enterEvent(QEnterEvent* event)
{
    if (click)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::enterEvent(event);
}

namespace StorageLegend {

QString tip(const StorageSegment& segment, const StoragePlace& place)
{
    if (!segment.bytes)
        return segment.name + QStringLiteral(": not readable. ") + AppConfig::appName()
            + QStringLiteral(" can't open this folder, so it isn't counted.");
    const qint64 bytes = *segment.bytes;
    QString words = segment.name + QStringLiteral(": ") + StorageText::gb(bytes) + QStringLiteral(", ") + StorageText::exact(bytes);
    if (place.total)
        words += QStringLiteral(", ") + StorageText::percent(bytes, *place.total) + QStringLiteral(" of ") + StorageText::gb(*place.total);
    if (segment.note)
        words += QStringLiteral(". ") + *segment.note;
    if (segment.path && place.kind != StoragePlace::Kind::drive)
        words += QStringLiteral(". Click to show it in Finder.");
    return words;
}

std::vector<int> listed(const StoragePlace& place)
{
    std::vector<int> rows;
    for (size_t i = 0; i < place.segments.size(); ++i)
        if (place.segments[i].bytes != 0)
            rows.push_back(int(i));
    return rows;
}

std::vector<std::vector<int>> columns(int rows, int columns)
{
    std::vector<std::vector<int>> dealt(size_t(std::max(columns, 0)));
    if (columns <= 0)
        return dealt;
    for (int i = 0; i < rows; ++i)
        dealt[size_t(i % columns)].push_back(i);
    return dealt;
}

namespace {

ClickRow* legendRow(StorageSwatch* swatch, const QString& name, const QString& size, bool unread, const QString& words)
{
    auto* line = new ClickRow;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    swatch->setToolTip(words);
    layout->addWidget(swatch, 0, Qt::AlignVCenter);
    // Up to two lines in a narrow column, the rest cut with "…"; the row's tip names the part whole.
    auto* title = StorageUI::label(name, VKType::label(), unread ? VK::text3() : VK::text(), 2);
    layout->addWidget(title, 1, Qt::AlignVCenter);
    auto* figure = StorageUI::label(size, VKType::number(12, QFont::Normal), unread ? VK::text3() : VK::text2());
    figure->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    figure->setMinimumWidth(figure->sizeHint().width()); // the figure stays whole
    layout->addWidget(figure, 0, Qt::AlignVCenter);
    line->setToolTip(words);
    line->setAccessibleName(name + QLatin1Char(' ') + size);
    return line;
}

} // namespace

QWidget* view(const StoragePlace& place, const std::function<void(const QString&)>& reveal, int columnCount)
{
    std::vector<ClickRow*> rows;
    for (const int index : listed(place)) {
        const StorageSegment& segment = place.segments[size_t(index)];
        QString size;
        if (!segment.bytes)
            size = L::t(QStringLiteral("Not read"), QStringLiteral("لم يُقرأ"));
        else if (!place.total)
            size = StorageText::gb(*segment.bytes);
        else
            size = StorageText::gb(*segment.bytes) + QStringLiteral(" · ") + StorageText::percent(*segment.bytes, *place.total);
        ClickRow* line = legendRow(new StorageSwatch(segment.slot, segment.hatch), segment.name, size, !segment.bytes, tip(segment, place));
        if (place.kind != StoragePlace::Kind::drive && segment.path && reveal)
            line->click = [reveal, path = *segment.path] { reveal(path); };
        rows.push_back(line);
    }
    if (const std::optional<qint64> free = place.free(); free && place.total) {
        const QString words = L::t(QStringLiteral("Free: %1, %2"), QStringLiteral("المساحة الحرة: %1، %2"))
                                  .arg(StorageText::gb(*free), StorageText::exact(*free));
        rows.push_back(legendRow(new StorageSwatch(std::nullopt, false), L::t(QStringLiteral("Free"), QStringLiteral("متاحة")),
            StorageText::gb(*free) + QStringLiteral(" · ") + StorageText::percent(*free, *place.total), false, words));
    }

    auto* legend = new QWidget;
    auto* across = new QHBoxLayout(legend);
    across->setContentsMargins(0, 0, 0, 0);
    across->setSpacing(16);
    for (const std::vector<int>& column : columns(int(rows.size()), columnCount)) {
        auto* down = new QVBoxLayout;
        down->setSpacing(7);
        for (const int i : column)
            down->addWidget(rows[size_t(i)]);
        down->addStretch(1);
        across->addLayout(down, 1);
    }
    // Rows no column took (no columns at all) are not shown.
    for (ClickRow* line : rows)
        if (!line->parent())
            delete line;
    return legend;
}

} // namespace StorageLegend
