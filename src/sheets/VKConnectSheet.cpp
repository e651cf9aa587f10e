/*
 * Builds the consent sheet from plain records and carries the person's answer back to the caller.
 * The constructor lays out the parts through the make functions, and open() then puts the finished
 * sheet inside a ConsentDialog, which becomes its owner. Both buttons, Return, Escape and closing
 * the window all lead to answer(), where answered_ lets the first one through and drops the rest.
 * Set onAnswer before open(), since open() returns at once and the answer arrives later.
 */
#include "sheets/VKConnectSheet.h"

#include "design/VKRoom.h"

#include "core/AppConfig.h"
#include "core/L.h"
#include "design/VK.h"
#include "design/VKButton.h"
#include "design/VKCard.h"
#include "design/VKLabel.h"
#include "design/VKTintedView.h"
#include "design/VKType.h"
#include "design/VKWords.h"
#include "design/VarnokOrb.h"
#include "suite/SiblingApps.h"
#include "suite/VKTrust.h"

#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// A tinted square or circle with a symbol centred in it.
class SymbolTile : public VKTintedView {
public:
    // The symbol is looked up once here, but it is coloured in paintEvent, so a repaint picks up
    // the current accent. The label describes the tile to assistive tools, as the picture has no
    // text of its own.
    SymbolTile(const VKColor& color, qreal radius, int side, const QString& symbol, qreal symbolSize, QFont::Weight weight,
        const QString& label)
        : VKTintedView(color, radius)
        , symbol_(VKSymbol::image(symbol, symbolSize, weight, label))
    {
        setFixedSize(side, side);
        setAccessibleDescription(label);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        VKTintedView::paintEvent(event);
        if (!symbol_)
            return; // a missing symbol leaves the tile plain
        VK::Drawing drawing(this);
        QPainter p(this);
        const QPixmap picture = symbol_->pixmap(VK::accentText(), devicePixelRatioF());
        // The picture is rendered at the screen's pixel ratio, so it has to be measured in
        // device-independent units to be centred. At ratio 2, a picture 28 pixels wide measures
        // 14, and in a tile 30 wide it starts at (30 - 14) / 2 = 8.
        const QSizeF size = picture.deviceIndependentSize();
        p.drawPixmap(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), picture);
    }

private:
    std::optional<VKSymbol::Image> symbol_;
};

// The letters of the account in a small circle.
class InitialsCircle : public VKTintedView {
public:
    explicit InitialsCircle(const QString& initials)
        : VKTintedView(VK::accentSoft(), 15)
    {
        // The side must stay twice the radius of 15 for the shape to be a circle; makeBadge() also
        // counts on 30 when it works out its margin.
        setFixedSize(30, 30);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* letters = new VKText(initials, VKType::system(12, QFont::Bold), VK::accentText());
        letters->setAlignment(Qt::AlignCenter);
        layout->addWidget(letters);
    }
};

QLabel* iconView(const QIcon& icon, int side)
{
    auto* view = new QLabel;
    view->setFixedSize(side, side);
    // QIcon may return a smaller picture than asked for, or an empty one for a null icon. The
    // fixed size keeps the place and the alignment centres what there is.
    view->setPixmap(icon.pixmap(QSize(side, side)));
    view->setAlignment(Qt::AlignCenter);
    return view;
}

VKText* wrapping(const QString& text, const QFont& font, const VKColor& color, int maximumWidth)
{
    VKText* label = VKLabel(text, font, color, 0, maximumWidth);
    label->setMaximumWidth(maximumWidth);
    return label;
}

// The dialog the sheet is shown in: Return connects, Escape declines, and the
// window has no other way to close.
class ConsentDialog : public QDialog {
public:
    // There is no parent, so the dialog is freed by the WA_DeleteOnClose that open() sets. The
    // plain pointer holds because open() makes the sheet a child of this dialog.
    explicit ConsentDialog(VKConnectSheet* sheet)
        : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
        , sheet_(sheet)
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Return is caught before QDialog can look for a default button, so it means connect
        // whichever button that would be. Other keys keep their usual handling.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            sheet_->answer(true);
        else if (event->key() == Qt::Key_Escape)
            sheet_->answer(false);
        else
            QDialog::keyPressEvent(event);
    }
    // The base reject() isn't called because answer() closes the dialog itself through done().
    void reject() override { sheet_->answer(false); }
    // The window manager's close button declines, as "Not now" does.
    void closeEvent(QCloseEvent* event) override
    {
        // Answering comes first, so if the base class calls reject() while closing, the question
        // is already settled and nothing is reported twice.
        sheet_->answer(false);
        QDialog::closeEvent(event);
    }

private:
    VKConnectSheet* sheet_;
};

} // namespace

// ---- Records -------------------------------------------------------------------

VKConnectApp VKConnectApp::thisProgram()
{
    // The program's own orb, also where no window icon was set.
    return {AppConfig::appName(), VarnokOrb::applicationIcon()};
}

QIcon VKConnectApp::iconFor(const QString& iconKey)
{
    if (iconKey.isEmpty())
        return {};
    // An absolute path such as "/opt/a/icon.png" is read as a file; anything else, such as
    // "mail-client", is looked up in the icon theme. A missing file gives a null icon, which
    // callers test for before falling back to a generic one.
    if (QFileInfo(iconKey).isAbsolute())
        return QFileInfo::exists(iconKey) ? QIcon(iconKey) : QIcon();
    return QIcon::fromTheme(iconKey);
}

VKConnectApp VKConnectApp::installed(const QString& bundleID, const std::optional<QString>& name)
{
    VKConnectApp app;
    // A given name wins even when it is an empty string; the fallbacks apply only to nullopt.
    app.name = name.value_or(VKTrust::name(bundleID).value_or(bundleID));
    if (const auto found = SiblingApps::find(bundleID))
        app.icon = iconFor(found->icon);
    // This covers both a program that wasn't found and one whose icon couldn't be loaded.
    if (app.icon.isNull())
        app.icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    return app;
}

QString VKConnectAccount::shown() const { return name && !name->isEmpty() ? *name : email; }

QString VKConnectAccount::initials() const
{
    QString base;
    if (name && !name->isEmpty()) {
        base = *name;
    } else {
        // Skipping empty parts means an address without an "@" is used whole, and an empty one
        // gives no pieces, hence the check before first().
        const QStringList pieces = email.split(QLatin1Char('@'), Qt::SkipEmptyParts);
        base = pieces.isEmpty() ? QString() : pieces.first();
    }
    static const QRegularExpression breaks(QStringLiteral("[ ._\\-]"));
    const QStringList words = base.split(breaks, Qt::SkipEmptyParts);
    // "one two three" gives "OT" and "first.last" gives "FL", while the single word "sam" gives
    // "SA". A one-letter base gives one letter and an empty base gives none.
    const QString letters = words.size() >= 2 ? words[0].left(1) + words[1].left(1) : base.left(2);
    return letters.toUpper();
}

// ---- The sheet -----------------------------------------------------------------

VKConnectSheet::VKConnectSheet(const VKConnectApp& from, const VKConnectApp& to, const std::vector<VKPermission>& permissions,
    const std::optional<VKConnectAccount>& account, bool verified, QWidget* parent)
    : QWidget(parent)
    , title_(L::t(QStringLiteral("Connect ") + L::name(from.name) + QStringLiteral(" to ") + L::name(to.name),
          QStringLiteral("اربط ") + L::name(from.name) + QStringLiteral(" مع ") + L::name(to.name)))
{
    setFixedWidth(width);
    setAccessibleName(title_);

    auto* header = new QVBoxLayout;
    header->setSpacing(12);
    header->setAlignment(Qt::AlignHCenter);
    if (account) {
        badge_ = makeBadge(*account);
        header->addWidget(badge_, 0, Qt::AlignHCenter);
        // The spacer adds to the layout's own spacing of 12, so the badge stands 24 above the
        // icons.
        header->addSpacing(24 - 12);
    }
    header->addWidget(makeIcons(from, to), 0, Qt::AlignHCenter);
    if (verified) {
        signatureLine_ = makeSignatureLine(from.name);
        header->addWidget(signatureLine_, 0, Qt::AlignHCenter);
    }
    // 536 is the sheet's width of 600 less the two side margins of 32 set on the column below. The
    // heading, card, footnote and button row use the same figure, so change them together.
    VKText* titleLabel = wrapping(title_, VKType::system(22, QFont::Bold), VK::text(), 536);
    titleLabel->setAlignment(Qt::AlignHCenter);
    header->addWidget(titleLabel, 0, Qt::AlignHCenter);

    VKText* heading = wrapping(L::t(L::name(from.name) + QStringLiteral(" will be able to:"),
                                   QStringLiteral("سيتمكن ") + L::name(from.name) + QStringLiteral(" من:")),
        VKType::bodyStrong(), VK::text2(), 536);
    // The label is centred as an item, so it needs the full width for its text to start level with
    // the card's edge instead of floating in the middle.
    heading->setFixedWidth(536);

    VKText* footnote = wrapping(L::t(QStringLiteral("You can turn this off any time in Settings."),
                                    QStringLiteral("يمكنك إيقاف هذا في أي وقت من الإعدادات.")),
        VKType::small(), VK::text3(), 536);
    footnote->setAlignment(Qt::AlignHCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 24);
    // With no spacing of its own, the column's gaps come from the addSpacing calls alone.
    column->setSpacing(0);
    column->addLayout(header);
    column->addSpacing(24);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(makePermissions(permissions), 0, Qt::AlignHCenter);
    column->addSpacing(24);
    column->addWidget(makeButtons(from, to, account), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(footnote, 0, Qt::AlignHCenter);

    // Qt fills the background from the palette's Window colour, so the callback below has to put
    // the panel colour there. It asks for the colour inside the callback so that a later run gets
    // the current one.
    setAutoFillBackground(true);
    VK::follow(this, [this] {
        VK::Drawing drawing(this);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, VK::panel());
        setPalette(palette);
    });
}

QWidget* VKConnectSheet::makeBadge(const VKConnectAccount& account)
{
    const bool named = account.name && !account.name->isEmpty();
    const int height = named ? 48 : 42;
    auto* badge = new VKTintedView(VK::fill(), height / 2.0, VK::line());
    badge->setFixedHeight(height);
    auto* row = new QHBoxLayout(badge);
    // The circle gets the same gap at the side as above and below: (48 - 30) / 2 = 9 with a name,
    // (42 - 30) / 2 = 6 without. That keeps it concentric with the badge's rounded end.
    row->setContentsMargins((height - 30) / 2, 0, 16, 0);
    row->setSpacing(8);
    row->addWidget(new InitialsCircle(account.initials()), 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    if (named)
        lines->addWidget(wrapping(*account.name, VKType::bodyStrong(), VK::text(), 360));
    // Without a name the address is the only line, so it takes the name's stronger style.
    lines->addWidget(named ? wrapping(account.email, VKType::small(), VK::text2(), 360)
                           : wrapping(account.email, VKType::bodyStrong(), VK::text(), 360));
    row->addLayout(lines);
    const QString tip = L::t(QStringLiteral("Connecting as ") + L::name(account.email) + QStringLiteral(", your Varnok account"),
        QStringLiteral("الاتصال باسم ") + L::name(account.email) + QStringLiteral("، حسابك في Varnok"));
    badge->setToolTip(tip);
    badge->setAccessibleName(tip);
    return badge;
}

QWidget* VKConnectSheet::makeIcons(const VKConnectApp& from, const VKConnectApp& to)
{
    auto* icons = new QWidget;
    auto* row = new QHBoxLayout(icons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // A widget can sit in just one place in a layout, so each call makes a new one.
    const auto dots = [] {
        auto* view = new VKDots;
        view->setFixedSize(34, 4);
        return view;
    };
    row->addWidget(iconView(from.icon, 76), 0, Qt::AlignVCenter);
    row->addWidget(dots(), 0, Qt::AlignVCenter);
    // Radius 18 on a side of 36 makes this tile a circle.
    row->addWidget(new SymbolTile(VK::accentSoft(), 18, 36, QStringLiteral("link"), 15, QFont::Bold,
                       L::t(QStringLiteral("Connected"), QStringLiteral("متصل"))),
        0, Qt::AlignVCenter);
    row->addWidget(dots(), 0, Qt::AlignVCenter);
    row->addWidget(iconView(to.icon, 76), 0, Qt::AlignVCenter);
    return icons;
}

// Nothing is checked here. The wording states the result as fact, so call this only when the
// signature has been verified, as the constructor does with its verified argument.
QWidget* VKConnectSheet::makeSignatureLine(const QString& fromName)
{
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* seal = new QLabel;
    const QString checked = L::t(QStringLiteral("Checked"), QStringLiteral("تم التحقق"));
    seal->setAccessibleDescription(checked);
    // A label's pixmap keeps the colour it was made with, so the seal has to be drawn again to
    // change. If the symbol is missing, the words beside it still show.
    const auto paintSeal = [seal] {
        VK::Drawing drawing(seal);
        if (const auto symbol = VKSymbol::image(QStringLiteral("checkmark.seal.fill"), 13, QFont::DemiBold))
            seal->setPixmap(symbol->pixmap(VK::ok(), seal->devicePixelRatioF()));
    };
    paintSeal();
    VK::follow(seal, paintSeal);
    row->addWidget(seal, 0, Qt::AlignVCenter);
    row->addWidget(new VKText(L::t(QStringLiteral("Checked: signed by Varnok"), QStringLiteral("تم التحقق: موقّع من Varnok")),
                       VKType::small(), VK::text2()),
        0, Qt::AlignVCenter);
    line->setToolTip(L::t(QStringLiteral("Checked that ") + L::name(fromName) + QStringLiteral(" is signed by Varnok"),
        QStringLiteral("تم التحقق من أن ") + L::name(fromName) + QStringLiteral(" موقّع من Varnok")));
    return line;
}

QWidget* VKConnectSheet::makePermissions(const std::vector<VKPermission>& permissions)
{
    auto* card = new VKCard(14);
    card->setTone(VKCard::Tone::sunken);
    card->setFixedWidth(536);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(12);
    for (const VKPermission& permission : permissions) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        // A row with detail has two texts, so the tile lines up with the top; a lone title is
        // centred beside it. An empty detail still counts as one here: only nullopt means none.
        const Qt::Alignment along = permission.detail ? Qt::AlignTop : Qt::AlignVCenter;
        line->addWidget(new SymbolTile(VK::accentSoft(), 8, 30, permission.symbol, 14, QFont::DemiBold, permission.title), 0, along);
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        // 462 is what remains of the card's 536 after two margins of 16, the tile's 30 and the gap
        // of 12.
        words->addWidget(wrapping(permission.title, VKType::bodyStrong(), VK::text(), 462));
        if (permission.detail)
            words->addWidget(wrapping(*permission.detail, VKType::small(), VK::text2(), 462));
        line->addLayout(words, 1);
        line->setAlignment(words, along);
        row->setAccessibleName(permission.detail ? permission.title + QStringLiteral(". ") + *permission.detail : permission.title);
        rows->addWidget(row);
    }
    return card;
}

QWidget* VKConnectSheet::makeButtons(const VKConnectApp& from, const VKConnectApp& to, const std::optional<VKConnectAccount>& account)
{
    laterButton_ = new VKButton(VKWords::notNow(), VKButton::Kind::secondary, VKButton::Size::large);
    laterButton_->setToolTip(L::t(QStringLiteral("Don't connect ") + L::name(from.name) + QStringLiteral(" now. It can ask again later."),
        QStringLiteral("لا تربط ") + L::name(from.name) + QStringLiteral(" الآن. يمكنه أن يطلب ذلك لاحقًا.")));
    laterButton_->setAccessibleName(VKWords::notNow());
    // With an account the label says who is continuing, so the tooltip and accessible name carry
    // which programs are being connected.
    connectButton_ = new VKButton(account ? VKWords::continueAs(account->shown()) : L::t(QStringLiteral("Connect"), QStringLiteral("اربط")),
        VKButton::Kind::primary, VKButton::Size::large);
    connectButton_->setToolTip(L::t(QStringLiteral("Connect ") + L::name(from.name) + QStringLiteral(" to ") + L::name(to.name)
            + QStringLiteral(", so it's let in from now on without asking"),
        QStringLiteral("اربط ") + L::name(from.name) + QStringLiteral(" مع ") + L::name(to.name)
            + QStringLiteral("، ليُسمح له بالدخول من الآن دون سؤال")));
    connectButton_->setAccessibleName(connectButton_->toolTip());
    connect(laterButton_, &QAbstractButton::clicked, this, [this] { answer(false); });
    connect(connectButton_, &QAbstractButton::clicked, this, [this] { answer(true); });

    auto* buttons = new QWidget;
    buttons->setFixedWidth(536);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    row->addWidget(laterButton_);
    row->addWidget(connectButton_);
    return buttons;
}

void VKConnectSheet::open()
{
    auto* dialog = new ConsentDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title_);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the sheet to the layout makes it the dialog's child, replacing any earlier parent. It
    // is deleted with the dialog, so it must have been created with new and must not be used after
    // closing.
    layout->addWidget(this);
    dialog_ = dialog;
    // The size has to be settled before the frame below is measured from it.
    dialog->adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRectF room = VKRoom::free(screen, VKRoom::ownID);
        QRectF frame(QPointF(), QSizeF(dialog->size()));
        // In a free area of 1920 by 1080 starting at 0,0, a dialog of 600 by 500 gets its corner
        // at 660,290 before fit() is applied. Without a screen the dialog isn't moved.
        frame.moveCenter(room.center());
        dialog->move(VKRoom::fit(frame, room, dialog->minimumSize()).topLeft().toPoint());
    }
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
    connectButton_->setFocus();
}

void VKConnectSheet::answer(bool connect)
{
    if (answered_)
        return;
    // Set before the callback runs, so a callback that leads back here can't cause a second
    // answer.
    answered_ = true;
    // The caller hears the answer before the dialog goes.
    if (onAnswer)
        onAnswer(connect);
    // There is no dialog if answer() is called before open(); then only the callback runs.
    // Otherwise done() closes the dialog, which also deletes it and this sheet.
    if (dialog_)
        dialog_->done(connect ? QDialog::Accepted : QDialog::Rejected);
}
