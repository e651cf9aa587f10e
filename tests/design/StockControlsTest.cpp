#include "DesignTestSupport.h"

#include "common/StockControls.h"
#include "core/L.h"
#include "design/AppAppearance.h"
#include "design/KitStyle.h"
#include "design/VK.h"
#include "design/VKType.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyleOptionSlider>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <optional>

namespace {

// One of each stock control the windows use, the way they use them.
std::unique_ptr<QWidget> stockGallery()
{
    auto window = std::make_unique<QWidget>();
    window->resize(360, 420);
    auto* column = new QVBoxLayout(window.get());
    auto* combo = new QComboBox;
    combo->setEditable(true);
    combo->addItems({L::t(QStringLiteral("Documents"), QStringLiteral("المستندات")), L::t(QStringLiteral("Pictures"), QStringLiteral("الصور"))});
    column->addWidget(combo);
    auto* fixed = new QComboBox;
    fixed->addItems({L::t(QStringLiteral("Every day"), QStringLiteral("كل يوم")), L::t(QStringLiteral("Every week"), QStringLiteral("كل أسبوع"))});
    column->addWidget(fixed);
    auto* on = new QCheckBox(L::t(QStringLiteral("Look after Downloads"), QStringLiteral("اعتنِ بالتنزيلات")));
    on->setChecked(true);
    column->addWidget(on);
    column->addWidget(new QCheckBox(L::t(QStringLiteral("Look after Desktop"), QStringLiteral("اعتنِ بسطح المكتب"))));
    column->addWidget(new QRadioButton(L::t(QStringLiteral("Keep a safety copy"), QStringLiteral("احتفظ بنسخة احتياطية"))));
    column->addWidget(new QLineEdit(L::t(QStringLiteral("Receipts"), QStringLiteral("الإيصالات"))));
    column->addWidget(new QSpinBox);
    auto* notes = new QPlainTextEdit(L::t(QStringLiteral("line\n"), QStringLiteral("سطر\n")).repeated(40));
    notes->setFixedHeight(60);
    column->addWidget(notes);
    auto* model = new QStandardItemModel(0, 2, window.get());
    model->setHorizontalHeaderLabels({L::t(QStringLiteral("Name"), QStringLiteral("الاسم")), L::t(QStringLiteral("Size"), QStringLiteral("الحجم"))});
    // As in the drive browser: every row has its symbol, the names take the
    // width and the sizes stand at the trailing end.
    const auto symbol = [](const QString& name, const VKColor& tint) {
        const auto image = VKSymbol::image(name, 16);
        return image ? QIcon(image->pixmap(tint.resolved(), 2.0)) : QIcon();
    };
    for (int i = 0; i < 20; ++i) {
        auto* folder = new QStandardItem(symbol(QStringLiteral("folder.fill"), VK::accentText()),
            L::t(QStringLiteral("Folder "), QStringLiteral("مجلد ")) + L::n(i));
        auto* inside = new QStandardItem(symbol(QStringLiteral("doc"), VK::text2()), QStringLiteral("inside.txt"));
        auto* insideSize = new QStandardItem(L::t(QStringLiteral("2 KB"), QStringLiteral("٢ كيلوبايت")));
        insideSize->setTextAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        folder->appendRow({inside, insideSize});
        auto* size = new QStandardItem(L::t(QStringLiteral("12 KB"), QStringLiteral("١٢ كيلوبايت")));
        size->setTextAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        model->appendRow({folder, size});
    }
    model->horizontalHeaderItem(1)->setTextAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    auto* tree = new QTreeView;
    tree->setModel(model);
    tree->setIconSize(QSize(16, 16));
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    tree->setCurrentIndex(model->index(1, 0));
    tree->expand(model->index(2, 0));
    column->addWidget(tree, 1);
    return window;
}

struct LookAndLanguage {
    LookAndLanguage(VK::Look look, bool arabic)
    {
        L::fixLanguageForRun(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        VK::apply(look);
    }
    ~LookAndLanguage()
    {
        VK::apply(VK::Look::system);
        QApplication::setLayoutDirection(Qt::LeftToRight);
        L::fixLanguageForRun(std::nullopt);
    }
};

} // namespace

// In the dark look no stock control keeps a light window, field, button or
// selection colour, and none draws a mostly light picture.
TEST(StockControls, NoneIsLightInTheDarkLook)
{
    for (const bool arabic : {false, true}) {
        LookAndLanguage scope(VK::Look::dark, arabic);
        auto window = stockGallery();
        window->show();
        ASSERT_TRUE(DesignTest::exposed(window.get()));
        const QStringList light = StockControls::lightInTheDark(window.get());
        EXPECT_TRUE(light.isEmpty()) << light.join("\n").toStdString();
    }
}

// A window that forces the dark look in a light application dresses its
// stock controls dark too, and light again once it follows the application.
TEST(StockControls, AWindowThatForcesItsLookDressesItsControls)
{
    LookAndLanguage scope(VK::Look::light, false);
    auto window = stockGallery();
    VK::setAppearance(window.get(), VK::Look::dark);
    window->show();
    ASSERT_TRUE(DesignTest::exposed(window.get()));
    const QStringList light = StockControls::lightInTheDark(window.get());
    EXPECT_TRUE(light.isEmpty()) << light.join("\n").toStdString();
    VK::setAppearance(window.get(), VK::Look::system);
    EXPECT_GT(window->findChild<QComboBox*>()->palette().color(QPalette::Base).lightnessF(), 0.8);
}

// A spin box counts in the interface's digits: Arabic-Indic ones in Arabic.
TEST(StockControls, SpinBoxesCountInTheInterfaceDigits)
{
    for (const bool arabic : {false, true}) {
        LookAndLanguage scope(VK::Look::light, arabic);
        auto window = stockGallery();
        window->show();
        ASSERT_TRUE(DesignTest::exposed(window.get()));
        auto* spin = window->findChild<QSpinBox*>();
        ASSERT_TRUE(spin);
        spin->setValue(12);
        EXPECT_EQ(spin->text(), arabic ? QStringLiteral("١٢") : QStringLiteral("12"));
    }
}

// Scrollers are thin and have no arrow buttons; the handle runs the whole groove.
TEST(StockControls, ScrollersAreThinWithoutArrows)
{
    LookAndLanguage scope(VK::Look::dark, false);
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 300);
    bar.setPageStep(100);
    bar.resize(bar.sizeHint().width(), 400);
    EXPECT_EQ(bar.sizeHint().width(), 10);
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 300;
    option.pageStep = 100;
    option.sliderPosition = 300;
    QStyle* style = bar.style();
    EXPECT_TRUE(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, &bar).isEmpty());
    EXPECT_TRUE(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, &bar).isEmpty());
    const QRect handle = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
    EXPECT_EQ(handle.height(), 100) << "a quarter of the groove for a quarter of the range";
    EXPECT_EQ(handle.bottom(), bar.rect().bottom()) << "at the end of the range the handle reaches the end";
}

// The palette of each look is the tokens': light fields in the light look, dark in the dark one.
TEST(StockControls, PaletteFollowsTheTokens)
{
    const QPalette light = KitStyle::palette(false);
    const QPalette dark = KitStyle::palette(true);
    EXPECT_EQ(light.color(QPalette::Window), VK::raised().light);
    EXPECT_EQ(dark.color(QPalette::Window), VK::raised().dark);
    EXPECT_EQ(dark.color(QPalette::Text), VK::text().dark);
    EXPECT_EQ(dark.color(QPalette::Disabled, QPalette::Text), VK::text3().dark);
    EXPECT_LT(dark.color(QPalette::Highlight).lightnessF(), 0.4);
    EXPECT_GT(light.color(QPalette::Highlight).lightnessF(), 0.8);
}

// A combo box is a rounded field like the kit's own, with no bevelled arrow
// box: its corners show the window behind it, and in the dark look nothing
// of it is light.
TEST(StockControls, ComboBoxesAreRoundedFields)
{
    for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
        LookAndLanguage scope(look, false);
        auto window = stockGallery();
        window->show();
        ASSERT_TRUE(DesignTest::exposed(window.get()));
        const QImage picture = window->grab().toImage();
        const QColor behind = window->palette().color(QPalette::Window);
        for (QComboBox* combo : window->findChildren<QComboBox*>()) {
            const QRect box(combo->mapTo(window.get(), QPoint(0, 0)), combo->size());
            const QColor corner = picture.pixelColor(box.topLeft());
            EXPECT_LT(std::abs(corner.lightness() - behind.lightness()), 12) << "square corner, editable " << combo->isEditable();
            // The stock arrow box stood at the trailing end, light in both looks.
            if (look == VK::Look::dark) {
                for (int y = box.top() + 3; y <= box.bottom() - 3; ++y)
                    EXPECT_LT(picture.pixelColor(box.right() - 3, y).lightnessF(), 0.5) << "light at y " << y - box.top();
            }
        }
    }
}

// A tooltip shown in the dark look is dark, also after the look changed while the program ran.
TEST(StockControls, TooltipsFollowTheLook)
{
    for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
        LookAndLanguage scope(look, false);
        auto window = stockGallery();
        window->show();
        ASSERT_TRUE(DesignTest::exposed(window.get()));
        QToolTip::showText(window->mapToGlobal(QPoint(40, 40)), QStringLiteral("Where the files will go"), window.get());
        QWidget* tip = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible())
                tip = top;
        ASSERT_NE(tip, nullptr);
        const QImage picture = tip->grab().toImage();
        const QColor fill = picture.pixelColor(picture.width() / 2, 2);
        if (look == VK::Look::dark)
            EXPECT_LT(fill.lightnessF(), 0.35) << fill.name().toStdString();
        else
            EXPECT_GT(fill.lightnessF(), 0.8) << fill.name().toStdString();
        QToolTip::hideText();
    }
}

namespace {

// The leftmost and rightmost columns in `area` of `picture` with ink on them:
// pixels whose lightness stands well apart from `paper`'s. Empty without ink.
std::optional<std::pair<int, int>> inkSpan(const QImage& picture, const QRect& area, const QColor& paper)
{
    std::optional<std::pair<int, int>> span;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (std::abs(picture.pixelColor(x, y).lightness() - paper.lightness()) > 60) {
                if (!span)
                    span = std::pair {x, x};
                span->first = std::min(span->first, x);
                span->second = std::max(span->second, x);
            }
    return span;
}

} // namespace

// In Arabic the stock controls read from the right: a closed folder's chevron
// points left, lines of text start at the right, and the first column's title
// stands clear of the view's right edge.
TEST(StockControls, ArabicControlsReadFromTheRight)
{
    LookAndLanguage scope(VK::Look::dark, true);
    auto window = stockGallery();
    window->show();
    ASSERT_TRUE(DesignTest::exposed(window.get()));

    auto* tree = window->findChild<QTreeView*>();
    ASSERT_TRUE(tree && tree->isRightToLeft());
    const QImage rows = tree->viewport()->grab().toImage();
    const QColor paper = rows.pixelColor(rows.width() / 2, rows.height() - 2);
    const QRect item = tree->visualRect(tree->model()->index(0, 0));
    const QRect branch(item.right() + 1, item.top(), rows.width() - item.right() - 1, item.height());
    const auto chevron = inkSpan(rows, branch, paper);
    ASSERT_TRUE(chevron) << "no chevron beside the first folder";
    // A "<" has its point in its middle rows and the ends of its arms to the right of it.
    int top = branch.bottom(), bottom = branch.top();
    for (int y = branch.top(); y <= branch.bottom(); ++y)
        if (inkSpan(rows, QRect(branch.left(), y, branch.width(), 1), paper)) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    const auto point = inkSpan(rows, QRect(branch.left(), (top + bottom) / 2, branch.width(), 1), paper);
    const auto arms = inkSpan(rows, QRect(branch.left(), top, branch.width(), 2), paper);
    ASSERT_TRUE(point && arms);
    EXPECT_LT(point->first, arms->first) << "a closed folder's chevron points left in Arabic";

    // A folder's child stands in the Name column, indented from the right
    // under its folder, with its own symbol at its start.
    auto* header = tree->header();
    const QModelIndex folder = tree->model()->index(2, 0);
    const QModelIndex child = tree->model()->index(0, 0, folder);
    const QRect names(header->sectionViewportPosition(0), 0, header->sectionSize(0), rows.height());
    const auto inkOf = [&](const QModelIndex& index) {
        const QRect row = tree->visualRect(index);
        return inkSpan(rows, QRect(names.left(), row.top() + 2, names.width(), row.height() - 4), paper);
    };
    const auto folderInk = inkOf(folder);
    const auto childInk = inkOf(child);
    ASSERT_TRUE(folderInk && childInk);
    EXPECT_LE(childInk->second, folderInk->second - tree->indentation() + 4) << "the child is indented from the right";
    EXPECT_GT(childInk->first, names.left() + names.width() / 3) << "the child's name stands near its folder's";
    const QRect childRow = tree->visualRect(child);
    const auto symbolInk = inkSpan(rows, QRect(childRow.right() - tree->iconSize().width() - 4, childRow.top() + 2, tree->iconSize().width() + 4, childRow.height() - 4), paper);
    EXPECT_TRUE(symbolInk) << "the child has its symbol at its right";

    const QImage titles = header->grab().toImage();
    const auto title = inkSpan(titles, QRect(header->sectionViewportPosition(0), 0, header->sectionSize(0), titles.height() - 2),
        titles.pixelColor(header->sectionViewportPosition(0) + 2, 2));
    ASSERT_TRUE(title);
    EXPECT_LE(title->second, titles.width() - 1 - 8) << "the first title stands clear of the right edge";

    auto* notes = window->findChild<QPlainTextEdit*>();
    const QImage text = notes->viewport()->grab().toImage();
    const auto firstLine = inkSpan(text, QRect(0, 2, text.width(), QFontMetrics(notes->font()).height()), text.pixelColor(text.width() / 2, text.height() - 1));
    ASSERT_TRUE(firstLine);
    EXPECT_GT(firstLine->first, text.width() / 2) << "an Arabic line starts at the right";
}

TEST(StockControls, Screenshots)
{
    for (const bool arabic : {false, true})
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            LookAndLanguage scope(look, arabic);
            auto window = stockGallery();
            window->show();
            ASSERT_TRUE(DesignTest::exposed(window.get()));
            // The picture shows the controls at rest: the editable combo box
            // takes the focus on show and would be drawn with a caret.
            if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
            const QString path = QStringLiteral("%1/stock-controls-%2-%3.png")
                                     .arg(DesignTest::screenshotFolder(), look == VK::Look::dark ? "dark" : "light",
                                         arabic ? "ar" : "en");
            EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
        }
}

// A long file name breaks at its own joints ("_", "-", ".", "/"); only a run
// too long for any line is broken inside.
TEST(StockControls, FileNamesBreakAtTheirJoints)
{
    const QChar zw(0x200B);
    EXPECT_EQ(Brand::breakable(QStringLiteral("IMG_2041.jpg")), QStringLiteral("IMG_") + zw + "2041." + zw + "jpg");
    EXPECT_EQ(Brand::breakable(QStringLiteral("invoice from the company")), QStringLiteral("invoice from the company"));
    const QString run = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    const QString broken = Brand::breakable(run);
    EXPECT_EQ(broken.count(zw), run.size() - 1);
    EXPECT_EQ(QString(broken).remove(zw), run);
}
