#include "panels/NowDoingLine.h"

#include "core/Clock.h"
#include "design/VKMotion.h"
#include "design/VK.h"
#include "design/VKLabel.h"
#include "design/VKOrbLoader.h"
#include "design/VKType.h"

#include <QBoxLayout>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

constexpr qreal tagAir = 5; // the new name's tag reaches this far past its letters

// The sentence in its three styles: plain words, the file's name in bold and
// the new name marked in the accent. Names are drawn as plain text.
class NowDoingWords : public QWidget {
public:
    explicit NowDoingWords(QWidget* parent)
        : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
    }

    void setPieces(std::vector<NowDoing::Piece> pieces)
    {
        pieces_ = std::move(pieces);
        // A new sentence comes with every wave of a sort, and asking for a
        // new geometry lays out the whole window again. The line fills the
        // width its column gives it, so only a change of height is asked
        // for; another width is checked when the line is resized.
        const int height = heightForWidth(width());
        const int hintHeight = sizeHint().height();
        if (height != lastHeight_ || hintHeight != lastHintHeight_) {
            lastHeight_ = height;
            lastHintHeight_ = hintHeight;
            stale_ = false;
            updateGeometry();
        } else {
            stale_ = true;
        }
        update();
    }
    QString text() const { return NowDoing::plainText(pieces_); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(std::ceil(laidOut(width)->boundingRect().height())); }
    QSize sizeHint() const override
    {
        const int width = std::min(480, int(std::ceil(laidOut(100000)->maximumWidth())) + 1);
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return {40, heightForWidth(40)}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (!stale_)
            return;
        stale_ = false;
        lastHeight_ = heightForWidth(width());
        lastHintHeight_ = sizeHint().height();
        updateGeometry();
    }

    void paintEvent(QPaintEvent*) override
    {
        VK::Drawing drawing(this);
        QPainter painter(this);
        const auto layout = laidOut(width());
        markNewName(painter, *layout);
        layout->draw(&painter, QPointF(0, 0));
    }

private:
    std::unique_ptr<QTextLayout> laidOut(int width) const
    {
        // The last two words stay together, so a wrapped sentence never
        // leaves one word (a folder's name) alone on its last line.
        QString shown = text();
        if (const qsizetype last = shown.lastIndexOf(QLatin1Char(' ')); last > 0)
            shown[last] = QChar(0x00A0);
        auto layout = std::make_unique<QTextLayout>(shown, VKType::body());
        QList<QTextLayout::FormatRange> formats;
        int at = 0;
        for (size_t i = 0; i < pieces_.size(); ++i) {
            const NowDoing::Piece& piece = pieces_[i];
            QTextCharFormat format;
            format.setFont(piece.style == NowDoing::Style::plain ? VKType::body() : VKType::bodyStrong());
            format.setForeground(piece.style == NowDoing::Style::newName ? VK::accentText().resolved() : VK::text().resolved());
            // The spaces either side of the new name are a little wider: room for its tag.
            int from = at, length = int(piece.text.size());
            const bool nameAfter = i + 1 < pieces_.size() && pieces_[i + 1].style == NowDoing::Style::newName;
            const bool nameBefore = i > 0 && pieces_[i - 1].style == NowDoing::Style::newName;
            QTextCharFormat roomy = format;
            roomy.setFontWordSpacing(tagAir);
            if (nameBefore && length > 0 && piece.text.front() == QLatin1Char(' ')) {
                formats.append({from, 1, roomy});
                ++from;
                --length;
            }
            const bool roomAtEnd = nameAfter && length > 0 && piece.text.back() == QLatin1Char(' ');
            formats.append({from, length - (roomAtEnd ? 1 : 0), format});
            if (roomAtEnd)
                formats.append({from + length - 1, 1, roomy});
            at += int(piece.text.size());
        }
        layout->setFormats(formats);
        QTextOption option(layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        option.setTextDirection(layoutDirection());
        option.setWrapMode(QTextOption::WordWrap);
        layout->setTextOption(option);
        // A sentence that wraps is set as narrow as it can be in as many
        // lines, so its lines come out about even rather than one long line
        // over a short remainder ("… in" / "Pictures").
        const int lines = lay(*layout, width);
        if (lines > 1) {
            int fits = width, narrow = width / lines;
            while (fits - narrow > 1) {
                const int middle = (fits + narrow) / 2;
                (lay(*layout, middle) == lines ? fits : narrow) = middle;
            }
            lay(*layout, fits, width);
        }
        return layout;
    }

    // Lines `width` wide, set against the reading edge of a box `box` wide.
    int lay(QTextLayout& layout, int width, int box = 0) const
    {
        width = std::max(1, width);
        const qreal x = layoutDirection() == Qt::RightToLeft ? std::max(0, box - width) : 0;
        layout.beginLayout();
        qreal y = 0;
        int count = 0;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            line.setPosition(QPointF(x, y));
            y += line.height();
            ++count;
        }
        layout.endLayout();
        return count;
    }

    // The new name stands on a soft accent tag with rounded ends, so it reads
    // as a name and not as selected text.
    void markNewName(QPainter& painter, const QTextLayout& layout) const
    {
        int at = 0;
        for (const NowDoing::Piece& piece : pieces_) {
            if (piece.style == NowDoing::Style::newName) {
                painter.setRenderHint(QPainter::Antialiasing);
                for (int i = 0; i < layout.lineCount(); ++i) {
                    const QTextLine line = layout.lineAt(i);
                    QRectF tag;
                    for (const QGlyphRun& run : line.glyphRuns(at, int(piece.text.size())))
                        tag |= run.boundingRect();
                    if (tag.isEmpty())
                        continue;
                    // A capsule a little shorter than the line, with air each side,
                    // never past the sentence's own edges.
                    tag = QRectF(tag.left() - tagAir, line.y() + 1, tag.width() + 2 * tagAir, line.height() - 2)
                              .intersected(QRectF(rect()));
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(VK::accentSoft().resolved());
                    painter.drawRoundedRect(tag, tag.height() / 2, tag.height() / 2);
                }
            }
            at += int(piece.text.size());
        }
    }

    std::vector<NowDoing::Piece> pieces_;
    int lastHeight_ = -1;
    int lastHintHeight_ = -1;
    bool stale_ = false; // the sentence changed since the layout last asked its size
};

namespace {

QChar widestDigit(const QFontMetrics& metrics)
{
    QChar widest = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit)
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(digit);
    return widest;
}

} // namespace

NowDoingLine::NowDoingLine(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    orb_ = new VKOrbLoader(22, VKOrbLoader::Mode::progress, this);
    row->addWidget(orb_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    words_ = new NowDoingWords(this);
    column->addWidget(words_);
    count_ = new VKText(QString(), VKType::number(12, QFont::Medium), VK::text2(), this);
    // The counter's box is as wide as its widest figures; its words start
    // where the sentence above starts, on the reading side.
    alignToReadingSide(count_);
    column->addWidget(count_, 0, Qt::AlignLeading);
    row->addLayout(column, 1);
    setAccessibleName(QString());
    hide();
}

NowDoingLine::~NowDoingLine() = default;

void NowDoingLine::start(qint64 total, const QString& verb)
{
    ++easing_;
    total_ = total;
    // The counter changes thirty times a second while files move; at its
    // widest size from the start, a new number never lays out the window again.
    QString widest = NowDoing::counter(total, total);
    for (QChar& c : widest)
        if (c.isDigit())
            c = widestDigit(count_->fontMetrics());
    count_->setMinimumSize(0, 0);
    count_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    count_->setText(widest);
    count_->setFixedSize(count_->sizeHint());
    orb_->setProgress(0);
    words_->setPieces({{NowDoing::heading(verb, total), NowDoing::Style::plain}});
    setShown(0);
    QWidget::show();
}

void NowDoingLine::show(const std::optional<std::vector<NowDoing::Piece>>& sentence, qint64 done)
{
    if (sentence)
        words_->setPieces(*sentence);
    countTo(done);
    orb_->setProgress(total_ > 0 ? double(done) / double(total_) : 1.0);
    setAccessibleName(words_->text() + QStringLiteral(". ") + NowDoing::counter(done, total_));
}

// Before the first file is done the orb draws nothing; its place shows a
// faint empty track, so the line starts where its orb stands.
void NowDoingLine::paintEvent(QPaintEvent*)
{
    VK::Drawing drawing(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(VK::line2().resolved(), 1.2));
    painter.setBrush(Qt::NoBrush);
    const QRectF orb = orb_->geometry();
    const qreal radius = 0.448 * orb.width(); // where the orb draws its own ring
    painter.drawEllipse(orb.center(), radius, radius);
}

void NowDoingLine::stop()
{
    hide();
    ++easing_;
}

void NowDoingLine::setShown(qint64 value)
{
    shown_ = value;
    count_->setText(NowDoing::counter(value, total_));
}

void NowDoingLine::countTo(qint64 target)
{
    const quint64 easing = ++easing_;
    if (!NowDoing::CounterEase::eases(shown_, target, VKMotion::isStill())) {
        setShown(target);
        return;
    }
    ease_ = NowDoing::CounterEase(shown_, target, Clock::shared().elapsedMs());
    Clock::shared().after(NowDoing::CounterEase::tickMs, this, [this, easing] { easeTick(easing); });
}

void NowDoingLine::easeTick(quint64 easing)
{
    if (easing != easing_ || !ease_)
        return; // a newer count or stop() took over
    const qint64 now = Clock::shared().elapsedMs();
    setShown(ease_->value(now));
    if (!ease_->isOver(now))
        Clock::shared().after(NowDoing::CounterEase::tickMs, this, [this, easing] { easeTick(easing); });
}

QString NowDoingLine::sentence() const { return words_->text(); }
QString NowDoingLine::counterText() const { return count_->text(); }
