/*
 * Draws files as dots that fly from scattered places into one cluster per folder. show() stores
 * the groups and picks how many files a dot stands for, build() turns groups and widget size into
 * centres, radii and dots, and play() notes the start time. From then on nothing is moved step by
 * step: tick() only asks for repaints, and paintEvent() works out each position, colour and label
 * opacity from the elapsed time. A change of size rebuilds the layout and, once the entrance has
 * begun, goes straight to its end.
 */
#include "views/SwarmView.h"

#include "core/Clock.h"
#include "core/L.h"
#include "design/VK.h"
#include "design/VKMotion.h"
#include "design/VKType.h"
#include "views/HoverTip.h"
#include "views/MapCurves.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

// The seeded generator of start places and moments: the same groups and size
// always give the same picture.
struct Draws {
    explicit Draws(quint64 seed)
        : state(seed)
    {
    }
    double next()
    {
        // Unsigned arithmetic wraps at 64 bits, which is what keeps the sequence going and
        // repeatable.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift keeps the top 31 bits, the better mixed ones, and dividing by the largest
        // 31-bit value gives a number from 0 to 1, both included.
        return double(state >> 33) / 2147483647.0;
    }
    quint64 state;
};

const double springDamping = 14, springStiffness = 90;

QString filesText(int files)
{
    return L::t(files == 1 ? QStringLiteral("1 file") : L::n(files) + QStringLiteral(" files"), L::files(files));
}

// The index wraps after five colours but must not be negative, because % would keep the sign;
// colour() raises it to 0 first.
QColor paletteColour(int index, bool dark)
{
    static const quint32 light[] = {0x4F5BFF, 0xB8741A, 0x0E8FA3, 0x7462E8, 0x1F8F5F};
    static const quint32 night[] = {0x5B67FF, 0xC27F28, 0x2A9DAE, 0x8B7CF6, 0x2FA371};
    return VK::rgb((dark ? night : light)[index % 5]);
}

// Straight blend per channel, alpha included: t = 0 gives a, t = 1 gives b. Callers keep t within
// that range.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

SwarmView::SwarmView(QWidget* parent)
    : QWidget(parent)
    , tip_(new HoverTip(this))
{
    // Without tracking, move events arrive only while a button is held and the hover tip would not
    // follow the pointer.
    setMouseTracking(true);
    tip_->hide();
    setAccessibleDescription(QStringLiteral("image"));
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, [this] { update(); });
}

QString SwarmView::otherName()
{
    // The interface language is fixed for a run, so this never changes under a shown swarm.
    return L::t(QStringLiteral("Other folders"), QStringLiteral("مجلدات أخرى"));
}

// Drops empty groups, sorts by file count with ties by name, keeps the five largest and adds up
// the remainder. Counts of 9, 7, 5, 4, 3, 2 and 1 give the first five and a sixth group of 3,
// which stays last even when its sum is larger than those before it.
std::vector<SwarmView::Group> SwarmView::groups(const std::vector<std::pair<QString, int>>& pairs)
{
    std::vector<Group> all;
    for (const auto& [name, files] : pairs)
        if (files > 0)
            all.push_back({name, files});
    std::stable_sort(all.begin(), all.end(), [](const Group& a, const Group& b) { return a.files != b.files ? a.files > b.files : a.name < b.name; });
    std::vector<Group> result(all.begin(), all.begin() + std::min<size_t>(5, all.size()));
    if (all.size() > 5) {
        int rest = 0;
        for (size_t i = 5; i < all.size(); ++i)
            rest += all[i].files;
        if (rest > 0)
            result.push_back({otherName(), rest});
    }
    return result;
}

// Takes the first step that needs at most 120 dots, rounding up. For 300 files, 1 needs 300 and 2
// needs 150, so 5 is chosen with 60 dots. Totals above 120,000 pass every step and are divided
// directly: 240,000 gives 2,000 files a dot.
int SwarmView::filesPerDot(int total)
{
    for (const int step : {1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000})
        if ((total + step - 1) / step <= 120)
            return step;
    return total < 120 ? 1 : total / 120;
}

// One sentence for screen readers, which can't read the painted dots: the total first, then each
// group with its count in the order shown.
QString SwarmView::spoken(const std::vector<Group>& groups)
{
    int total = 0;
    QStringList parts;
    QStringList arabicParts;
    for (const Group& group : groups) {
        total += group.files;
        parts << group.name + QLatin1Char(' ') + QString::number(group.files);
        arabicParts << L::name(group.name) + QLatin1Char(' ') + L::n(group.files);
    }
    return L::t(filesText(total) + QStringLiteral(" sorted by folder: ") + parts.join(QStringLiteral(", ")),
        QStringLiteral("رُتّب ") + L::files(total) + QStringLiteral(" حسب المجلد: ") + arabicParts.join(QStringLiteral("، ")));
}

QColor SwarmView::colour(int index) const
{
    const bool dark = VK::isDark(this);
    // The collected remainder is known by its name, not its position, and gets a neutral grey in
    // place of a palette colour.
    if (index >= 0 && index < int(groups_.size()) && groups_[size_t(index)].name == otherName())
        return VK::rgb(dark ? 0x6C707A : 0x9AA0AA);
    return paletteColour(std::max(index, 0), dark);
}

void SwarmView::show(const std::vector<Group>& groups)
{
    groups_ = groups;
    int total = 0;
    for (const Group& group : groups)
        total += group.files;
    // build() and the tips both divide by or quote this value, so it is set before either can run.
    perDot_ = filesPerDot(total);
    setAccessibleName(spoken(groups));
    // Lets play() run again for the new groups, at once if the view is visible or else from
    // showEvent().
    played_ = false;
    build();
}

QString SwarmView::tipText(int group) const
{
    const Group& g = groups_[size_t(group)];
    // The note on what a dot stands for appears only from two files a dot upwards.
    QString text = g.name + L::dot() + filesText(g.files);
    if (perDot_ >= 2)
        text += L::dot() + L::t(QStringLiteral("each dot is ") + L::n(perDot_) + QStringLiteral(" files"),
            QStringLiteral("كل نقطة تمثل ") + L::files(perDot_, L::Case::accusative));
    return text;
}

// Each label gets its column less 8 points, and never more than 150: three columns in a width of
// 360 leave 112, in 600 they reach the cap.
double SwarmView::labelWidth() const
{
    const int columns = std::min(int(groups_.size()), 3);
    return columns > 0 ? std::min(150.0, width() / double(columns) - 8) : 150;
}

QString SwarmView::shownName(int group) const
{
    // A name too wide for its label takes two lines. A path breaks between
    // its levels, so the folder the files went into is read whole on the
    // second line ("Invoices › 2024 ›" over "Household and car"); a path too
    // long for two lines gives way from its start, a whole level at a time
    // ("… › Household and car"); only a last level too long for a line
    // loses its end.
    const QFontMetricsF metrics(nameFont());
    const QString& name = groups_[size_t(group)].name;
    const double room = labelWidth();
    const auto fits = [&](const QString& line) { return metrics.horizontalAdvance(line) <= room; };
    if (fits(name))
        return name;
    // Both arrow directions are tried, as a path may be written either way. A name with neither
    // falls through to the break at spaces below.
    for (const QString& separator : {QStringLiteral(" › "), QStringLiteral(" ‹ ")}) {
        QStringList levels = name.split(separator);
        if (levels.size() < 2)
            continue;
        // The first break from the end whose two lines both fit.
        for (qsizetype cut = levels.size() - 1; cut >= 1; --cut) {
            const QString first = levels.mid(0, cut).join(separator) + QLatin1Char(' ') + separator.trimmed();
            const QString second = levels.mid(cut).join(separator);
            if (fits(first) && fits(second))
                return first + QLatin1Char('\n') + second;
        }
        // Reached when no two-line break fits. Levels go from the front until the rest fits on one
        // line behind the ellipsis.
        while (levels.size() > 1) {
            levels.removeFirst();
            const QString shorter = QStringLiteral("…") + separator + levels.join(separator);
            if (fits(shorter))
                return shorter;
        }
        return metrics.elidedText(levels.constLast(), Qt::ElideRight, room);
    }
    // Words break at the space that leaves both lines narrowest.
    QString best;
    // Starts just above the room, so a break whose wider line clearly overflows is not taken and
    // the name is shortened at the end instead.
    double widest = room + 1;
    for (qsizetype at = name.indexOf(QLatin1Char(' ')); at > 0; at = name.indexOf(QLatin1Char(' '), at + 1)) {
        const QString first = name.left(at), second = name.mid(at + 1);
        const double wider = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
        if (wider < widest) {
            widest = wider;
            best = first + QLatin1Char('\n') + second;
        }
    }
    if (!best.isEmpty())
        return best;
    return metrics.elidedText(name, Qt::ElideRight, room);
}

QFont SwarmView::nameFont() { return VKType::system(12, QFont::DemiBold); }

// One two-line name doubles the height for its whole row, so neighbours keep a common base line.
double SwarmView::nameHeightOf(int row) const
{
    const int columns = std::min(int(groups_.size()), 3);
    for (int i = row * columns; i < std::min(int(groups_.size()), (row + 1) * columns); ++i)
        if (shownName(i).contains(QLatin1Char('\n')))
            return 2 * nameHeight;
    return nameHeight;
}

// The names of one row stand on one line above its clusters and their counts
// on one line below, whatever the size of each cluster.
QRectF SwarmView::nameBox(int group) const
{
    const int columns = std::min(int(groups_.size()), 3);
    const int row = group / columns;
    // Smaller y is higher up, so the minimum over the row finds its highest cluster. With tops at
    // 40 and 52, both names end at 34.
    double bottom = centres_[size_t(group)].y() - radii_[size_t(group)] - 6;
    for (int i = row * columns; i < std::min(int(centres_.size()), (row + 1) * columns); ++i)
        bottom = std::min(bottom, centres_[size_t(i)].y() - radii_[size_t(i)] - 6);
    const double lw = labelWidth();
    const double height = nameHeightOf(row);
    return {centres_[size_t(group)].x() - lw / 2, bottom - height, lw, height};
}

QRectF SwarmView::countBox(int group) const
{
    const int columns = std::min(int(groups_.size()), 3);
    const int row = group / columns;
    // The mirror of nameBox(): the lowest cluster edge in the row, plus 4, sets the line for all
    // its counts.
    double top = centres_[size_t(group)].y() + radii_[size_t(group)] + 4;
    for (int i = row * columns; i < std::min(int(centres_.size()), (row + 1) * columns); ++i)
        top = std::max(top, centres_[size_t(i)].y() + radii_[size_t(i)] + 4);
    const double lw = labelWidth();
    return {centres_[size_t(group)].x() - lw / 2, top, lw, 14};
}

// Adds up the rows, each sized by its largest cluster: 9 dots give a radius of 3 × 7.4 + 4 = 26.2.
// The result also depends on the current width, which decides how many names take two lines.
int SwarmView::fittingHeight() const
{
    const int n = int(groups_.size());
    if (n == 0)
        return 0;
    const int columns = std::min(n, 3);
    double height = 0;
    for (int row = 0; row * columns < n; ++row) {
        int most = 1;
        for (int i = row * columns; i < std::min(n, (row + 1) * columns); ++i)
            most = std::max(most, (groups_[size_t(i)].files + perDot_ / 2) / perDot_);
        // The cluster, its name and gap above, its count below, the stagger
        // of neighbours and a little air.
        const double r = std::sqrt(double(most)) * 7.4 + 4;
        height += 2 * r + 2 * (6 + nameHeightOf(row) + 10) + 12;
    }
    return int(std::ceil(height));
}

void SwarmView::build()
{
    dots_.clear();
    centres_.clear();
    radii_.clear();
    const int n = int(groups_.size());
    if (n == 0 || width() <= 0)
        return;
    // resizeEvent() compares against this size and skips the rebuild when nothing changed.
    builtFor_ = size();
    const int columns = std::min(n, 3);
    const int rows = (n + columns - 1) / columns;
    const double W = width(), H = height();
    const double cw = W / columns, ch = H / rows;
    // A fixed seed, and a fixed order of draws below, make the same groups and size scatter the
    // same way on every build.
    Draws draws(7);
    for (int i = 0; i < n; ++i) {
        const int col = i % columns, row = i / columns;
        // Rounds to the nearest dot, with at least one so a small folder is never missing: 37
        // files at 5 a dot give 7, and 1 file still gives 1.
        const int k = std::max(1, (groups_[size_t(i)].files + perDot_ / 2) / perDot_);
        // A short last row is centred by its own count. Five groups make rows of 3 and 2; at a
        // width of 600 the last two stand at 200 and 400.
        const int inRow = row == rows - 1 ? n - columns * (rows - 1) : columns;
        // A cluster too big for its row draws its dots closer, so its name
        // above and its count below stay inside the view.
        const double named = nameHeightOf(row);
        // Half of what the row has left after the name, the count's 14 and the gaps of 6 and 4.
        // nameBox() and countBox() use the same figures, so they have to change together.
        const double room = (ch - 6 - named - 4 - 14) / 2;
        const double spread = std::sqrt(double(k)) * 7.4;
        // For 100 dots the spread is 74; with a room of 60 the factor is 56 / 74, about 0.76, and
        // the radius comes out at exactly 60. Below 0.45 the dots are not pushed any closer, even
        // if the cluster then exceeds its room.
        const double squeeze = spread + 4 > room ? std::max(0.45, (room - 4) / spread) : 1.0;
        const double r = spread * squeeze + 4;
        const double top = row * ch + r + 6 + named, bottom = (row + 1) * ch - r - 4 - 14;
        // Neighbouring columns are set 8 points apart in height, so the row looks less like a
        // grid.
        const double y = (row + 0.5) * ch - 6 + (col % 2 == 0 ? -4 : 4);
        // The biggest folder comes first in the reading direction.
        const double across = (col + 0.5) * cw + (W - inRow * cw) / 2;
        // std::clamp needs its lower bound not to exceed the upper one. When the cluster is too
        // tall for the row the bounds cross, and the midpoint is used instead.
        const QPointF centre(layoutDirection() == Qt::RightToLeft ? W - across : across,
            top <= bottom ? std::clamp(y, top, bottom) : (top + bottom) / 2);
        centres_.push_back(centre);
        radii_.push_back(r);
        for (int j = 0; j < k; ++j) {
            Dot dot;
            dot.group = i;
            const double x = (W - 16) * draws.next() + 8;
            const double y = (H - 16) * draws.next() + 8;
            dot.start = {x, y};
            // Each dot turns about 137.5 degrees further than the last, and the distance grows
            // with the square root of its number, which spreads the dots evenly over the disc. Dot
            // 0 sits on the centre, dot 9 about 16 points out when nothing is squeezed.
            const double rho = std::sqrt(double(j)) * 5.328 * squeeze, theta = j * 2.399963;
            dot.target = centre + QPointF(rho * std::cos(theta), rho * std::sin(theta));
            dots_.push_back(dot);
        }
    }
    Draws moments(3);
    for (Dot& dot : dots_) {
        // Moving and colouring start separately, each between 0.2 and 0.7 seconds, so a dot may
        // take its colour before or after it sets off.
        dot.delay = 0.2 + moments.next() * 0.5;
        dot.paintDelay = 0.2 + moments.next() * 0.5;
    }
    if (isVisible())
        play();
    update();
}

void SwarmView::play()
{
    // Runs once per show(): hiding and showing the view again, or a rebuild on resize, leaves
    // played_ set and ends here.
    if (played_ || dots_.empty())
        return;
    played_ = true;
    still_ = VKMotion::isStill();
    startMs_ = Clock::shared().elapsedMs();
    if (still_)
        return;
    // The new number ends any chain of ticks still running from an earlier entrance.
    const int run = run_ = run_ + 1;
    Clock::shared().after(33, this, [this, run] { tick(run); });
}

void SwarmView::tick(int run)
{
    if (run != run_)
        return;
    update();
    // Checked after update(), so one more frame is painted past the end. By 1.8 seconds colours
    // (1.3 at the latest) and labels (1.6) are done.
    if (elapsed() > 1.8)
        return;
    Clock::shared().after(33, this, [this, run] { tick(run); });
}

double SwarmView::elapsed() const
{
    if (!played_)
        return 0;
    // Without motion, any time far past the end will do: every delay and fade then counts as
    // finished.
    if (still_)
        return 1000;
    return (Clock::shared().elapsedMs() - startMs_) / 1000.0;
}

// Stays at the start place until the dot's own delay has passed, then covers the way to its target
// by the spring curve.
QPointF SwarmView::dotAt(int index) const
{
    const Dot& dot = dots_[size_t(index)];
    if (!played_)
        return dot.start;
    const double t = elapsed() - dot.delay;
    if (t <= 0)
        return dot.start;
    return dot.start + (dot.target - dot.start) * MapCurves::spring(springDamping, springStiffness, t);
}

// Names and counts wait until most of the flight is over: 0 up to 1.1 seconds, half at 1.35, full
// from 1.6.
double SwarmView::labelOpacity() const
{
    if (!played_)
        return 0;
    return std::clamp((elapsed() - 1.1) / 0.5, 0.0, 1.0);
}

void SwarmView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = VK::isDark(this);
    const double shown = labelOpacity();
    // Halos come first so the dots lie on top of them, and the loop is skipped while the labels
    // are still invisible.
    for (size_t i = 0; i < centres_.size() && shown > 0; ++i) {
        const QColor c = colour(int(i));
        const double r = radii_[i];
        QRadialGradient halo(centres_[i], 1.7 * r);
        QColor inner = c;
        inner.setAlphaF(0.22f * float(shown));
        QColor outer = c;
        outer.setAlphaF(0);
        halo.setColorAt(0, inner);
        halo.setColorAt(1, outer);
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        // A round glow: a square of the same gradient would show its corners.
        painter.drawEllipse(centres_[i], 1.7 * r, 1.7 * r);
    }
    const QColor grey = VK::text3().resolved(dark);
    QColor rim = Qt::white;
    rim.setAlphaF(0.25f);
    for (size_t i = 0; i < dots_.size(); ++i) {
        const Dot& dot = dots_[i];
        // Grey turns into the folder's colour over 0.6 seconds from the dot's own moment; without
        // motion it is there at once.
        const double paint = !played_ ? 0 : still_ ? 1 : std::clamp((elapsed() - dot.paintDelay) / 0.6, 0.0, 1.0);
        const QColor c = mix(grey, colour(dot.group), paint);
        const QPointF at = dotAt(int(i));
        QColor glow = colour(dot.group);
        glow.setAlphaF(0.2f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(at, 5, 5);
        painter.setPen(QPen(rim, 0.5));
        painter.setBrush(c);
        painter.drawEllipse(at, 3.5, 3.5);
    }
    if (shown <= 0)
        return;
    // This opacity applies to everything painted after it, so the labels come last and the dots
    // stay solid.
    painter.setOpacity(shown);
    for (size_t i = 0; i < centres_.size(); ++i) {
        painter.setFont(nameFont());
        painter.setPen(VK::text().resolved(dark));
        painter.drawText(nameBox(int(i)), Qt::AlignHCenter | Qt::AlignBottom, shownName(int(i)));
        painter.setFont(VKType::system(11, QFont::Medium));
        painter.setPen(VK::text2().resolved(dark));
        painter.drawText(countBox(int(i)), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, filesText(groups_[i].files));
    }
}

void SwarmView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (size() == builtFor_ || groups_.empty())
        return;
    // build() may call play(), which returns at once while played_ is set. An entrance that has
    // not begun yet can still start from here.
    const bool was = played_;
    build();
    if (was) {
        // A resize shows the final picture at once; it never replays the entrance.
        played_ = true;
        still_ = true;
        // Stops the ticks of an entrance that was cut short by the resize.
        run_++;
    }
}

void SwarmView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    play();
}

void SwarmView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    for (size_t i = 0; i < centres_.size(); ++i) {
        // The reach is a circle 8 points wider than the cluster, and where two overlap the
        // earlier, larger group answers.
        if (std::hypot(p.x() - centres_[i].x(), p.y() - centres_[i].y()) > radii_[i] + 8)
            continue;
        tip_->say(tipText(int(i)));
        const QSize size = tip_->sizeHint();
        // Right of the pointer, but kept 4 points inside the view: at a width of 300 with a tip of
        // 120, a pointer at 200 gives 176 instead of 212.
        const double x = std::min(std::max(p.x() + 12, 4.0), width() - size.width() - 4.0);
        const double y = std::max(4.0, p.y() - size.height() - 8);
        tip_->setGeometry(int(x), int(y), size.width(), size.height());
        tip_->show();
        tip_->raise();
        return;
    }
    tip_->hide();
}

void SwarmView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    tip_->hide();
}

// Answers the system's tooltip request with the same text as the hover tip. Returning true outside
// the clusters too keeps QWidget's own tooltip handling out of it.
bool SwarmView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const QPointF p = static_cast<QHelpEvent*>(event)->pos();
        for (size_t i = 0; i < centres_.size(); ++i)
            if (std::abs(p.x() - centres_[i].x()) <= radii_[i] + 8 && std::abs(p.y() - centres_[i].y()) <= radii_[i] + 8) {
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tipText(int(i)), this);
                return true;
            }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
