/*
 * Fills a scrolling column with headed rows for places, suggested folders and entries left alone.
 * show() joins its arguments into one signature text, returns if that text is unchanged, and
 * otherwise stores the arguments and calls rebuild(), which discards the old rows and makes new
 * ones from the stored copies. Clicks go out through onOpen and onHover. A click on a suggested
 * folder also flips lit_, clears the signature and sends the stored arguments through show()
 * again, so a highlight takes the same path as new data.
 */
#include "panels/PlacesBar.h"

#include "panels/PanelText.h"

#include "cloud/ProviderLogo.h"
#include "cloud/RemoteAccounts.h"
#include "core/Bucket.h"

#include "core/L.h"
#include "design/FlatArea.h"
#include "design/ScrollColumn.h"
#include "design/VKLabel.h"
#include "design/VKMotion.h"
#include "design/VKRow.h"
#include "design/VKType.h"
#include "platform/Path.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The open folder as a place: a linked drive's top folder by its provider's
// name and logo (its folder name is the account's id), any other by its name.
MainFolder openPlace(const QString& folder)
{
    // The cleaned paths must match, so only the top folder of a drive gets the account's name and
    // logo; a folder further down falls through to its own last path part and the plain folder
    // symbol.
    if (RemoteAccounts::isRemote(folder))
        if (const std::optional<RemoteAccount> account = RemoteAccounts::account(folder); account && Path::clean(account->root()) == Path::clean(folder))
            return {account->name(), folder, account->provider.symbol(), 0, account->provider.logo()};
    return {QFileInfo(folder).fileName(), folder, QStringLiteral("folder"), 0, std::nullopt};
}

QString standardised(const QString& path) { return Path::clean(path); }

// The symbol without its filled form when the theme has the plain one.
QString plainSymbol(const QString& symbol)
{
    // For "tray.fill" the theme is asked for "tray"; without an image of that name the symbol
    // comes back unchanged.
    QString plain = symbol;
    plain.remove(QStringLiteral(".fill"));
    return VKSymbol::image(plain) ? plain : symbol;
}

} // namespace

QString PlacesBar::reasonWord(Scanner::Skip reason)
{
    switch (reason) {
    case Scanner::Skip::codeProject:
        return L::t(QStringLiteral("Code"), QStringLiteral("برمجة"));
    // A Linux package folder is an installed program as much as an app bundle is.
    case Scanner::Skip::appBundle:
    case Scanner::Skip::package:
        return L::t(QStringLiteral("App"), QStringLiteral("تطبيق"));
    case Scanner::Skip::folder:
        return L::t(QStringLiteral("Folder"), QStringLiteral("مجلد"));
    default:
        return L::t(QStringLiteral("Kept"), QStringLiteral("باقٍ"));
    }
}

PlacesBar::PlacesBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("placesBar"));
    fill_ = new FlatArea(VK::sunken(), {FlatArea::Edge::trailing}, this);
    const ScrollColumn list = ScrollColumn::make(this, QMargins(VKSpace::s, 0, VKSpace::s, VKSpace::m), 2);
    scroll_ = list.area;
    stack_ = list.column;

    auto* outer = new QVBoxLayout(this);
    // The one pixel at the right keeps the scroll area from covering the last column of the fill
    // behind it.
    outer->setContentsMargins(0, VKSpace::s, 1, 0);
    outer->addWidget(scroll_);
}

void PlacesBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The fill is outside the layout, so it is sized by hand here and kept lowest in the stacking
    // order, under the rows.
    fill_->setGeometry(rect());
    fill_->lower();
}

QList<VKRow*> PlacesBar::rows() const
{
    QList<VKRow*> out;
    for (int i = 0; i < stack_->count(); ++i)
        if (auto* row = qobject_cast<VKRow*>(stack_->itemAt(i)->widget()))
            out << row;
    return out;
}

QStringList PlacesBar::headings() const
{
    QStringList out;
    // Headings are recognised by the object name and title property that heading() sets, so the
    // two methods must change together.
    for (int i = 0; i < stack_->count(); ++i)
        if (QWidget* widget = stack_->itemAt(i)->widget(); widget && widget->objectName() == QLatin1String("heading"))
            out << widget->property("title").toString();
    return out;
}

void PlacesBar::show(const std::vector<Place>& places, const std::optional<QString>& current,
    const std::vector<Suggested>& buckets, const std::vector<LeftAlone>& leftAlone, int leftAloneCount)
{
    // This text decides whether to rebuild. A missing count is written as -1 to differ from a
    // count of 0, and lit_ takes part, so a new highlight alone counts as a change. Anything new
    // that the rows show and that can change on its own belongs in it too.
    QString text;
    for (const Place& place : places)
        text += place.folder.url + QString::number(place.count.value_or(-1));
    if (current)
        text += *current;
    for (const Suggested& bucket : buckets)
        text += bucket.id.toString(QUuid::WithoutBraces) + bucket.name + QString::number(bucket.count);
    for (const LeftAlone& entry : leftAlone)
        text += entry.name;
    text += QString::number(leftAloneCount);
    if (lit_)
        text += lit_->toString(QUuid::WithoutBraces);
    if (text == signature_)
        return;
    // Must be worked out before signature_ is replaced, as it searches the previous text. If the
    // open folder's path already occurs there, say when only a count went from 5 to 4, the rows
    // change without motion; a first show, a path not seen last time or no open folder animates.
    const bool animate = signature_.isEmpty() || !current || !signature_.contains(*current);
    signature_ = text;
    places_ = places;
    current_ = current;
    buckets_ = buckets;
    leftAlone_ = leftAlone;
    leftAloneCount_ = leftAloneCount;
    rebuild(animate);
}

QWidget* PlacesBar::heading(const QString& text)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("heading"));
    box->setProperty("title", text);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(VKSpace::s, VKSpace::m, 0, VKSpace::xs);
    const VKType::Styled styled = VKType::overlineText(text, VK::text3());
    auto* label = new VKText(styled.text, styled.font, VK::text3());
    alignToReadingSide(label);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    return box;
}

void PlacesBar::rebuild(bool animate)
{
    ++rebuilds_;
    // The column's last item stays, and new widgets go in before it. takeAt() hands over the
    // layout item but not its widget, so both are disposed of separately. The widget must wait for
    // deleteLater(), because a suggested row's own click handler can be what led here and is still
    // running.
    while (stack_->count() > 1) {
        QLayoutItem* item = stack_->takeAt(0);
        // Hidden at once: a row waiting for its deletion would otherwise keep
        // painting under the new one until the event loop gets to it.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The old line is deleted along with its box, so the pointer is dropped before anyone can read
    // it through moreLine().
    more_ = nullptr;
    int at = 0;
    QList<QWidget*> made;
    // Inserting at a running index keeps the call order from top to bottom, ahead of the item that
    // was left in place.
    auto append = [&](QWidget* widget) {
        if (auto* row = qobject_cast<VKRow*>(widget))
            alignToReadingSide(row->titleLabel());
        stack_->insertWidget(at++, widget);
        made << widget;
    };
    QList<QWidget*> rising;
    QPointer<PlacesBar> self(this);

    // A local copy, so that the open folder can be put first when no place matches it without
    // changing places_. That added entry has no count and therefore no trailing text.
    std::vector<Place> places = places_;
    if (current_) {
        const QString open = standardised(*current_);
        const bool known = std::any_of(places.begin(), places.end(),
            [&](const Place& place) { return standardised(place.folder.url) == open; });
        if (!known)
            places.insert(places.begin(), Place {openPlace(*current_), std::nullopt});
    }

    append(heading(L::t(QStringLiteral("Places"), QStringLiteral("الأماكن"))));
    for (const Place& place : places) {
        std::optional<QString> symbol;
        std::optional<QPixmap> image;
        // Rendered for the screen's pixel ratio, so a 16 by 16 logo has 32 by 32 pixels available
        // at a ratio of 2.
        if (place.folder.logo)
            image = ProviderLogos::image(*place.folder.logo).pixmap(QSize(16, 16), devicePixelRatioF());
        else
            symbol = plainSymbol(place.folder.symbol);
        // Three outcomes: a count of 0 reads as tidy, a count of 5 shows the number, and an
        // unknown count leaves the place empty.
        std::optional<QString> trailing;
        if (place.count)
            trailing = *place.count == 0 ? L::t(QStringLiteral("Tidy"), QStringLiteral("مرتّب")) : L::n(*place.count);
        auto* row = new VKRow(symbol, place.folder.name, std::nullopt, trailing, image);
        const bool selected = current_ && standardised(*current_) == standardised(place.folder.url);
        row->setSelected(selected);
        row->setToolTip(selected ? L::t(QStringLiteral("Open now"), QStringLiteral("مفتوح الآن"))
                                 : L::t(QStringLiteral("Open ") + L::name(place.folder.name), QStringLiteral("افتح ") + L::name(place.folder.name)));
        QPointer<VKRow> weakRow(row);
        const QString url = place.folder.url;
        // The url is captured by value because the list it came from ends with this method. The
        // open folder's row ignores clicks, so onOpen is called only for a switch to another row.
        row->onClick = [self, weakRow, url] {
            if (!self || !weakRow || weakRow->isSelected() || !self->onOpen)
                return;
            self->onOpen(url);
        };
        append(row);
        rising << row;
    }

    if (!buckets_.empty()) {
        append(heading(L::t(QStringLiteral("Suggested folders"), QStringLiteral("المجلدات المقترحة"))));
        for (const Suggested& bucket : buckets_) {
            // "Projects / Website" is passed on as "Website". The prefix is removed from a copy,
            // so bucket.name stays whole for the tooltip.
            const QString title = Bucket::shownPath(QString(bucket.name).remove(QStringLiteral("Projects / ")));
            auto* row = new VKRow(plainSymbol(bucket.symbol), title, std::nullopt, QString::number(bucket.count), std::nullopt);
            row->setSelected(lit_ == bucket.id);
            row->setToolTip(L::t(QStringLiteral("Show where ") + L::name(bucket.name) + QStringLiteral(" is on the map"),
                QStringLiteral("أظهر مكان ") + L::name(bucket.name) + QStringLiteral(" على الخريطة")));
            const QUuid id = bucket.id;
            row->onClick = [self, id] {
                if (!self)
                    return;
                // Clicking the lit folder again puts the light out; clicking another moves it
                // there, so at most one id is lit.
                self->lit_ = self->lit_ == id ? std::nullopt : std::optional<QUuid>(id);
                if (self->onHover)
                    self->onHover(self->lit_);
                // The owner's handler may have destroyed the bar, so the guard is tested again
                // before any member is touched.
                if (!self)
                    return;
                // With an empty signature show() cannot return early, even if the owner has
                // already shown the new highlight from within onHover.
                self->signature_.clear();
                // Copies: show() replaces the members these refer to.
                const auto places = self->places_;
                const auto current = self->current_;
                const auto buckets = self->buckets_;
                const auto leftAlone = self->leftAlone_;
                self->show(places, current, buckets, leftAlone, self->leftAloneCount_);
            };
            append(row);
            rising << row;
        }
    }

    if (!leftAlone_.empty()) {
        append(heading(L::t(QStringLiteral("Left alone"), QStringLiteral("متروك كما هو"))));
        for (const LeftAlone& entry : leftAlone_) {
            auto* row = new VKRow(QStringLiteral("lock"), L::name(entry.name), std::nullopt, entry.reason, std::nullopt);
            row->setToolTip(entry.name + QStringLiteral(" is left where it is"));
            append(row);
            rising << row;
        }
        // The total may exceed the entries passed in: with 3 listed out of 10 the line speaks of 7
        // more, and with equal numbers there is no line.
        if (leftAloneCount_ > int(leftAlone_.size())) {
            const int more = leftAloneCount_ - int(leftAlone_.size());
            auto* box = new QWidget;
            auto* layout = new QVBoxLayout(box);
            layout->setContentsMargins(36, VKSpace::xs, 0, 0);
            more_ = new VKText(L::andMore(more),
                VKType::small(), VK::text3());
            alignToReadingSide(more_);
            more_->setTextFormat(Qt::PlainText);
            layout->addWidget(more_);
            append(box);
        }
    }

    // Shown now, not when the event loop next runs: the old rows are already
    // hidden, and the bar would stand empty in between. All at once, as each
    // row shown on its own lays the column out again.
    for (QWidget* widget : std::as_const(made))
        widget->show();

    // Only the rows move; the headings and the line for the remainder are not in this list.
    if (animate) {
        ++animations_;
        VKMotion::stagger(rising);
    }
}
