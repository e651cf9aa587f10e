/*
 * Turns journal batches into the texts and states a history view shows, without touching files or
 * the journal. list() filters the batches by a normalised search and notes whether there was
 * anything before the filter, which summary() needs to choose its sentence. card() derives one
 * state from a batch's move counts and flags, and fileRow() does the same for a single move. Each
 * sentence is built in English and Arabic and handed to L to choose from.
 */
#include "moves/ActivityHistory.h"

#include "core/L.h"
#include "platform/Unicode.h"

#include <algorithm>

namespace ActivityHistory {

namespace {


// English words with a number inside an Arabic line keep their own order.
QString isolated(const QString& words)
{
    // U+2066 opens a left-to-right isolate and U+2069 closes it; without the closing mark the
    // direction would run on into the text that follows.
    return L::isArabic() ? QChar(0x2066) + words + QChar(0x2069) : words;
}

QString lastComponent(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }
QString parentOf(const QString& path)
{
    // "/a/b" gives "/a". A slash at the start, as in "/a", or no slash at all gives "/".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The path below the batch's root, else its last component.
QString belowRoot(const QString& path, const QString& root)
{
    // The added slash keeps root "/home/a" from claiming "/home/ab/x", which then falls back to
    // "x".
    const QString prefix = root + QLatin1Char('/');
    return path.startsWith(prefix) ? path.mid(prefix.size()) : lastComponent(path);
}

bool matches(const Batch& batch, const QString& needle)
{
    // The needle must already be in lower case, as normalisedSearch() leaves it; only the paths
    // are lowered here.
    return std::any_of(batch.moves.begin(), batch.moves.end(), [&](const Batch::Move& move) {
        return move.from.toLower().contains(needle) || move.to.toLower().contains(needle);
    });
}

} // namespace

bool isListed(const Batch& batch)
{
    return !batch.moves.empty() || !batch.createdFolders.isEmpty() || batch.iconPositions.has_value();
}

QString normalisedSearch(const QString& search)
{
    // A search of blanks alone shrinks to an empty needle, which list() treats as no search at
    // all.
    qsizetype begin = 0;
    qsizetype end = search.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(search[begin]))
        ++begin;
    while (end > begin && blank(search[end - 1]))
        --end;
    return search.mid(begin, end - begin).toLower();
}

Listing list(const std::vector<Batch>& all, const QString& search)
{
    Listing listing;
    const QString needle = normalisedSearch(search);
    for (const Batch& batch : all) {
        if (!isListed(batch))
            continue;
        // Set before the needle is tested, so summary() can tell an empty history from a search
        // that found nothing.
        listing.anyListed = true;
        if (needle.isEmpty()) {
            listing.batches.push_back(batch);
        } else if (matches(batch, needle)) {
            listing.batches.push_back(batch);
            listing.matched.insert(batch.id);
        }
    }
    return listing;
}

QString keptHere()
{
    return L::t(QStringLiteral("Every action is kept here with each file it moved. Put any of them back, whole or "
                               "one file at a time."),
        QStringLiteral("كل إجراء محفوظ هنا مع كل ملف نقله. أرجِع أيًّا منها كاملًا أو ملفًا واحدًا في كل مرة."));
}

// With an empty needle each listed batch is kept, so the last sentence is reached only after a
// real search without a hit.
QString summary(const Listing& listing, const QString& typed)
{
    if (!listing.anyListed)
        return L::t(QStringLiteral("Nothing has been sorted yet."), QStringLiteral("لم يُرتَّب شيء بعد."));
    if (!listing.batches.empty())
        return keptHere();
    return L::t(QStringLiteral("No action moved a file called “") + L::name(typed) + QStringLiteral("”."),
        QStringLiteral("لم ينقل أي إجراء ملفًا اسمه «") + L::name(typed) + QStringLiteral("»."));
}

QString showMoreActions(int remaining)
{
    const int more = std::min(remaining, page);
    return L::t(QStringLiteral("Show %1 more").arg(L::n(more)), QStringLiteral("اعرض %1 أخرى").arg(L::n(more)));
}

QString when(const QDateTime& date) { return Unicode::relativeDateTime(date, L::localeId()); }

// The order of the tests below matters: purged wins over everything, then a batch that had nothing
// to move is told apart from one whose files all went back, as both have a moved count of 0.
Card card(const Batch& batch)
{
    Card card;
    const bool lineUp = batch.iconPositions.has_value();
    if (lineUp) {
        // A line-up is counted as one unit that is either in place or undone, so it can never come
        // out as partly put back.
        card.moved = batch.undone ? 0 : 1;
        card.notMoved = 0;
    } else {
        card.moved = batch.movedCount();
        // With 5 moves of which 3 are done, moved is 3 and notMoved is 2, which leads to "Partly
        // put back" and a button for the rest.
        card.notMoved = int(batch.moves.size()) - card.moved;
    }
    // A batch of copies is titled in the language its run had.
    const bool copies = batch.title.startsWith(QStringLiteral("Duplicates")) || batch.title.startsWith(QStringLiteral("النسخ المكررة"))
        || batch.title.startsWith(QStringLiteral("التكرارات"));
    const QString titleSymbol = copies ? QStringLiteral("square.on.square") : QStringLiteral("folder.badge.gearshape");
    const bool purged = batch.purged.value_or(false);
    // The Arabic status words say what became of the batch in verbs that
    // cannot be read as an order ("عاد", it went back), unlike the buttons
    // beside them, which are orders.
    if (purged) {
        card.status = L::t(QStringLiteral("Removed for good"), QStringLiteral("زال نهائيًا"));
        card.tint = Tint::tertiary;
        // The arrow stays if everything had gone back before the purge; otherwise the batch keeps
        // the symbol of its kind.
        card.symbol = card.moved == 0 ? QStringLiteral("arrow.uturn.backward") : titleSymbol;
    } else if (card.moved == 0 && batch.moves.empty() && !lineUp && !batch.undone) {
        // No file was moved, so none was put back either: neither done nor undoable.
        card.status = L::t(QStringLiteral("Nothing moved"), QStringLiteral("لم يُنقل شيء"));
        card.tint = Tint::tertiary;
        card.symbol = titleSymbol;
    } else if (card.moved == 0) {
        card.status = L::t(QStringLiteral("Put back"), QStringLiteral("عاد كلّه"));
        card.tint = Tint::tertiary;
        card.symbol = QStringLiteral("arrow.uturn.backward");
    } else if (card.notMoved == 0) {
        // A date the batch is kept until takes precedence over the plain words for a finished
        // batch.
        if (batch.keptUntil)
            card.status = L::t(QStringLiteral("kept until "), QStringLiteral("محفوظ حتى ")) + when(*batch.keptUntil);
        else if (lineUp)
            card.status = L::t(QStringLiteral("Done"), QStringLiteral("تم"));
        else
            card.status = L::t(QStringLiteral("Sorted"), QStringLiteral("مرتَّب"));
        card.tint = Tint::ok;
        card.symbol = titleSymbol;
    } else {
        card.status = L::t(QStringLiteral("Partly put back"), QStringLiteral("عاد بعضه"));
        card.tint = Tint::warn;
        card.symbol = titleSymbol;
    }

    QString count;
    if (lineUp) {
        const qint64 icons = qint64(batch.iconPositions->size());
        count = L::t(L::n(icons) + (icons == 1 ? QStringLiteral(" icon") : QStringLiteral(" icons")),
            L::count(icons, {}, {}, QStringLiteral("أيقونة واحدة"), QStringLiteral("أيقونتان"), QStringLiteral("أيقونات"),
                QStringLiteral("أيقونة")));
    } else {
        const qint64 files = qint64(batch.moves.size());
        count = L::files(files);
    }
    card.detail = when(batch.date) + L::wideDot() + isolated(count);
    if (const qsizetype folders = batch.createdFolders.size(); folders > 0)
        card.detail += L::wideDot()
            + isolated(L::t(L::n(folders) + (folders == 1 ? QStringLiteral(" new folder") : QStringLiteral(" new folders")),
                L::count(folders, {}, {}, QStringLiteral("مجلد جديد واحد"), QStringLiteral("مجلدان جديدان"),
                    QStringLiteral("مجلدات جديدة"), QStringLiteral("مجلدًا جديدًا"))));

    card.hasToggle = !lineUp;
    // putBack stays empty when nothing is left to return or the batch was purged, so its presence
    // alone says whether a button is due. A line-up still in place gets "Undo".
    if (card.moved >= 1 && !purged)
        card.putBack = card.notMoved == 0 ? L::t(QStringLiteral("Undo"), QStringLiteral("تراجع"))
                                          : L::t(QStringLiteral("Put the rest back"), QStringLiteral("أرجِع الباقي"));
    return card;
}

FileRow fileRow(const Batch& batch, int index)
{
    // The index is not checked here: it must be at least 0 and below batch.moves.size().
    const Batch::Move& move = batch.moves[size_t(index)];
    FileRow row;
    row.done = move.done;
    row.source = belowRoot(move.from, batch.root);
    // With root "/home/a", a move to "/home/a/Docs/x.pdf" shows "Docs/". A file moved into the
    // root itself shows "a/", because the root does not start with its own prefix and belowRoot()
    // falls back to the last component.
    row.destination = move.done ? belowRoot(parentOf(move.to), batch.root) + QLatin1Char('/')
                                : L::t(QStringLiteral("back where it was"), QStringLiteral("عاد إلى مكانه"));
    row.canPutBack = move.done && !batch.purged.value_or(false);
    return row;
}

QString showMoreMoves(int remaining)
{
    // With 150 left the button reads "Show 96 more of 150 left"; with 10 left both numbers are 10.
    const int more = std::min(remaining, movesPage);
    return L::t(QStringLiteral("Show %1 more of %2 left").arg(L::n(more), L::n(remaining)),
        QStringLiteral("اعرض %1 أخرى من %2 متبقية").arg(L::n(more), L::n(remaining)));
}

QString putBackWords(qint64 restored)
{
    return L::t(QStringLiteral("Put back ") + L::files(restored),
        restored == 0 ? QStringLiteral("لم يُعد أي ملف") : QStringLiteral("أُعيد ") + L::files(restored));
}

QString toast(int restored, int missing)
{
    QString text = putBackWords(restored) + QLatin1Char('.');
    // The second sentence appears only if some files were missing. Arabic needs separate verb
    // forms for one, two and more files.
    if (missing > 0)
        text += QLatin1Char(' ')
            + L::t(L::n(missing) + QStringLiteral(" had moved since and stayed where they are."),
                L::files(missing)
                    + (missing == 1   ? QStringLiteral(" نُقل منذ ذلك وبقي في مكانه الجديد.")
                        : missing == 2 ? QStringLiteral(" نُقلا منذ ذلك وبقيا في مكانهما الجديد.")
                                       : QStringLiteral(" نُقلت منذ ذلك وبقيت في مكانها الجديد.")));
    return text;
}

} // namespace ActivityHistory
