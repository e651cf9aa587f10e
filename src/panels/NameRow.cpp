#include "panels/NameRow.h"

#include "panels/PanelText.h"

#include "core/L.h"
#include "core/SafeName.h"
#include "design/TickView.h"
#include "design/VKLabel.h"
#include "design/VKType.h"
#include "reading/FileNamer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

NameRow::NameRow(const DariVado& item, const QString& newName, bool keep, QWidget* parent)
    : RoundedPanel(VKRadius::control, parent)
    , id_(item.id)
    , keep_(keep)
    , shown_(newName)
{
    setObjectName(QStringLiteral("nameRow"));
    setMinimumHeight(46);

    old_ = new VKText(item.name(), VKType::small(), VK::text3(), this);

    alignToReadingSide(old_);
    old_->setTextFormat(Qt::PlainText);
    old_->setWordWrap(true);
    QFont struck = VKType::small();
    struck.setStrikeOut(true);
    old_->setFont(struck);
    old_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // A plain text box: a pasted name never brings formatting, and long names wrap.
    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("newName"));
    field_->setFrameShape(QFrame::NoFrame);
    field_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field_->setWordWrapMode(QTextOption::WordWrap);
    field_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    field_->setTabChangesFocus(true);
    field_->setFont(VKType::bodyStrong());
    field_->document()->setDocumentMargin(0);
    field_->viewport()->setAutoFillBackground(false);
    field_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    field_->setPlainText(newName);
    field_->setToolTip(L::t(QStringLiteral("Click to change the new name"), QStringLiteral("انقر لتغيير الاسم الجديد")));
    field_->setAccessibleName(L::t(QStringLiteral("New name for ") + L::name(item.name()), QStringLiteral("الاسم الجديد لـ ") + L::name(item.name())));
    field_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    field_->installEventFilter(this);
    connect(field_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fitField(); });
    connect(field_, &QPlainTextEdit::textChanged, this, [this] { fitField(); });

    const QString ext = item.extension();
    suffix_ = ext;
    extension_ = new VKText(ext.isEmpty() ? QString() : QStringLiteral(".") + ext, VKType::body(), VK::text3(), this);
    extension_->setTextFormat(Qt::PlainText);
    extension_->setWordWrap(false);
    extension_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // It stands right at the end of the name's last line (placeExtension), over
    // the field's spare room; a click there still reaches the field.
    extension_->setAttribute(Qt::WA_TransparentForMouseEvents);

    tick_ = new TickView(this);
    tick_->setFixedSize(18, 18);
    tick_->setColor(VK::accent());
    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("tickButton"));
    button_->setFlat(true);
    button_->setFixedSize(32, 32);
    button_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    button_->setToolTip(L::t(QStringLiteral("Use or skip this new name"), QStringLiteral("استخدم هذا الاسم الجديد أو تجاوزه")));
    button_->setAccessibleName(button_->toolTip());
    button_->setCheckable(true);
    connect(button_, &QPushButton::clicked, this, &NameRow::toggled);

    // The name and its extension read in the name's own direction, side by
    // side, and the pair sits on the window's reading side.
    auto* line = new QWidget(this);
    line_ = line;
    const Qt::LayoutDirection nameDirection = VKType::isRightToLeft(newName) ? Qt::RightToLeft : Qt::LeftToRight;
    line->setLayoutDirection(nameDirection);
    extension_->setParent(line);
    field_->setLayoutDirection(nameDirection);
    QTextOption option = field_->document()->defaultTextOption();
    option.setTextDirection(nameDirection);
    option.setAlignment(Qt::AlignAbsolute | (nameDirection == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    field_->document()->setDefaultTextOption(option);
    auto* nameLine = new QHBoxLayout(line);
    nameLine->setContentsMargins(0, 0, 0, 0);
    nameLine->setSpacing(0);
    const bool sameWay = nameDirection == QApplication::layoutDirection();
    if (!sameWay)
        nameLine->addStretch(0);
    nameLine->addWidget(field_, 1, Qt::AlignTop);
    // Room for the extension after the widest line, so a wrapped name's last
    // line still has it beside it.
    nameLine->addSpacing(ext.isEmpty() ? 0 : extension_->sizeHint().width());
    if (sameWay)
        nameLine->addStretch(0);
    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    text->addWidget(old_);
    text->addWidget(line);
    problem_ = new VKText(QString(), VKType::small(), VK::dangerText(), this);
    problem_->setObjectName(QStringLiteral("nameProblem"));
    alignToReadingSide(problem_);
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    problem_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    problem_->hide();
    text->addWidget(problem_);
    auto* tickBox = new QWidget(this);
    tickBox->setFixedSize(32, 32);
    tick_->setParent(tickBox);
    tick_->move(7, 7);
    button_->setParent(tickBox);
    button_->move(0, 0);
    button_->raise();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8 - 7, 5, 8, 5);
    row->setSpacing(10 - 7);
    row->addWidget(tickBox, 0, Qt::AlignVCenter);
    row->addLayout(text, 1);
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, [this] { paint(); });
    paint();
}

QString NameRow::name() const { return field_->toPlainText(); }

QString NameRow::problemText() const { return problem_->isHidden() ? QString() : problem_->text(); }

void NameRow::paint()
{
    tick_->setOn(!keep_);
    button_->setChecked(!keep_);
    VK::Drawing drawing(this);
    // Through the style sheet: the field's sheet would override a palette when it is polished again.
    const QColor ink = keep_ ? VK::text3().resolved() : VK::accentText().resolved();
    field_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }").arg(ink.name(QColor::HexArgb)));
    setFill(keep_ ? std::nullopt : std::optional<VKColor>(VK::accentSoft()));
}

void NameRow::toggled()
{
    keep_ = !keep_;
    paint();
    if (onKeep)
        onKeep(id_, keep_);
}

void NameRow::edit(const QString& text)
{
    field_->setPlainText(text);
    endEditing();
}

void NameRow::endEditing()
{
    const QString typed = field_->toPlainText();
    problem_->hide();
    // Leaving the field as it was is no edit: the plan keeps what it had.
    if (typed == shown_)
        return;
    // A name the gate refuses stays in the field, with the reason under it.
    const SafeName::Typed gated = SafeName::typedName(typed, suffix_);
    if (!gated.ok() && !typed.trimmed().isEmpty()) {
        problem_->setText(gated.problem);
        problem_->show();
        return;
    }
    std::optional<QString> cleaned = FileNamer::cleaned(SafeName::withoutBidiControls(typed));
    if (cleaned) {
        const SafeName::Typed fitted = SafeName::typedName(*cleaned, suffix_);
        cleaned = fitted.ok() ? std::optional<QString>(fitted.name) : std::nullopt;
    }
    shown_ = cleaned.value_or(QString());
    field_->setPlainText(shown_);
    // The owner keeps the old name for an emptied field and uses a typed one, so
    // the row shows that outcome at once rather than disagreeing with the plan.
    keep_ = !cleaned.has_value();
    paint();
    if (onChange)
        onChange(id_, cleaned);
}

void NameRow::fitField()
{
    // As wide as the name, so the extension follows it; long names wrap.
    const int natural = int(std::ceil(QFontMetricsF(field_->font()).horizontalAdvance(field_->toPlainText()))) + 2 * field_->frameWidth() + 12;
    field_->setMaximumWidth(std::max(natural, 24));
    // The plain text layout measures in lines, not points.
    const int lines = std::max(1, int(field_->document()->documentLayout()->documentSize().height()));
    const int height = lines * QFontMetrics(field_->font()).lineSpacing() + 2 * field_->frameWidth() + 4;
    if (field_->height() != height)
        field_->setFixedHeight(std::max(height, QFontMetrics(field_->font()).height() + 2));
    placeExtension();
}

void NameRow::placeExtension()
{
    if (extension_->text().isEmpty()) {
        extension_->hide();
        return;
    }
    // Right after the last character of the name, on its last line: the
    // field's spare room (it needs a little to never scroll) stays behind it.
    QTextCursor end(field_->document());
    end.movePosition(QTextCursor::End);
    const QRect caret = field_->cursorRect(end);
    const QPoint origin = field_->viewport()->mapTo(line_, QPoint(0, 0));
    const QSize size = extension_->sizeHint();
    const bool fromRight = field_->document()->defaultTextOption().textDirection() == Qt::RightToLeft;
    const int x = fromRight ? origin.x() + caret.left() - size.width() : origin.x() + caret.left();
    extension_->setGeometry(std::clamp(x, 0, std::max(0, line_->width() - size.width())), origin.y() + caret.top(), size.width(),
        std::max(size.height(), caret.height()));
    extension_->show();
}

void NameRow::resizeEvent(QResizeEvent* event)
{
    RoundedPanel::resizeEvent(event);
    fitField();
}

bool NameRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            placeExtension();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Return ends the edit as in any name field; a name is one line.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                field_->clearFocus();
                return true;
            }
            if (key == Qt::Key_Escape) {
                field_->setPlainText(shown_);
                field_->clearFocus();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            endEditing();
        }
    }
    return RoundedPanel::eventFilter(watched, event);
}
