/*
 * Draws one folder's verdict as a card and lets the person tick it. The constructor copies the
 * verdict, builds the icon, texts, pill and tick once, and ends in paintCard, which sets what can
 * change later: fill, border, tick and the spoken state. A left click goes through toggle, which
 * flips the state, repaints and then tells the owner through onToggle. The wording helpers are
 * static and work from a verdict or its kind alone, so their text can be had without building a
 * card.
 */
#include "panels/SubfolderCard.h"

#include "panels/PanelText.h"

#include "core/L.h"
#include "design/TickView.h"
#include "design/VKLabel.h"
#include "design/VKMotion.h"
#include "design/VKTintedView.h"
#include "design/VKType.h"
#include "moves/Savings.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QGridLayout>

namespace {

// The folder's own icon; a folder the desktop has no icon for (gone since it
// was read, or on a drive) still shows a folder, so every card looks alike.
QIcon folderIcon(const QString& path)
{
    const QFileIconProvider icons;
    const QFileInfo folder(path);
    // A path that is no longer a folder gives a null icon here, whose pixmap is null too, so one
    // test on the next line covers both a missing folder and an icon with nothing to draw at 34
    // px.
    const QIcon own = folder.isDir() ? icons.icon(folder) : QIcon();
    return own.pixmap(34, 34).isNull() ? icons.icon(QFileIconProvider::Folder) : own;
}

// Verdicts made before the shown reason existed carry only the English one.
QString shownReason(const FolderVerdict& verdict)
{
    return verdict.shownReason.isEmpty() ? verdict.reason : verdict.shownReason;
}

// The lock is asked separately from the kind, so a locked folder takes no tick whatever its kind
// is. This one rule decides both whether the tick shows and whether toggle does anything.
bool takesTick(const FolderVerdict& verdict) { return !verdict.isLocked() && verdict.kind != FolderVerdict::Kind::empty; }

// The kind's pill: its word on a faint wash of its colour.
class KindPill : public VKTintedView {
public:
    // The word may come without a parent: adding it to the layout makes the pill its parent, and
    // so its owner.
    KindPill(const VKColor& colour, VKText* word, QWidget* parent)
        : VKTintedView(colour.withAlpha(0.14), VKRadius::control, std::nullopt, parent)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(6, 0, 6, 0);
        layout->addWidget(word, 0, Qt::AlignCenter);
        // The width is a minimum, so short words share one pill width while a longer word can
        // still get more. The height is fixed and keeps the pill to one line.
        setMinimumSize(70, 18);
        setFixedHeight(18);
    }
};

} // namespace

// The switch has no default, so a compiler can warn when a new kind is added without a colour.
// Empty leaves the switch and takes the same quiet colour as a folder left alone.
const VKColor& SubfolderCard::colour(FolderVerdict::Kind kind)
{
    switch (kind) {
    case FolderVerdict::Kind::leaveAlone:
        return VK::text3();
    case FolderVerdict::Kind::organised:
        return VK::ok();
    case FolderVerdict::Kind::tidy:
        return VK::accent();
    case FolderVerdict::Kind::empty:
        break;
    }
    return VK::text3();
}

QString SubfolderCard::word(FolderVerdict::Kind kind)
{
    switch (kind) {
    case FolderVerdict::Kind::leaveAlone:
        return L::t(QStringLiteral("Leave alone"), QStringLiteral("يُترك كما هو"));
    case FolderVerdict::Kind::organised:
        return L::t(QStringLiteral("Organised"), QStringLiteral("منظّم"));
    case FolderVerdict::Kind::tidy:
        return L::t(QStringLiteral("Recommended"), QStringLiteral("مُستحسن"));
    case FolderVerdict::Kind::empty:
        break;
    }
    return L::t(QStringLiteral("Empty"), QStringLiteral("فارغ"));
}

QString SubfolderCard::counts(const FolderVerdict& verdict) { return countParts(verdict).join(L::dot()); }

// A count keeps its unit on its line ("3.4 MB", "١٤ ملفًا"): in a narrow
// card the line breaks only between the counts.
QString SubfolderCard::unbrokenCounts(const FolderVerdict& verdict)
{
    QStringList parts = countParts(verdict);
    // The spaces are replaced before the parts are joined, so the separator stays as it is and the
    // line can still break there.
    for (QString& part : parts)
        part.replace(QLatin1Char(' '), QChar(QChar::Nbsp));
    return parts.join(L::dot());
}

// The file count is included even when it is 0, so the list is never empty; folders and bytes
// appear when above 0. In English, 1 file, 2 folders and 0 bytes give "1 file" and "2 folders".
QStringList SubfolderCard::countParts(const FolderVerdict& verdict)
{
    QStringList parts;
    parts << L::t(verdict.looseFiles == 1 ? QStringLiteral("1 file") : L::n(verdict.looseFiles) + QStringLiteral(" files"),
        L::files(verdict.looseFiles));
    if (verdict.folders > 0)
        parts << L::t(verdict.folders == 1 ? QStringLiteral("1 folder") : L::n(verdict.folders) + QStringLiteral(" folders"),
            L::folders(verdict.folders));
    if (verdict.bytes > 0)
        parts << Savings::bytes(verdict.bytes);
    return parts;
}

// The verdict is copied, so the card does not depend on the caller's object living on. The tick
// must exist before paintCard runs at the end, since paintCard writes to it.
SubfolderCard::SubfolderCard(const FolderVerdict& verdict, bool ticked, QWidget* parent)
    : RoundedPanel(VKRadius::small, parent)
    , verdict_(verdict)
    , ticked_(ticked)
{
    setObjectName(QStringLiteral("subfolderCard"));
    setMinimumHeight(66);
    const VKColor& kindColour = colour(verdict.kind);

    auto* iconBox = new QWidget(this);
    iconBox->setFixedSize(38, 38);
    auto* icon = new QLabel(iconBox);
    icon->setGeometry(0, 0, 34, 34);
    icon->setPixmap(folderIcon(verdict.url).pixmap(34, 34));
    auto* badge = new VKTintedView(kindColour, VKRadius::tiny, std::nullopt, iconBox);
    // The badge overhangs the icon's lower right corner: it starts at 20 and is 18 wide, so it
    // ends at 38, the edge of the box and 4 past the 34 px icon.
    badge->setGeometry(20, 20, 18, 18);
    auto* badgeSymbol = new QLabel(badge);
    badgeSymbol->setGeometry(0, 0, 18, 18);
    badgeSymbol->setAlignment(Qt::AlignCenter);
    // A symbol that yields no image leaves the badge as a plain coloured square.
    if (const auto symbol = VKSymbol::image(verdict.isLocked() ? QStringLiteral("lock.fill") : verdict.symbol, 10, QFont::Bold))
        badgeSymbol->setPixmap(symbol->pixmap(Qt::white, devicePixelRatioF()));

    auto* name = new VKText(verdict.name(), VKType::bodyStrong(), verdict.isLocked() ? VK::text2() : VK::text(), this);

    alignToReadingSide(name);
    // Folder names are the person's own text: one such as "<b>x</b>" must show as typed and not be
    // read as markup.
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    // With the width hint ignored, a long name wraps in the space the grid gives it instead of
    // forcing the card wider. The reason and the counts below do the same.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* reason = new VKText(shownReason(verdict), VKType::small(), kindColour, this);
    alignToReadingSide(reason);
    reason->setTextFormat(Qt::PlainText);
    reason->setWordWrap(true);
    reason->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    counts_ = new VKText(unbrokenCounts(verdict), VKType::number(10.5, QFont::Normal), VK::text3(), this);
    alignToReadingSide(counts_);
    counts_->setTextFormat(Qt::PlainText);
    counts_->setWordWrap(true);
    counts_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // Built without a parent because KindPill takes it over through its layout.
    pill_ = new VKText(word(verdict.kind), VKType::overline(), kindColour);
    pill_->setTextFormat(Qt::PlainText);
    pill_->setAlignment(Qt::AlignCenter);
    pill_->setWordWrap(false);
    auto* pill = new KindPill(kindColour, pill_, this);
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    tick_ = new TickView(this);
    tick_->setFixedSize(20, 20);
    tick_->setVisible(takesTick(verdict));
    // A fresh size policy does not keep room for a hidden widget, so a card without a tick gives
    // that column's width back to its texts.
    if (!takesTick(verdict))
        tick_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // The pill stands on the name's line; the reason and the counts run on
    // under it, so a long reason or a long count keeps to one line beside a
    // wide pill ("Recommended") in the narrow side panel. Rows 0 and 4 take
    // the card's spare height, so the lines stand in its middle.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 6, 12, 6);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(1);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(1, 1);
    // Columns are icon, text, pill and tick. The icon and the tick span the three text rows and
    // stay centred beside them; the reason and the counts span text and pill but stop before the
    // tick.
    grid->addWidget(iconBox, 1, 0, 3, 1, Qt::AlignVCenter);
    grid->addWidget(name, 1, 1);
    grid->addWidget(pill, 1, 2, Qt::AlignVCenter);
    grid->addWidget(reason, 2, 1, 1, 2);
    grid->addWidget(counts_, 3, 1, 1, 2);
    grid->addWidget(tick_, 1, 3, 3, 1, Qt::AlignVCenter);

    setToolTip(shownReason(verdict) + (verdict.isLocked()
                                           ? L::t(QStringLiteral(". Left alone so nothing in it is moved."),
                                                  QStringLiteral("، ويُترك كما هو فلا يُنقل شيء منه."))
                                           : L::t(QStringLiteral(". Tick to tidy inside it too."),
                                                  QStringLiteral("، حدّده ليُرتَّب ما بداخله أيضًا."))));
    setAccessibleName(verdict.name() + L::t(QStringLiteral(", "), QStringLiteral("، ")) + shownReason(verdict));
    setFocusPolicy(Qt::TabFocus);
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, [this] { paintCard(); });
    paintCard();
}

// Can be run any number of times: it sets the look from verdict_ and ticked_ and keeps nothing of
// its own. Whatever changes ticked_ must call it afterwards, or the tick, the fill and the
// accessible description would show the old state.
void SubfolderCard::paintCard()
{
    const VKColor& kindColour = colour(verdict_.kind);
    tick_->setOn(ticked_);
    tick_->setColor(kindColour);
    if (ticked_) {
        setFill(kindColour.withAlpha(0.1));
        setBorder(kindColour.withAlpha(0.6));
    } else {
        setFill(VK::raised().withAlpha(verdict_.isLocked() ? 0.5 : 0.9));
        setBorder(VK::line());
    }
    setOpacity(verdict_.isLocked() ? 0.75 : 1);
    setAccessibleDescription(ticked_ ? L::t(QStringLiteral("Ticked"), QStringLiteral("محدد")) : L::t(QStringLiteral("Not ticked"), QStringLiteral("غير محدد")));
}

// Does nothing for a locked or empty folder, so callers need not check first. The new state is
// stored and painted before onToggle runs, so an owner that asks ticked() from the callback gets
// the value it was handed.
void SubfolderCard::toggle()
{
    if (!takesTick(verdict_))
        return;
    ticked_ = !ticked_;
    paintCard();
    if (onToggle)
        onToggle(verdict_.url, ticked_);
}

void SubfolderCard::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must fall inside the card, so pressing and then dragging off it cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        toggle();
}

void SubfolderCard::enterEvent(QEnterEvent*)
{
    // A locked card stays still under the pointer. leaveEvent needs no such test, as it sets the
    // scale back to 1, where a locked card already is.
    if (!verdict_.isLocked())
        VKMotion::scale(this, 1.015);
}

void SubfolderCard::leaveEvent(QEvent*) { VKMotion::scale(this, 1); }
