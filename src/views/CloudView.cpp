/*
 * Draws a plan as a ball of small file cells around a hub, with the planned folders as boxes in a
 * column on each side. show() rebuilds everything from the files and the plan; refresh() applies a
 * small change and falls back to show() when the set of files differs. Both set target looks and
 * places for the cells, tweens carry the shown values towards them, and paintEvent draws the shown
 * values, while the pointer is matched against the target frames. Files that have left stay in
 * items_ but not in inBall_, whose order decides who stands where.
 */
#include "views/CloudView.h"

#include "core/L.h"
#include "design/VK.h"
#include "design/VKMotion.h"
#include "design/VKType.h"
#include "planning/Duplicates.h"
#include "reading/Thumbnails.h"
#include "views/AppHub.h"
#include "views/BucketBox.h"
#include "views/FileIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace {

// Boxes and ball both start this far down, which leaves the strip above to the heading and the
// stats.
constexpr double top = 118;
constexpr double columnGap = 10;
// In radians, about 137.5 degrees: successive cells turned by it never line up in spokes.
constexpr double goldenAngle = 2.39996;

// Where each of `n` cells of side `c` stands from the ball's centre: a
// sunflower that fills the ring between 0.2 d and 0.95 of the radius from
// the inside out.
std::vector<QPointF> ballPlaces(double c, double d, int n)
{
    // The limits are for cell centres, so half a cell is taken off at each edge. The square of the
    // radius grows by equal steps, which gives each cell the same area of ring. With c 20, d 400
    // and n 4, r0 is 90, r1 is 180 and step is 6075: the first centre lies at about 105.5 and the
    // last at about 171.4.
    const double r0 = 0.2 * d + c / 2, r1 = 0.95 * d / 2 - c / 2;
    const double step = (r1 * r1 - r0 * r0) / std::max(1, n);
    std::vector<QPointF> places;
    places.reserve(size_t(std::max(0, n)));
    for (int i = 0; i < n; ++i) {
        const double theta = goldenAngle * i;
        const double r = std::sqrt(std::max(0.0, r0 * r0 + (i + 0.5) * step));
        places.emplace_back(r * std::cos(theta), r * std::sin(theta));
    }
    return places;
}

// The side the ring's share gives, made smaller while two cells of a few
// files would lie on each other: a narrow window leaves a thin ring, where
// the sunflower's neighbours stand closer than a full cell. Past a few
// dozen files the share itself keeps cells apart.
double ballCellSide(double c, double d, int n)
{
    // A single cell has no neighbour to measure. The search below compares every pair on each
    // pass, already 4560 pairs at 96 files, so larger balls keep the side they were given.
    if (n < 2 || n > 96)
        return c;
    // The places depend on c, so they are computed again for each size tried. Each pass takes 8
    // percent off, and 9 is the floor: there the loop ends even if cells still overlap.
    for (; c > 9; c = std::max(9.0, c * 0.92)) {
        const std::vector<QPointF> places = ballPlaces(c, d, n);
        double nearest = std::numeric_limits<double>::max();
        for (size_t i = 0; i < places.size(); ++i)
            for (size_t j = i + 1; j < places.size(); ++j)
                nearest = std::min(nearest, std::hypot(places[i].x() - places[j].x(), places[i].y() - places[j].y()));
        // A tilted cell reaches a little past its square.
        if (nearest >= 1.15 * c)
            break;
    }
    return c;
}

// Returned by reference so that setOrderSeed() can replace the value; all views share it.
quint64& seed()
{
    // Drawn once per launch: the ball looks shuffled and keeps its order for the run.
    static quint64 value = QRandomGenerator::system()->generate64();
    return value;
}

// About a quarter of the window within limits: 208 at a width of 800, 250 from about 962 upwards
// and 170 below about 654.
double boxWidth(double W) { return std::clamp(0.26 * W, 170.0, 250.0); }

QRectF lerp(const QRectF& a, const QRectF& b, double t)
{
    return QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
        a.height() + (b.height() - a.height()) * t);
}

// The ease in and out of the ball's glides.
double glideEase(double t) { return t >= 1 ? 1 : (1 - std::cos(t * std::numbers::pi)) / 2; }

// Left to its default, a label guesses whether its text is markup, and a folder name holding tags
// would be rendered instead of shown as written.
QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

CloudView::CloudView(QWidget* parent)
    : QWidget(parent)
    , heading_(plainLabel(this))
    , statsRow_(new QWidget(this))
    , stats_(new QHBoxLayout(statsRow_))
    , orb_(new AppHub(this))
    , tweens_(this)
{
    setObjectName(QStringLiteral("cloudView"));
    heading_->setWordWrap(true);
    stats_->setContentsMargins(0, 0, 0, 0);
    stats_->setSpacing(30);
    stats_->setAlignment(Qt::AlignBaseline);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 16, 22, 0);
    column->setSpacing(6);
    column->addWidget(heading_);
    auto* statsLine = new QHBoxLayout;
    statsLine->setContentsMargins(2, 0, 0, 0);
    statsLine->addWidget(statsRow_);
    statsLine->addStretch(1);
    column->addLayout(statsLine);
    column->addStretch(1);
    orb_->lower();
    // The labels hold colours already resolved for one appearance, so a change must write them
    // again. The cells resolve theirs in paintEvent and need only the repaint.
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, [this] {
        // Texts take the new appearance's colours.
        QPalette palette = heading_->palette();
        palette.setColor(QPalette::WindowText, VK::text().resolved(VK::isDark(this)));
        heading_->setPalette(palette);
        // The labels sit inside the stat widgets, which the recursive search reaches; the object
        // name set in addStat() tells a title from a number.
        for (QLabel* label : statsRow_->findChildren<QLabel*>()) {
            QPalette own = label->palette();
            own.setColor(QPalette::WindowText,
                (label->objectName() == QLatin1String("statTitle") ? VK::text3() : VK::text()).resolved(VK::isDark(this)));
            label->setPalette(own);
        }
        QWidget::update();
    });
    // A text file's page is drawn in the look's colours: a new look asks for it
    // again (queued: the application's palette takes the look first).
    connect(&VK::Hub::shared(), &VK::Hub::applicationChanged, this, [this] {
        for (auto it = cells_.cbegin(); it != cells_.cend(); ++it)
            if (const auto item = items_.constFind(it.key()); item != items_.cend() && Thumbnails::drawsPage(item->url, item->kind))
                loadPicture(it.key());
    }, Qt::QueuedConnection);
}

CloudView::~CloudView() = default;

quint64 CloudView::orderSeed() { return seed(); }

// Takes effect at the next sortBall(), so a ball already laid out keeps its order until show()
// runs again.
void CloudView::setOrderSeed(quint64 value) { seed() = value; }

// Reaches the boxes that exist now; later ones get the loader in rebuildBoxes(). Cells are not
// loaded again here, so one made while the loader was null goes on showing its kind's symbol.
void CloudView::setThumbnails(Thumbnails* thumbnails)
{
    thumbnails_ = thumbnails;
    for (BucketBox* box : std::as_const(boxes_))
        box->setThumbnails(thumbnails);
}

// ---- Showing -----------------------------------------------------------------

void CloudView::show(const QString& folderName, const std::vector<DariVado>& items, const VizeVuzi& plan, const QSet<QUuid>& away,
    const QSet<QUuid>& filled)
{
    // The order of steps matters: items_ must be filled before makeCell(), which looks the file up
    // to load its picture; the cells must exist before rebuildBoxes(), whose refresh() gives them
    // their look; and layoutAll() comes last because it asks the filled boxes for their heights.
    plan_ = plan;
    items_.clear();
    items_.reserve(qsizetype(items.size()));
    for (const DariVado& item : items)
        items_.insert(item.id, item);

    const QString heading = L::t(QStringLiteral("Sorting your ") + folderName + QStringLiteral(" folder"),
        QStringLiteral("يرتّب مجلد ") + folderName);
    heading_->setFont(VKType::display(heading, 26));
    QPalette palette = heading_->palette();
    palette.setColor(QPalette::WindowText, VK::text().resolved(VK::isDark(this)));
    heading_->setPalette(palette);
    heading_->setText(heading);

    // A layout item does not own its widget, so the widget is deleted separately; otherwise the
    // old numbers would stay on screen under the new ones.
    while (QLayoutItem* old = stats_->takeAt(0)) {
        if (old->widget())
            delete old->widget();
        delete old;
    }
    statTexts_.clear();
    qint64 photos = 0, screenshots = 0, documents = 0;
    std::vector<DariVado> read;
    for (const DariVado& item : items) {
        // Photos and other images share one number. Kinds not listed count only towards the total
        // of files, so the groups need not add up to it.
        switch (item.kind) {
        case DariVado::Kind::photo:
        case DariVado::Kind::image:
            ++photos;
            break;
        case DariVado::Kind::screenshot:
            ++screenshots;
            break;
        case DariVado::Kind::pdf:
        case DariVado::Kind::document:
        case DariVado::Kind::text:
        case DariVado::Kind::spreadsheet:
        case DariVado::Kind::presentation:
            ++documents;
            break;
        default:
            break;
        }
        // Duplicates are looked for only among files already analysed, so the number shown can be
        // lower than the final one while reading goes on.
        if (item.analysed)
            read.push_back(item);
    }
    qint64 folders = 0;
    for (const Bucket& bucket : plan.buckets)
        folders += bucket.isEnabled ? 1 : 0;
    qint64 duplicates = 0;
    if (!read.empty())
        for (const DuplicateGroup& group : Duplicates::find(read))
            duplicates += qint64(group.extras().size());
    addStat(L::t(QStringLiteral("FILES"), QStringLiteral("الملفات")), qint64(items.size()));
    addStat(L::t(QStringLiteral("PHOTOS"), QStringLiteral("الصور")), photos);
    addStat(L::t(QStringLiteral("SCREENSHOTS"), QStringLiteral("لقطات الشاشة")), screenshots);
    addStat(L::t(QStringLiteral("DOCUMENTS"), QStringLiteral("المستندات")), documents);
    addStat(L::t(QStringLiteral("FOLDERS"), QStringLiteral("المجلدات")), folders);
    addStat(L::t(QStringLiteral("DUPLICATES"), QStringLiteral("النسخ المكررة")), duplicates);

    inBall_.clear();
    for (const DariVado& item : items)
        if (!away.contains(item.id))
            inBall_.push_back(item.id);
    sortBall();
    // Cells of files still in the run are kept with their picture and shown place, so only files
    // new to the ball load a picture. A cell is dropped when its file is no longer listed, not
    // when it has merely moved away.
    for (auto it = cells_.begin(); it != cells_.end();)
        it = items_.contains(it.key()) ? std::next(it) : cells_.erase(it);
    for (const QUuid& id : inBall_)
        if (!cells_.contains(id))
            makeCell(id);
    rebuildBoxes(away, filled);
    layoutAll(false);
}

void CloudView::addStat(const QString& title, qint64 count)
{
    auto* stat = new QWidget(statsRow_);
    auto* column = new QVBoxLayout(stat);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const bool dark = VK::isDark(this);
    QLabel* name = plainLabel(stat);
    name->setObjectName(QStringLiteral("statTitle"));
    name->setFont(VKType::overline());
    name->setText(title);
    QLabel* number = plainLabel(stat);
    number->setObjectName(QStringLiteral("statCount"));
    number->setFont(VKType::number(20, QFont::DemiBold));
    number->setText(L::n(count));
    for (auto [label, color] : {std::pair {name, &VK::text3()}, std::pair {number, &VK::text()}}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color->resolved(dark));
        label->setPalette(palette);
    }
    column->addWidget(name, 0, Qt::AlignLeading);
    column->addWidget(number, 0, Qt::AlignLeading);
    stats_->addWidget(stat);
    statTexts_.append({title, number->text()});
}

// Orders the ball by a key made from the seed and the id, so the listing order has no influence
// and the same files fall in the same order on every show() with one seed.
void CloudView::sortBall()
{
    // A keyed mix of the whole id, so any change of seed reshuffles the ball.
    const quint64 s = seed();
    const auto mix = [](quint64 x) {
        x += 0x9e3779b97f4a7c15ULL;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    };
    // The first half of the id is mixed with the seed and the result with the second half, so both
    // halves count: ids that share their first eight bytes still get different keys.
    const auto key = [&](const QUuid& id) {
        const QByteArray bytes = id.toRfc4122();
        quint64 high = 0, low = 0;
        memcpy(&high, bytes.constData(), 8);
        memcpy(&low, bytes.constData() + 8, 8);
        return mix(mix(high ^ s) ^ low);
    };
    std::vector<std::pair<quint64, QUuid>> keyed;
    keyed.reserve(inBall_.size());
    for (const QUuid& id : inBall_)
        keyed.emplace_back(key(id), id);
    // Pairs compare by key and then by id, which keeps the order fixed even for equal keys.
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 0; i < keyed.size(); ++i)
        inBall_[i] = keyed[i].second;
}

void CloudView::makeCell(const QUuid& id)
{
    // The cell goes in before the load starts, because the callback drops a picture whose cell it
    // cannot find.
    cells_.insert(id, Cell {});
    loadPicture(id);
}

void CloudView::loadPicture(const QUuid& id)
{
    const auto item = items_.constFind(id);
    if (item == items_.cend() || !thumbnails_)
        return;
    // The picture may arrive after the view is destroyed, so the callback holds a guarded pointer
    // and its own copy of the id.
    const QPointer<CloudView> self(this);
    const QUuid key = id;
    thumbnails_->load(item->url, item->kind, QSizeF(60, 60), [self, key](const QImage& picture, Thumbnails::Look look) {
        // The cell may be gone by now; then the picture is dropped.
        if (!self || !self->cells_.contains(key))
            return;
        // Drawing stretches the picture to the square cell, so every look except the card is
        // cropped first.
        self->cells_[key].picture =
            look == Thumbnails::Look::card ? picture : Thumbnails::crop(picture, 1, look == Thumbnails::Look::pageTop);
        self->QWidget::update();
    });
}

void CloudView::rebuildBoxes(const QSet<QUuid>& away, const QSet<QUuid>& filled)
{
    for (BucketBox* box : std::as_const(boxes_))
        delete box;
    boxes_.clear();
    for (const Bucket& bucket : plan_.buckets) {
        auto* box = new BucketBox(bucket, this);
        box->setThumbnails(thumbnails_);
        const QPointer<CloudView> self(this);
        box->onToggle = [self](const QUuid& id) {
            if (self && self->onToggleBucket)
                self->onToggleBucket(id);
        };
        box->onHover = [self](const std::optional<QUuid>& id) {
            if (self && self->onHoverBucket)
                self->onHoverBucket(id);
        };
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        box->QWidget::show();
        boxes_.insert(bucket.id, box);
    }
    // The new boxes know their bucket but not their files yet; this call hands them over and sets
    // the look of the cells as well.
    refresh(plan_, away, filled);
}

// Updates looks and box contents for a changed plan without moving a cell or making a box. The
// heading and the stats stay as show() left them.
void CloudView::refresh(const VizeVuzi& plan, const QSet<QUuid>& away, const QSet<QUuid>& filled)
{
    plan_ = plan;
    // Points into plan_, so it is built after the assignment and not kept beyond this call. A file
    // listed in two buckets belongs to the first.
    QHash<QUuid, const Bucket*> bucketOf;
    for (const Bucket& bucket : plan_.buckets) {
        for (const QUuid& id : bucket.itemIDs)
            if (!bucketOf.contains(id))
                bucketOf.insert(id, &bucket);
        BucketBox* box = boxes_.value(bucket.id);
        if (!box)
            continue; // boxes are made by show() only
        std::vector<QUuid> members;
        QSet<QUuid> landed;
        for (const QUuid& id : bucket.itemIDs) {
            // Left out of the box are unticked files and files that went away without landing in a
            // planned folder. A file in both `away` and `filled` stays a member and is marked as
            // landed.
            if (plan_.unticked.contains(id) || (away.contains(id) && !filled.contains(id)))
                continue;
            members.push_back(id);
            if (filled.contains(id))
                landed.insert(id);
        }
        box->update(bucket, members, items_, landed);
    }
    for (auto it = cells_.begin(); it != cells_.end(); ++it) {
        const Bucket* bucket = bucketOf.value(it.key());
        // A file in no bucket is dimmed only when unticked; it shows full strength but gets no
        // accent border.
        const bool out = plan_.unticked.contains(it.key()) || (bucket && !bucket->isEnabled);
        it->opacity = out ? 0.3 : 1.0;
        it->accentBorder = bucket != nullptr;
    }
    fadeCells(0.2);
}

// Moves the shown opacity and border from where they stand now to the targets, so a fade begun
// halfway through another starts without a jump. Halfway from 1.0 to 0.3 a cell shows 0.65.
void CloudView::fadeCells(double seconds)
{
    if (VKMotion::isStill())
        seconds = 0;
    QHash<QUuid, std::pair<double, double>> from;
    for (auto it = cells_.cbegin(); it != cells_.cend(); ++it)
        from.insert(it.key(), {it->shownOpacity, it->shownBorderWidth});
    tweens_.run(QStringLiteral("fade"), seconds, [this, from](double t) {
        for (auto it = cells_.begin(); it != cells_.end(); ++it) {
            // A cell made after the fade began has no start value and takes its own target as one,
            // which shows it at its final look at once.
            const auto start = from.value(it.key(), {it->opacity, it->borderWidth});
            it->shownOpacity = start.first + (it->opacity - start.first) * t;
            it->shownBorderWidth = start.second + (it->borderWidth - start.second) * t;
        }
        QWidget::update();
    });
}

void CloudView::spotlight(const std::optional<QUuid>& bucketID)
{
    // Empty means no light at all, while an empty set means a lit folder without files, which dims
    // every cell. An id the plan lacks leaves this empty, so the cells look as if the light were
    // cleared.
    std::optional<QSet<QUuid>> lit;
    if (bucketID)
        for (const Bucket& bucket : plan_.buckets)
            if (bucket.id == *bucketID)
                lit = QSet<QUuid>(bucket.itemIDs.begin(), bucket.itemIDs.end());
    for (auto it = cells_.begin(); it != cells_.end(); ++it) {
        if (lit && !lit->contains(it.key())) {
            it->opacity = 0.18;
            it->borderWidth = 0.5;
        } else {
            // Unlike refresh, a disabled folder's files are not dimmed here.
            it->opacity = plan_.unticked.contains(it.key()) ? 0.3 : 1.0;
            it->borderWidth = lit ? 1.5 : 0.5;
        }
    }
    fadeCells(0.18);
    // A box hears one of three things: it is the lit one, another is lit, or there is no light.
    for (BucketBox* box : std::as_const(boxes_))
        box->spotlight(bucketID ? std::optional<bool>(box->bucketID() == *bucketID) : std::nullopt);
}

// ---- Layout ------------------------------------------------------------------

void CloudView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutAll(false);
}

// Places the boxes, the hub and the cells from the current size. It needs boxes_ and inBall_ to be
// up to date; without a width it does nothing, and the next resizeEvent lays the view out.
void CloudView::layoutAll(bool animated)
{
    const double W = width(), H = height();
    if (W <= 0)
        return;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    std::vector<BucketBox*> list;
    for (const Bucket& bucket : plan_.buckets)
        if (BucketBox* box = boxes_.value(bucket.id))
            list.push_back(box);
    // Rounded up, so an odd box goes to the first column: five folders stand as three and two.
    const size_t leftCount = (list.size() + 1) / 2;
    const double w = boxWidth(W);
    const auto column = [&](size_t from, size_t to, bool first) {
        const size_t k = to - from;
        if (k == 0)
            return;
        // What is left for the boxes after the gaps between them and 16 at the bottom: three boxes
        // in a height of 700 share 546. Boxes that want 700 together are scaled by 0.78, while
        // boxes that want less keep their wish.
        const double available = H - top - 16 - double(k - 1) * columnGap;
        double wanted = 0;
        for (size_t i = from; i < to; ++i)
            wanted += list[i]->neededHeight(w);
        const double scale = std::min(1.0, available / wanted);
        // The first half stands on the reading side: left, or right in Arabic.
        const double x = first != rtl ? 18 : W - w - 18;
        double y = top;
        for (size_t i = from; i < to; ++i) {
            // The minimum of 58 wins over the scale, so with many folders or little height a
            // column can be taller than the space worked out for it.
            const double h = std::max(58.0, std::floor(list[i]->neededHeight(w) * scale));
            list[i]->setGeometry(QRectF(x, y, w, h).toRect());
            y += h + columnGap;
        }
    };
    column(0, leftCount, true);
    column(leftCount, list.size(), false);

    const double margin = boxWidth(W) + 40;
    const QRectF area(margin, top, std::abs(W - 2 * margin), std::abs(H - top - 20));
    // The ball is the largest circle between the two columns. At 1200 by 700 the margins are 290
    // each, the area is 620 by 562 and d is 562.
    const double d = std::min(area.width(), area.height());
    ball_ = QRectF(area.center().x() - d / 2, area.center().y() - d / 2, d, d);
    const double R = d / 2;
    // The hub reaches 0.17 d from the centre to each side, short of the 0.2 d where the ring of
    // cells begins.
    const double hub = 1.7 * 0.2 * d;
    orb_->setGeometry(QRectF(ball_.center().x() - hub / 2, ball_.center().y() - hub / 2, hub, hub).toRect());
    orb_->lower();

    // At least one, because an empty ball would divide by zero below; the places are still made
    // from the real count.
    const int n = std::max<int>(1, int(inBall_.size()));
    const double ring = std::pow(0.95 * R, 2) - std::pow(0.2 * d, 2);
    // Each cell's side is 0.78 of the root of its share of the ring's area, held between 9 and 56.
    // With d 562, a hundred files get about 33.5, ten files are capped at 56, and ten thousand
    // stay at 9 and overlap.
    const double c = ballCellSide(std::clamp(0.78 * std::sqrt(std::numbers::pi * ring / n), 9.0, 56.0), d, int(inBall_.size()));
    const std::vector<QPointF> places = ballPlaces(c, d, int(inBall_.size()));
    QHash<QUuid, QRectF> from;
    for (int i = 0; i < int(inBall_.size()); ++i) {
        const QUuid& id = inBall_[size_t(i)];
        auto cell = cells_.find(id);
        if (cell == cells_.end())
            continue;
        const QPointF centre = ball_.center() + places[size_t(i)];
        const QRectF frame(centre.x() - c / 2, centre.y() - c / 2, c, c);
        // Falls from the centre outwards, so inner cells lie over outer ones, both when drawn and
        // when clicked.
        cell->z = n - i;
        // A fixed tilt for each place, at most 0.14 radians or 8 degrees. It widens a cell's
        // extent to about 1.13 of its side, within the 1.15 that ballCellSide() asks for.
        cell->rotation = 0.14 * std::sin(1.7 * i);
        // A cell never shown before starts at its final frame; otherwise it would grow out of the
        // view's top left corner.
        from.insert(id, cell->shown.isNull() ? frame : cell->shown);
        // The target is stored at once, so a click during a glide is answered by where the cell is
        // going, not by where it is drawn.
        cellFrames_.insert(id, frame);
    }
    const bool glide = animated && !VKMotion::isStill();
    tweens_.run(QStringLiteral("glide"), glide ? 0.5 : 0, [this, from](double t) {
        const double eased = glideEase(t);
        for (auto it = from.cbegin(); it != from.cend(); ++it) {
            // Looked up again at each step, since show() may have dropped the cell since the glide
            // began.
            auto cell = cells_.find(it.key());
            if (cell != cells_.end())
                cell->shown = lerp(*it, cellFrames_.value(it.key()), eased);
        }
        QWidget::update();
    });
}

// ---- Drawing and pointer -----------------------------------------------------------

void CloudView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    VK::Drawing drawing(this);
    const bool dark = VK::isDark(this);
    // Lowest first, so the files placed first lie on top.
    std::vector<std::pair<const Cell*, DariVado::Kind>> order;
    order.reserve(size_t(cells_.size()));
    // Detached cells and cells that layoutAll() has not placed yet are skipped. The pointers taken
    // here hold because painting does not change cells_.
    for (auto it = cells_.cbegin(); it != cells_.cend(); ++it)
        if (it->attached && !it->shown.isNull()) {
            const auto item = items_.constFind(it.key());
            order.emplace_back(&*it, item == items_.cend() ? DariVado::Kind::other : item->kind);
        }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first->z < b.first->z; });
    const QColor symbolInk = VK::text3().resolved(dark);
    const QColor panel = VK::raised().resolved(dark);
    QColor accent = VK::accent().resolved(dark);
    accent.setAlphaF(0.55);
    QColor line = VK::line2().resolved(dark);
    line.setAlphaF(line.alphaF() * 0.55);
    for (const auto& [cell, kind] : order) {
        if (cell->shownOpacity <= 0.001)
            continue;
        p.save();
        p.setOpacity(cell->shownOpacity);
        // The origin moves to the cell's middle first, so the turn below is about the cell itself
        // and not the view's corner.
        p.translate(cell->shown.center());
        p.rotate(cell->rotation * 180 / std::numbers::pi);
        const QRectF r(-cell->shown.width() / 2, -cell->shown.height() / 2, cell->shown.width(), cell->shown.height());
        QPainterPath rounded;
        const double radius = std::min(6.0, r.width() / 3);
        rounded.addRoundedRect(r, radius, radius);
        p.fillPath(rounded, panel);
        if (!cell->picture.isNull()) {
            // The clip gets its own save and restore: the border is drawn half outside the path,
            // and a clip still in force would cut that half off.
            p.save();
            p.setClipPath(rounded);
            p.drawImage(r, cell->picture);
            p.restore();
        } else {
            // No picture of the file (yet): its kind's symbol, never a blank square.
            VKSymbol::drawKind(p, r, kind, symbolInk, 0.5);
        }
        QColor border = cell->accentBorder ? accent : line;
        double width = cell->shownBorderWidth;
        // flashLeft is the share of the flash still to show: at 1 the border is all flash colour
        // and 2.5 wide, at 0.5 an ordinary 0.5 border is mixed halfway and 1.5 wide.
        if (cell->flash && cell->flashLeft > 0) {
            QColor flash = *cell->flash;
            const double k = cell->flashLeft;
            border = QColor::fromRgbF(flash.redF() * k + border.redF() * (1 - k), flash.greenF() * k + border.greenF() * (1 - k),
                flash.blueF() * k + border.blueF() * (1 - k), flash.alphaF() * k + border.alphaF() * (1 - k));
            width = 2.5 * k + width * (1 - k);
        }
        p.setPen(QPen(border, width));
        p.setBrush(Qt::NoBrush);
        p.drawPath(rounded);
        p.restore();
    }
}

// Tests the upright target frame with one pixel added on each side; the small tilt is ignored.
std::optional<QUuid> CloudView::cellAt(QPointF point) const
{
    // The topmost cell answers where cells overlap.
    std::optional<QUuid> hit;
    int best = std::numeric_limits<int>::min();
    for (auto it = cellFrames_.cbegin(); it != cellFrames_.cend(); ++it) {
        // A frame can outlast its cell, because show() erases dropped files from cells_ alone.
        const auto cell = cells_.constFind(it.key());
        if (cell == cells_.cend() || !cell->attached)
            continue;
        if (it->adjusted(-1, -1, 1, 1).contains(point) && cell->z > best) {
            best = cell->z;
            hit = it.key();
        }
    }
    return hit;
}

void CloudView::mousePressEvent(QMouseEvent* event)
{
    const auto hit = cellAt(event->position());
    // The right button reports on press, as a list of one file; the left button toggles on
    // release.
    if (event->button() == Qt::RightButton) {
        if (hit && onCheckItems)
            onCheckItems({*hit});
        return;
    }
    pressed_ = event->button() == Qt::LeftButton ? hit : std::nullopt;
}

void CloudView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed_.reset();
    if (const auto hit = cellAt(event->position()); hit && onToggleItem)
        onToggleItem(*hit);
}

// ---- The centre view -----------------------------------------------------------

void CloudView::show(const CentreState& state)
{
    // Taken by reference: a conditional between the run's list and an empty one would copy every file.
    static const std::vector<DariVado> noItems;
    static const VizeVuzi noPlan;
    // A null list or plan is shown as an empty one, so the view can be cleared with a default
    // state.
    show(state.folderName, state.items ? *state.items : noItems, state.plan ? *state.plan : noPlan, state.away,
        state.filled);
}

void CloudView::refresh(const CentreState& state)
{
    // With equal counts and every id known, the set of files is the same and the cells can stay;
    // anything else needs the full rebuild.
    if (!state.items || size_t(items_.size()) != state.items->size()) {
        show(state);
        return;
    }
    for (const DariVado& item : *state.items) {
        if (!items_.contains(item.id)) {
            show(state);
            return;
        }
        // Fresh records go in before the plan is applied, because the boxes are given items_
        // there.
        items_.insert(item.id, item);
    }
    static const VizeVuzi noPlan;
    refresh(state.plan ? *state.plan : noPlan, state.away, state.filled);
    // Without flights the ball still follows the moves: files that left make
    // room, files an undo brought back take their places again.
    QSet<QUuid> gone;
    QList<QUuid> back;
    // Taken before anything moves, so both lists describe the ball as it stood: a placed file now
    // away goes to `gone`, an unplaced file no longer away goes to `back`, and the rest are left
    // alone.
    const QSet<QUuid> placed(inBall_.begin(), inBall_.end());
    for (const DariVado& item : *state.items) {
        if (state.away.contains(item.id) && placed.contains(item.id))
            gone.insert(item.id);
        else if (!state.away.contains(item.id) && !placed.contains(item.id))
            back.append(item.id);
    }
    if (!gone.isEmpty())
        settle(gone);
    if (!back.isEmpty()) {
        makeRoom(back);
        for (const QUuid& id : back)
            reveal(id);
    }
}

std::optional<CentreView::FlightStart> CloudView::flightStart(const QUuid& fileID)
{
    const auto begun = start(fileID);
    if (!begun)
        return std::nullopt;
    return FlightStart {begun->first, begun->second};
}

std::optional<CentreView::FlightLanding> CloudView::flightLanding(const QUuid& fileID, const QUuid& bucketID)
{
    // Gives none when the plan lacks the bucket or when landing() finds no spot for the file.
    for (const Bucket& bucket : plan_.buckets)
        if (bucket.id == bucketID)
            if (const auto landed = landing(fileID, bucket))
                return FlightLanding {landed->first, landed->second};
    return std::nullopt;
}

// ---- Inspection ---------------------------------------------------------------

std::optional<CloudView::CellLook> CloudView::cell(const QUuid& fileID) const
{
    const auto found = cells_.constFind(fileID);
    if (found == cells_.cend())
        return std::nullopt;
    // Reports the targets, not the values a running fade or glide shows at this moment. The frame
    // is an empty rectangle while the cell has not been laid out.
    return CellLook {cellFrames_.value(fileID), found->opacity, found->borderWidth, found->accentBorder, found->rotation, found->z,
        found->attached};
}

std::optional<QRectF> CloudView::cellFrame(const QUuid& fileID) const
{
    const auto found = cellFrames_.constFind(fileID);
    return found == cellFrames_.cend() ? std::nullopt : std::optional<QRectF>(*found);
}

QString CloudView::headingText() const { return heading_->text(); }

QList<std::pair<QString, QString>> CloudView::stats() const { return statTexts_; }

QRect CloudView::hubGeometry() const { return orb_->geometry(); }
