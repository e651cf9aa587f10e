// The words of the main window's chrome that follow the run: the folder bar's
// status line and the label of the Zuro button.
#include "mainwindow/MainWindow.h"

#include "core/L.h"

#include <QStringList>

namespace {

QString n(qint64 number) { return L::n(number); }

// "with its family" in Arabic: the pronoun follows the number of folders.
QString familyOf(qint64 folders)
{
    return folders == 1 ? QStringLiteral(" مع عائلته") : folders == 2 ? QStringLiteral(" مع عائلتهما") : QStringLiteral(" مع عائلتها");
}

} // namespace

QString MainWindow::statusText() const
{
    const auto& items = run_.items();
    const qint64 away = run_.movedAway().size();
    QStringList parts;
    // The Arabic verb comes first, so it agrees with any count.
    const qint64 remaining = qint64(items.size()) - away;
    const QString left = L::files(remaining);
    // None left is said with a negated verb: "لم يبقَ أي ملف".
    const QString arabicLeft = remaining == 0 ? QStringLiteral("لم يبقَ أي ملف") : QStringLiteral("بقي ") + left;
    parts << (away > 0 ? L::t(left + QStringLiteral(" left, ") + n(away) + QStringLiteral(" sorted"), arabicLeft + QStringLiteral("، ورُتّب ") + n(away))
                       : left);
    if (!run_.skipped().empty()) {
        const qint64 skipped = qint64(run_.skipped().size());
        parts << L::t(n(skipped) + QStringLiteral(" left alone (folders, apps, code and cloud files)"),
            QStringLiteral("تُرك ") + L::things(skipped) + QStringLiteral(" دون لمس (مجلدات وتطبيقات وبرمجة وملفات سحابية)"));
    }
    if (run_.phase() == TidyRun::Phase::reading)
        parts << L::t(QStringLiteral("Reading ") + n(run_.readCount()) + QStringLiteral(" of ") + n(qint64(items.size())) + QStringLiteral(" on this Mac"),
            QStringLiteral("أقرأ ") + n(run_.readCount()) + QStringLiteral(" من ") + n(qint64(items.size())) + QStringLiteral(" على هذا الماك"));
    else if (run_.phase() == TidyRun::Phase::planning)
        parts << L::t(QStringLiteral("suggesting folders"), QStringLiteral("أقترح المجلدات"));
    return parts.join(L::dot());
}

QString MainWindow::sortLabel(const VizeVuzi::Counts& counts) const
{
    const qint64 total = qint64(run_.items().size());
    switch (run_.phase()) {
    case TidyRun::Phase::reading:
        return L::t(QStringLiteral("Reading ") + n(run_.readCount()) + QStringLiteral(" of ") + n(total) + QStringLiteral("…"),
            QStringLiteral("أقرأ ") + n(run_.readCount()) + QStringLiteral(" من ") + n(total) + QStringLiteral("…"));
    case TidyRun::Phase::planning:
        return L::t(QStringLiteral("Suggesting folders…"), QStringLiteral("أقترح المجلدات…"));
    case TidyRun::Phase::sorting:
        return L::t(QStringLiteral("Sorting…"), QStringLiteral("جارٍ الترتيب…"));
    case TidyRun::Phase::sorted:
        // Files the sort could not move are still to sort: the button offers
        // them again rather than call the folder sorted.
        if (counts.files == 0)
            return L::t(QStringLiteral("Sorted"), QStringLiteral("رُتّبت"));
        break;
    case TidyRun::Phase::undoing:
        return L::t(QStringLiteral("Putting back…"), QStringLiteral("جارٍ الإرجاع…"));
    case TidyRun::Phase::empty:
    case TidyRun::Phase::ready:
        break;
    }
    const qint64 moves = run_.remoteAccount() || run_.phase() == TidyRun::Phase::sorted ? 0 : qint64(run_.plan().folderMoves.size());
    if (counts.files > 0) {
        QString label = L::t(QStringLiteral("Zuro ") + L::files(counts.files) + QStringLiteral(" into ") + L::folders(counts.folders),
            QStringLiteral("رتّب ") + L::files(counts.files, L::Case::accusative) + QStringLiteral(" في ") + L::folders(counts.folders, L::Case::genitive));
        if (moves > 0)
            label += L::t(QStringLiteral(" and put ") + (moves == 1 ? QStringLiteral("1 folder") : n(moves) + QStringLiteral(" folders"))
                    + QStringLiteral(" together"),
                QStringLiteral(" وضع ") + L::folders(moves, L::Case::accusative) + familyOf(moves));
        return label;
    }
    if (moves > 0)
        return L::t(QStringLiteral("Put ") + L::folders(moves) + QStringLiteral(" with ") + (moves == 1 ? QStringLiteral("its") : QStringLiteral("their"))
                + QStringLiteral(" family"),
            QStringLiteral("ضع ") + L::folders(moves, L::Case::accusative) + familyOf(moves));
    return L::t(QStringLiteral("Nothing to sort"), QStringLiteral("لا شيء للترتيب"));
}
