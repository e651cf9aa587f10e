#include "views/BucketRow.h"

#include "core/L.h"
#include "design/VK.h"
#include "design/VKType.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

BucketRow::BucketRow(const Bucket& bucket, int count, QWidget* parent)
    : QWidget(parent)
    , id_(bucket.id)
    , tick_(new QCheckBox(this))
    , name_(new QLineEdit(this))
    , reason_(new QLabel(this))
    , count_(new QLabel(this))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(0);
    grid->addWidget(tick_, 0, 0, 2, 1, Qt::AlignVCenter);
    grid->addWidget(name_, 0, 1);
    grid->addWidget(count_, 0, 2, 2, 1, Qt::AlignVCenter);
    grid->addWidget(reason_, 1, 1);
    grid->setColumnStretch(1, 1);

    tick_->setToolTip(L::t(QStringLiteral("Take this folder into the tidy, or leave its files where they are"),
        QStringLiteral("أدخل هذا المجلد في الترتيب، أو اترك ملفاته في مكانها")));
    tick_->setAccessibleName(L::t(QStringLiteral("Include folder"), QStringLiteral("تضمين المجلد")));
    name_->setFrame(false);
    name_->setFont(VKType::bodyStrong());
    name_->setToolTip(L::t(QStringLiteral("Click to rename this folder"), QStringLiteral("انقر لتغيير اسم هذا المجلد")));
    name_->setAccessibleName(L::t(QStringLiteral("Folder name"), QStringLiteral("اسم المجلد")));
    reason_->setTextFormat(Qt::PlainText);
    reason_->setFont(VKType::small());
    reason_->setWordWrap(true);
    count_->setFont(VKType::label());
    name_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    paintColors();
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, &BucketRow::paintColors);

    connect(tick_, &QCheckBox::clicked, this, [this] {
        // The run decides; update() brings the tick back in line.
        tick_->setChecked(!tick_->isChecked());
        if (onToggle)
            onToggle(id_);
    });
    connect(name_, &QLineEdit::editingFinished, this, [this] { commitName(name_->text()); });
    update(bucket, count);
}

void BucketRow::update(const Bucket& bucket, int count)
{
    id_ = bucket.id;
    tick_->setChecked(bucket.isEnabled);
    name_->setText(bucket.displayName());
    reason_->setText(bucket.reason);
    reason_->setToolTip(bucket.reason);
    setCount(count);
    // A folder that is switched off stays in the list, dimmed.
    setEnabled(true);
    name_->setEnabled(bucket.isEnabled);
    reason_->setEnabled(bucket.isEnabled);
    setProperty("alpha", bucket.isEnabled ? 1.0 : 0.5);
}

void BucketRow::paintColors()
{
    QPalette strong = name_->palette();
    strong.setColor(QPalette::Text, VK::text());
    strong.setColor(QPalette::WindowText, VK::text());
    name_->setPalette(strong);
    tick_->setPalette(strong);
    QPalette quiet = reason_->palette();
    quiet.setColor(QPalette::WindowText, VK::text2());
    reason_->setPalette(quiet);
    count_->setPalette(quiet);
}

void BucketRow::setCount(int count) { count_->setText(L::n(count)); }

QString BucketRow::name() const { return name_->text(); }

QString BucketRow::countText() const { return count_->text(); }

bool BucketRow::isTicked() const { return tick_->isChecked(); }

void BucketRow::commitName(const QString& typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty()) {
        name_->undo();
        return;
    }
    if (onRename)
        onRename(id_, name);
}

void BucketRow::clickTick() { tick_->click(); }

void BucketRow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (onHover)
        onHover(id_);
}

void BucketRow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (onHover)
        onHover(std::nullopt);
}
