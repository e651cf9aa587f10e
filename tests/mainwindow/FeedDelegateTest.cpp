// The narration's rows are as tall as their wrapped text as it is painted, at
// every width, in Arabic too, and they never overlap.
#include "common/TestSupport.h"
#include "mainwindow/FeedDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QListWidget>
#include <QPixmap>
#include <QStyle>
#include <gtest/gtest.h>

#include <vector>

namespace {

const QSize symbolSize(13, 13);

// A row as the list paints it: its rectangle, text and symbol.
QStyleOptionViewItem rowOption(const QListWidget& list, int row)
{
    const QListWidgetItem* item = list.item(row);
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.widget = &list;
    option.rect = list.visualItemRect(item);
    option.text = item->text();
    option.decorationSize = symbolSize;
    option.displayAlignment = Qt::AlignLeading | Qt::AlignVCenter;
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::WrapText;
    option.font = list.font();
    return option;
}

// The first row whose wrapped text is taller than the row or that runs into the next; empty when all fit.
QString misfit(const QListWidget& list)
{
    const QFontMetrics metrics(list.font());
    for (int row = 0; row < list.count(); ++row) {
        const QRect cell = list.visualItemRect(list.item(row));
        const QStyleOptionViewItem option = rowOption(list, row);
        const QRect text = FeedDelegate::textRect(option);
        const int wrapped = metrics.boundingRect(text, FeedDelegate::textFlags(option), option.text).height();
        if (wrapped > cell.height())
            return QStringLiteral("row %1 is %2 high for text %3 high at width %4").arg(row).arg(cell.height()).arg(wrapped).arg(text.width());
        if (row + 1 < list.count() && cell.bottom() >= list.visualItemRect(list.item(row + 1)).top())
            return QStringLiteral("row %1 runs into row %2").arg(row).arg(row + 1);
    }
    return {};
}

} // namespace

TEST(FeedRows, AWrappedArabicLineIsAsTallAsItsPaintedTextAtEveryWidth)
{
    QListWidget list;
    list.setLayoutDirection(Qt::RightToLeft);
    list.setFrameShape(QFrame::NoFrame);
    list.setWordWrap(true);
    list.setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    list.setItemDelegate(new FeedDelegate(&list));
    QPixmap symbol(symbolSize);
    symbol.fill(Qt::gray);
    const QStringList lines {
        QStringLiteral("أبحث في Downloads: ٢٥ ملفًا"),
        QStringLiteral("أترك ٧ دون لمس: مجلدات وتطبيقات ومشاريع برمجة وملفات سحابية"),
        QStringLiteral("رسمت ٦ مجلدات في الداخل، بعمق مستويين: ٢ مقفلة للحفاظ عليها، مثل مشاريع البرمجة، ١ تستحق الترتيب"),
        QStringLiteral("أقرأ كل ملف على هذا الماك. لا يُرفع شيء."),
        QStringLiteral("فحص Old photos.zip"),
    };
    for (const QString& line : lines)
        list.addItem(new QListWidgetItem(QIcon(symbol), line));
    list.resize(330, 400);
    list.show();

    // Wide, narrow, short enough for a scroll bar, then wide again: each resize lays the rows out anew.
    const QSize wide(330, 400);
    std::vector<int> longRowHeights;
    for (const QSize size : {wide, QSize(190, 400), QSize(260, 70), wide}) {
        list.resize(size);
        const bool again = longRowHeights.size() == 3;
        TestSupport::waitFor([&] {
            return misfit(list).isEmpty() && (!again || list.visualItemRect(list.item(2)).height() == longRowHeights.front());
        }, 3000);
        EXPECT_EQ(misfit(list).toStdString(), std::string()) << size.width() << "x" << size.height();
        longRowHeights.push_back(list.visualItemRect(list.item(2)).height());
    }
    // The long line took more lines when the feed was narrower, and as few again once it widened.
    EXPECT_GT(longRowHeights[1], longRowHeights[0]);
    EXPECT_EQ(longRowHeights[3], longRowHeights[0]);
}
