#include "panels/StorageLegend.h"

#include "core/AppConfig.h"
#include "core/L.h"
#include "design/VKLabel.h"
#include "design/VKType.h"
#include "panels/StorageColor.h"
#include "panels/StorageUI.h"
#include "storage/StorageText.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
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

constexpr int swatchSide = 10;
constexpr int gap = 7;

// A legend row: swatch, name, then the figure at the far end. When the row is
// narrow a name of several words takes a second line first, so the figure
// stays whole; when even that is too wide the figure gives way: its share goes
// under its size, and only then does the name wrap (two lines at most, the
// rest cut).
class LegendLine : public QLayout {
public:
    LegendLine(QWidget* row, QWidget* swatch, VKText* name, VKText* figure, QString size, QString share)
        : QLayout(row), swatch_(swatch), name_(name), figure_(figure), size_(std::move(size)), share_(std::move(share))
    {
        setContentsMargins(0, 0, 0, 0);
        for (QWidget* widget : {swatch, static_cast<QWidget*>(name), static_cast<QWidget*>(figure)})
            addChildWidget(widget);
        items_ = {new QWidgetItem(swatch), new QWidgetItem(name), new QWidgetItem(figure)};
    }
    ~LegendLine() override { qDeleteAll(items_); }

    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return index >= 0 && index < count() ? items_[size_t(index)] : nullptr; }
    QLayoutItem* takeAt(int index) override
    {
        if (index < 0 || index >= count())
            return nullptr;
        QLayoutItem* item = items_[size_t(index)];
        items_.erase(items_.begin() + index);
        return item;
    }
    QSize sizeHint() const override
    {
        return {swatchSide + 2 * gap + nameWidth() + oneLine(), lineHeight(name_)};
    }
    QSize minimumSize() const override { return {swatchSide + 2 * gap + 24 + std::min(twoLines(), 60), lineHeight(name_)}; }
    bool hasHeightForWidth() const override { return true; }
    // The least width at which the figure still reads on one line, the name
    // taking a second line at a word where it must.
    int compactWidth() const { return swatchSide + 2 * gap + std::min(nameWidth(), twoLineName()) + oneLine(); }
    int heightForWidth(int width) const override
    {
        const Split split = splitFor(width);
        const int figure = split.figureLines * lineHeight(figure_);
        return std::max({swatchSide, name_->heightForWidth(split.name), figure});
    }
    void setGeometry(const QRect& area) override
    {
        QLayout::setGeometry(area);
        const Split split = splitFor(area.width());
        figure_->setText(split.figureLines == 2 ? size_ + QLatin1Char('\n') + share_ : joined());
        const int nameHeight = name_->heightForWidth(split.name);
        const int figureHeight = split.figureLines * lineHeight(figure_);
        const auto place = [&](QWidget* widget, int x, int width, int height) {
            const QRect box(area.x() + x, area.y() + (area.height() - height) / 2, width, height);
            widget->setGeometry(QStyle::visualRect(direction(), area, box));
        };
        place(swatch_, 0, swatchSide, swatchSide);
        place(name_, swatchSide + gap, split.name, nameHeight);
        place(figure_, area.width() - split.figure, split.figure, figureHeight);
    }

private:
    struct Split {
        int name = 0;
        int figure = 0;
        int figureLines = 1;
    };

    Qt::LayoutDirection direction() const { return parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight; }
    static int advance(const QWidget* label, const QString& text)
    {
        return int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(text))) + 2;
    }
    static int lineHeight(const QWidget* label) { return int(std::ceil(lineHeightWithArabic(label->font()))); }
    QString joined() const { return share_.isEmpty() ? size_ : size_ + QStringLiteral(" · ") + share_; }
    int nameWidth() const { return advance(name_, name_->text()); }
    int oneLine() const { return advance(figure_, joined()); }
    int twoLines() const { return share_.isEmpty() ? oneLine() : std::max(advance(figure_, size_), advance(figure_, share_)); }
    // The width the name needs on two lines broken at its best word gap; a
    // name of one word cannot be broken and needs its whole width.
    int twoLineName() const
    {
        const QStringList words = name_->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        int best = nameWidth();
        for (qsizetype cut = 1; cut < words.size(); ++cut)
            best = std::min(best, std::max(advance(name_, words.mid(0, cut).join(QLatin1Char(' '))),
                                      advance(name_, words.mid(cut).join(QLatin1Char(' ')))));
        return best;
    }

    Split splitFor(int width) const
    {
        const int room = std::max(0, width - swatchSide - 2 * gap);
        const int name = nameWidth();
        if (name + oneLine() <= room)
            return {room - oneLine(), oneLine(), 1};
        // A figure broken over two lines is hard to read; a name that can
        // take a second line at a word gives way first.
        if (twoLineName() + oneLine() <= room)
            return {room - oneLine(), oneLine(), 1};
        const int lines = share_.isEmpty() ? 1 : 2;
        // The name keeps at least half the row before the figure is cut.
        const int figure = std::min(twoLines(), std::max(room - name, room / 2));
        return {room - figure, figure, lines};
    }

    QWidget* swatch_;
    VKText* name_;
    VKText* figure_;
    QString size_;
    QString share_;
    std::vector<QLayoutItem*> items_;
};

// The legend's columns, side by side, their rows lined up across: a line is
// as tall as its tallest row, and each row stands centred in its line.
// The columns share the width equally. When a row's figure would then take a
// second line, the columns share it by what their rows need: first for every
// row on one line, else for every figure on one line with names on two; only
// when neither fits do the columns stay equal and a figure break.
class LegendGrid : public QLayout {
public:
    LegendGrid(QWidget* legend, const std::vector<ClickRow*>& rows, const std::vector<std::vector<int>>& dealt)
        : QLayout(legend)
    {
        setContentsMargins(0, 0, 0, 0);
        columns_ = int(dealt.size());
        for (int column = 0; column < columns_; ++column)
            for (size_t line = 0; line < dealt[size_t(column)].size(); ++line) {
                ClickRow* row = rows[size_t(dealt[size_t(column)][line])];
                addChildWidget(row);
                cells_.push_back({new QWidgetItem(row), int(line), column});
                lines_ = std::max(lines_, int(line) + 1);
            }
    }
    ~LegendGrid() override
    {
        for (const Cell& cell : cells_)
            delete cell.item;
    }

    void addItem(QLayoutItem* item) override
    {
        cells_.push_back({item, 0, 0});
        lines_ = std::max(lines_, 1);
        columns_ = std::max(columns_, 1);
    }
    int count() const override { return int(cells_.size()); }
    QLayoutItem* itemAt(int index) const override { return index >= 0 && index < count() ? cells_[size_t(index)].item : nullptr; }
    QLayoutItem* takeAt(int index) override
    {
        if (index < 0 || index >= count())
            return nullptr;
        QLayoutItem* item = cells_[size_t(index)].item;
        cells_.erase(cells_.begin() + index);
        return item;
    }
    QSize sizeHint() const override
    {
        const std::vector<int> need = needs();
        const int width = std::accumulate(need.begin(), need.end(), 0) + across * std::max(columns_ - 1, 0);
        return {width, heightForWidth(width)};
    }
    QSize minimumSize() const override
    {
        std::vector<int> least(size_t(columns_), 0);
        std::vector<int> lowest(size_t(lines_), 0);
        for (const Cell& cell : cells_) {
            const QSize smallest = cell.item->minimumSize();
            least[size_t(cell.column)] = std::max(least[size_t(cell.column)], smallest.width());
            lowest[size_t(cell.line)] = std::max(lowest[size_t(cell.line)], smallest.height());
        }
        const int width = std::accumulate(least.begin(), least.end(), 0) + across * std::max(columns_ - 1, 0);
        return {width, std::accumulate(lowest.begin(), lowest.end(), 0) + down * std::max(lines_ - 1, 0)};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const std::vector<int> heights = lineHeights(widths(width));
        return std::accumulate(heights.begin(), heights.end(), 0) + down * std::max(lines_ - 1, 0);
    }
    void setGeometry(const QRect& area) override
    {
        QLayout::setGeometry(area);
        const std::vector<int> width = widths(area.width());
        const std::vector<int> height = lineHeights(width);
        std::vector<int> left(size_t(columns_), 0);
        for (int column = 1; column < columns_; ++column)
            left[size_t(column)] = left[size_t(column - 1)] + width[size_t(column - 1)] + across;
        std::vector<int> top(size_t(lines_), 0);
        for (int line = 1; line < lines_; ++line)
            top[size_t(line)] = top[size_t(line - 1)] + height[size_t(line - 1)] + down;
        const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
        for (const Cell& cell : cells_) {
            const int w = width[size_t(cell.column)];
            const int h = cell.item->hasHeightForWidth() ? cell.item->heightForWidth(w) : cell.item->sizeHint().height();
            const QRect box(area.x() + left[size_t(cell.column)], area.y() + top[size_t(cell.line)] + (height[size_t(cell.line)] - h) / 2, w, h);
            cell.item->setGeometry(QStyle::visualRect(direction, area, box));
        }
    }

    // The width of each column in a legend `width` wide.
    std::vector<int> widths(int width) const
    {
        if (!columns_)
            return {};
        const int room = std::max(0, width - across * (columns_ - 1));
        std::optional<std::vector<int>> result = shared(room, needs(false));
        if (!result)
            result = shared(room, needs(true));
        if (!result)
            result = std::vector<int>(size_t(columns_), room / columns_);
        // Pixels left by the division go to the last column.
        result->back() += room - std::accumulate(result->begin(), result->end(), 0);
        return *result;
    }

private:
    struct Cell {
        QLayoutItem* item;
        int line;
        int column;
    };
    static constexpr int across = 16;
    static constexpr int down = 7;

    // What each column's rows need to stand on one line, or (`compact`) with
    // their figures on one line and their names on two.
    std::vector<int> needs(bool compact = false) const
    {
        std::vector<int> need(size_t(columns_), 0);
        for (const Cell& cell : cells_) {
            const auto* line = cell.item->widget() ? dynamic_cast<const LegendLine*>(cell.item->widget()->layout()) : nullptr;
            const int wanted = compact && line ? line->compactWidth() : cell.item->sizeHint().width();
            need[size_t(cell.column)] = std::max(need[size_t(cell.column)], wanted);
        }
        return need;
    }

    // Equal columns when each one's need fits an equal share; otherwise, when
    // the needs fit together, a column that needs more than an even share of
    // what is left takes what it needs and the others share the rest evenly.
    // Nothing when the needs do not fit together.
    std::optional<std::vector<int>> shared(int room, const std::vector<int>& need) const
    {
        const int equal = room / columns_;
        if (std::all_of(need.begin(), need.end(), [equal](int n) { return n <= equal; }))
            return std::vector<int>(size_t(columns_), equal);
        if (std::accumulate(need.begin(), need.end(), 0) > room)
            return std::nullopt;
        std::vector<bool> fixed(size_t(columns_), false);
        int left = room;
        int open = columns_;
        for (bool changed = true; changed && open > 0;) {
            changed = false;
            for (int column = 0; column < columns_; ++column)
                if (!fixed[size_t(column)] && need[size_t(column)] > left / open) {
                    fixed[size_t(column)] = true;
                    left -= need[size_t(column)];
                    --open;
                    changed = true;
                }
        }
        std::vector<int> result(size_t(columns_), 0);
        for (int column = 0; column < columns_; ++column)
            result[size_t(column)] = fixed[size_t(column)] ? need[size_t(column)] : left / std::max(open, 1);
        return result;
    }
    std::vector<int> lineHeights(const std::vector<int>& width) const
    {
        std::vector<int> height(size_t(lines_), 0);
        for (const Cell& cell : cells_) {
            const int w = width[size_t(cell.column)];
            const int h = cell.item->hasHeightForWidth() ? cell.item->heightForWidth(w) : cell.item->sizeHint().height();
            height[size_t(cell.line)] = std::max(height[size_t(cell.line)], h);
        }
        return height;
    }

    std::vector<Cell> cells_;
    int columns_ = 0;
    int lines_ = 0;
};

// `share` empty: the figure is the size alone ("Not read", a place without a total).
ClickRow* legendRow(StorageSwatch* swatch, const QString& name, const QString& size, const QString& share, bool unread,
    const QString& words)
{
    auto* line = new ClickRow;
    swatch->setToolTip(words);
    auto* title = StorageUI::label(name, VKType::label(), unread ? VK::text3() : VK::text(), 2);
    auto* figure = StorageUI::label(QString(), VKType::number(12, QFont::Normal), unread ? VK::text3() : VK::text2(), 2);
    figure->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    figure->setWordWrap(false);
    new LegendLine(line, swatch, title, figure, size, share);
    line->setToolTip(words);
    const QString shown = share.isEmpty() ? size : size + QStringLiteral(" · ") + share;
    figure->setText(shown);
    line->setAccessibleName(name + QLatin1Char(' ') + shown);
    return line;
}

} // namespace

QWidget* view(const StoragePlace& place, const std::function<void(const QString&)>& reveal, int columnCount)
{
    std::vector<ClickRow*> rows;
    for (const int index : listed(place)) {
        const StorageSegment& segment = place.segments[size_t(index)];
        QString size;
        QString share;
        if (!segment.bytes)
            size = L::t(QStringLiteral("Not read"), QStringLiteral("لم يُقرأ"));
        else
            size = StorageText::gb(*segment.bytes);
        if (segment.bytes && place.total)
            share = StorageText::percent(*segment.bytes, *place.total);
        ClickRow* line = legendRow(new StorageSwatch(segment.slot, segment.hatch), segment.name, size, share, !segment.bytes, tip(segment, place));
        if (place.kind != StoragePlace::Kind::drive && segment.path && reveal)
            line->click = [reveal, path = *segment.path] { reveal(path); };
        rows.push_back(line);
    }
    if (const std::optional<qint64> free = place.free(); free && place.total) {
        const QString words = L::t(QStringLiteral("Free: %1, %2"), QStringLiteral("المساحة الحرة: %1، %2"))
                                  .arg(StorageText::gb(*free), StorageText::exact(*free));
        rows.push_back(legendRow(new StorageSwatch(std::nullopt, false), L::t(QStringLiteral("Free"), QStringLiteral("متاحة")),
            StorageText::gb(*free), StorageText::percent(*free, *place.total), false, words));
    }

    auto* legend = new QWidget;
    const std::vector<std::vector<int>> dealt = columns(int(rows.size()), columnCount);
    new LegendGrid(legend, rows, dealt);
    // Rows no column took (no columns at all) are not shown.
    for (ClickRow* line : rows)
        if (!line->parent())
            delete line;
    return legend;
}

} // namespace StorageLegend
