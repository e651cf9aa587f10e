#include "panels/StorageLegend.h"

#include "core/AppConfig.h"
#include "core/L.h"
#include "design/VKLabel.h"
#include "design/VKType.h"
#include "panels/StorageColor.h"
#include "panels/StorageUI.h"
#include "storage/StorageText.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QFontMetricsF>
#include <QStyle>
#include <cmath>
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
// narrow the figure gives way first: its share goes under its size, and only
// then does the name wrap (to two lines at most, the rest cut).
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

    Split splitFor(int width) const
    {
        const int room = std::max(0, width - swatchSide - 2 * gap);
        const int name = nameWidth();
        if (name + oneLine() <= room)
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

    // One grid, so a row that needs a second line makes its neighbours'
    // line as tall and the columns keep lining up across.
    auto* legend = new QWidget;
    auto* grid = new QGridLayout(legend);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(7);
    const std::vector<std::vector<int>> dealt = columns(int(rows.size()), columnCount);
    int lines = 0;
    for (size_t column = 0; column < dealt.size(); ++column) {
        grid->setColumnStretch(int(column), 1);
        for (size_t line = 0; line < dealt[column].size(); ++line)
            grid->addWidget(rows[size_t(dealt[column][line])], int(line), int(column), Qt::AlignVCenter);
        lines = std::max(lines, int(dealt[column].size()));
    }
    grid->setRowStretch(lines, 1); // room to spare stays under the rows
    // Rows no column took (no columns at all) are not shown.
    for (ClickRow* line : rows)
        if (!line->parent())
            delete line;
    return legend;
}

} // namespace StorageLegend
