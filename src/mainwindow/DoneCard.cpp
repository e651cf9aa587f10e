#include "mainwindow/DoneCard.h"

#include "core/Bucket.h"
#include "core/L.h"
#include "design/Glass.h"
#include "design/VK.h"
#include "design/VKLabel.h"
#include "design/VKMotion.h"
#include "design/VKType.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int legendColumns = 3;
constexpr int legendGroups = 6; // the biggest folders, the last one standing for all the others

QLabel* wrapping(const QFont& font, const VKColor& color, QWidget* parent)
{
    auto* label = new VKText(QString(), font, color, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

DoneCard::DoneCard(QWidget* parent)
    : Card(16, parent)
{
    setObjectName(QStringLiteral("doneCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    auto* title = new VKText(L::t(QStringLiteral("Sorted"), QStringLiteral("رُتّبت")), VKType::heading(), VK::text(), this);
    title->setTextFormat(Qt::PlainText);
    auto* close = new GlassButton(QString(), false, this);
    close->setObjectName(QStringLiteral("doneClose"));
    close->setLabel(L::t(QStringLiteral("Close"), QStringLiteral("إغلاق")));
    close->setToolTip(L::t(QStringLiteral("Close this summary"), QStringLiteral("أغلق هذا الملخص")));
    close->setAccessibleName(close->toolTip());
    connect(close, &QAbstractButton::clicked, this, &DoneCard::closeRequested);
    top->addWidget(title, 1);
    top->addWidget(close);
    column->addLayout(top);

    detail_ = wrapping(VKType::body(), VK::text(), this);
    detail_->setObjectName(QStringLiteral("doneDetail"));
    column->addWidget(detail_);

    auto* scoreRow = new QHBoxLayout;
    scoreRow->setSpacing(12);
    score_ = new VKText(QString(), VKType::number(28, QFont::Bold), VK::ok(), this);
    score_->setObjectName(QStringLiteral("doneScore"));
    score_->setTextFormat(Qt::PlainText);
    // Room for "100" in either digits, so the count-up never clips.
    score_->setMinimumWidth(QFontMetrics(score_->font()).horizontalAdvance(QStringLiteral("1000")));
    scoreNote_ = wrapping(VKType::small(), VK::text2(), this);
    scoreNote_->setObjectName(QStringLiteral("doneScoreNote"));
    scoreRow->addWidget(score_);
    scoreRow->addWidget(scoreNote_, 1);
    column->addLayout(scoreRow);

    legend_ = new QWidget(this);
    legend_->setObjectName(QStringLiteral("doneLegend"));
    new QGridLayout(legend_);
    column->addWidget(legend_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* undo = new GlassButton(L::t(QStringLiteral("Undo"), QStringLiteral("تراجع")), false, this);
    undo->setObjectName(QStringLiteral("doneUndo"));
    undo->setToolTip(L::t(QStringLiteral("Puts every file from this sort back where it was"), QStringLiteral("يعيد كل ملف من هذا الترتيب إلى مكانه")));
    undo->setAccessibleName(undo->toolTip());
    connect(undo, &QAbstractButton::clicked, this, &DoneCard::undoRequested);
    auto* finder = new GlassButton(L::t(QStringLiteral("Show in Finder"), QStringLiteral("اعرض في Finder")), false, this);
    finder->setObjectName(QStringLiteral("doneShow"));
    finder->setToolTip(L::t(QStringLiteral("Show the sorted folder in the file manager"), QStringLiteral("اعرض المجلد المرتب في مدير الملفات")));
    finder->setAccessibleName(finder->toolTip());
    connect(finder, &QAbstractButton::clicked, this, &DoneCard::showRequested);
    buttons->addWidget(undo);
    buttons->addWidget(finder);
    column->addLayout(buttons);
    hide();
}

QString DoneCard::detail() const { return detail_->text(); }

void DoneCard::present(const TidyRun::SortResult& result, const std::vector<Bucket>& buckets)
{
    detail_->setText(result.detail);
    score_->setText(L::n(result.before));
    score_->setAccessibleName(L::t(QString::number(result.after) + QStringLiteral(" out of 100"), L::n(result.after) + QStringLiteral(" من 100")));
    VKMotion::countUp(score_, result.after, [](double value) { return L::n(qRound(value)); }, 1.1);

    const QString legendWord = L::t(QStringLiteral("Each dot is a file"), QStringLiteral("كل نقطة ملف"));
    scoreNote_->setText(result.before < result.after
            ? L::t(QStringLiteral("Your organising score after this sort, up from ") + QString::number(result.before) + QStringLiteral(". ") + legendWord
                      + QStringLiteral(", moving from where it was into its folder."),
                  QStringLiteral("نتيجة الترتيب بعد هذا الترتيب، ارتفعت من ") + L::n(result.before) + QStringLiteral(". ") + legendWord
                      + QStringLiteral("، تنتقل من مكانها إلى مجلدها."))
            : L::t(QStringLiteral("Your organising score after this sort. ") + legendWord + QStringLiteral(", moving from where it was into its folder."),
                  QStringLiteral("نتيجة الترتيب بعد هذا الترتيب. ") + legendWord + QStringLiteral("، تنتقل من مكانها إلى مجلدها.")));
    fillLegend(result, buckets);

    show();
    if (!VKMotion::isStill()) {
        VKMotion::enter(this);
        VKMotion::flash(this, VK::ok());
    }
}

// The folders that received most, the rest together.
void DoneCard::fillLegend(const TidyRun::SortResult& result, const std::vector<Bucket>& buckets)
{
    std::vector<std::pair<QString, int>> groups;
    QColor colours[legendGroups];
    std::vector<const Bucket*> filled;
    for (const Bucket& bucket : buckets)
        if (result.counts.value(bucket.id) > 0)
            filled.push_back(&bucket);
    std::stable_sort(filled.begin(), filled.end(),
        [&](const Bucket* a, const Bucket* b) { return result.counts.value(a->id) > result.counts.value(b->id); });
    for (size_t i = 0; i < filled.size(); ++i) {
        const int count = result.counts.value(filled[i]->id);
        if (i + 1 < size_t(legendGroups) || filled.size() == size_t(legendGroups)) {
            colours[groups.size()] = VK::bucketColor(*filled[i]);
            groups.emplace_back(filled[i]->name.section(QStringLiteral(" / "), -1), count);
        } else if (groups.size() == size_t(legendGroups)) {
            groups.back().second += count;
        } else {
            colours[groups.size()] = QColor(VK::text3());
            groups.emplace_back(L::t(QStringLiteral("Other folders"), QStringLiteral("مجلدات أخرى")), count);
        }
    }
    auto* grid = static_cast<QGridLayout*>(legend_->layout());
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    grid->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < groups.size(); ++i) {
        auto* entry = new QWidget(legend_);
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto* swatch = new QWidget(entry);
        swatch->setFixedSize(10, 10);
        swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(colours[i].name()));
        auto* name = new VKText(groups[i].first, VKType::label(), VK::text(), entry);
        name->setTextFormat(Qt::PlainText);
        name->setWordWrap(true);
        name->setMaximumWidth(120);
        auto* count = new VKText(L::n(groups[i].second), VKType::number(12, QFont::DemiBold), VK::text2(), entry);
        count->setTextFormat(Qt::PlainText);
        row->addWidget(swatch);
        row->addWidget(name);
        row->addWidget(count);
        row->addStretch(1);
        entry->setToolTip(groups[i].first + QStringLiteral(": ") + L::files(groups[i].second));
        grid->addWidget(entry, int(i) / legendColumns, int(i) % legendColumns);
    }
}

void DoneCard::dismiss()
{
    if (isHidden())
        return;
    const QPointer<DoneCard> self(this);
    VKMotion::fade(this, 0, VKMotion::isStill() ? 0 : 0.25, [self] {
        if (!self)
            return;
        self->hide();
        VKMotion::fade(self, 1, 0);
        Q_EMIT self->closed();
    });
}
