// One frame of a busy view under a floating card: the view repaints the whole
// 1280 × 800 window, and the card over it (a shadow, a title, wrapped text and
// two buttons) is drawn with it. The card still, then the same card while it
// is translucent, which draws it through an offscreen picture of itself (the
// way every card with a shadow was drawn before), against no card at all.
#include "design/VKButton.h"
#include "design/VKCard.h"
#include "design/VKLabel.h"
#include "design/VKLayer.h"
#include "design/VKMotion.h"
#include "design/VKType.h"

#include "MotionScope.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

namespace {

// Stands in for the folder map: a fill and a few hundred dots.
class Busy : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(235, 238, 242));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 120, 220));
        for (int i = 0; i < 400; ++i)
            p.drawEllipse(QPointF(40 + (i * 37) % 1200, 40 + (i * 53) % 720), 4, 4);
    }
};

enum Card { none, still, translucent };

void frame(benchmark::State& state)
{
    MotionScope motion(true);
    QWidget window;
    window.resize(1280, 800);
    auto* map = new Busy(&window);
    map->setGeometry(window.rect());
    if (state.range(0) != none) {
        auto* card = new VKCard(18, &window);
        card->setGeometry(430, 270, 420, 260);
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(24, 20, 24, 20);
        column->addWidget(new VKText(QStringLiteral("Your folder is ready to tidy"), VKType::title()));
        auto* body = new VKText(QStringLiteral("Every file has a place and a reason. Look through the plan, change what you like, "
                                               "then press Zuro and watch them fly into their folders."));
        body->setWordWrap(true);
        column->addWidget(body);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(new VKButton(QStringLiteral("Later")));
        buttons->addWidget(new VKButton(QStringLiteral("Show me")));
        column->addLayout(buttons);
        VKMotion::floatView(card, 3);
        if (state.range(0) == translucent) {
            VKLayer::of(card)->opacity = 0.99;
            VKLayer::of(card)->changed();
        }
    }
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : state)
        map->repaint();
}

} // namespace

BENCHMARK(frame)->ArgName("card")->Arg(none)->Arg(still)->Arg(translucent)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
