/*
 * Takes the person through a queue of files one at a time, showing what is known about each and
 * asking which folder it belongs in. build() makes the widgets once; showFile() fills them for the
 * file at index_ and sets picked_ to the plan's suggestion. The buttons, rows and text field lead
 * to decide() or skip(), both of which move on through next() to showFile(). Past the last file
 * index_ equals the queue's size, showFile() calls finish(), and the handlers that read the queue
 * check the range first.
 */
#include "sheets/DecideSheet.h"

#include "core/Bucket.h"
#include "core/L.h"
#include "core/SafeName.h"
#include "design/VKSheet.h"
#include "design/VK.h"
#include "design/VKButton.h"
#include "design/VKCard.h"
#include "design/VKLabel.h"
#include "design/VKRow.h"
#include "design/VKTintedView.h"
#include "design/VKType.h"
#include "moves/Savings.h"
#include "planning/Remembered.h"
#include "planning/Reasons.h"
#include "reading/Thumbnails.h"
#include "sheets/SmartQuestions.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int mostPips = 12;
constexpr int mostOptions = 5;
// The picture well inside its card (the card is the left column's width and 300 high).
constexpr QSize pictureBox(232, 280);

QString shown(QString name)
{
    // Works on its own copy of the name, for display: "Projects / Halden" becomes "Halden" before
    // shownPath(), while decisions keep the full name.
    name.remove(QStringLiteral("Projects / "));
    return Bucket::shownPath(name);
}

// Adds a row with the title on the leading side and an empty value on the trailing side, and
// returns the value's label for showFile() to fill.
VKText* meta(QVBoxLayout* block, const QString& title)
{
    auto* row = new QHBoxLayout;
    row->addWidget(VKLabel(title, VKType::small(), VK::text3(), 1));
    row->addStretch(1);
    VKText* value = VKLabel(QString(), VKType::number(11, QFont::Medium), VK::text2());
    value->setTextFormat(Qt::PlainText);
    value->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    row->addWidget(value);
    block->addLayout(row);
    return value;
}

// A file that could run is shown in its folder, never started.
bool couldRun(const QString& path)
{
    const QFileInfo info(path);
    static const QStringList scripts {"desktop", "sh", "bash", "zsh", "py", "pl", "rb", "command", "run", "bin", "appimage"};
    // Either sign is enough: a script without the executable permission is still caught by its
    // ending, whatever its case, so "setup.SH" counts.
    return info.isExecutable() || scripts.contains(info.suffix().toLower());
}

// The symbol before an evidence line, from what the line speaks of; the
// Arabic lines are matched by their own words.
QString evidenceSymbol(const QString& line)
{
    const QString lower = line.toLower();
    const auto says = [&](std::initializer_list<const char*> words) {
        for (const char* word : words)
            if (lower.contains(QString::fromUtf8(word)))
                return true;
        return false;
    };
    // The first match wins, so the order matters: a line that speaks of a photo's name gets the
    // name symbol, not the photo one. A line that matches none of the words gets the plain check
    // mark.
    if (says({"name", "اسم"}))
        return QStringLiteral("textformat");
    if (says({"mention", "يذكر"}))
        return QStringLiteral("text.magnifyingglass");
    if (says({"reads like", "looks like", "يبدو", "يشبه"}))
        return QStringLiteral("doc.text.magnifyingglass");
    if (says({"photo", "picture", "صور"}))
        return QStringLiteral("photo");
    return QStringLiteral("checkmark.circle");
}

// Draws the label's symbol (its properties symbolName at symbolSize) in the second ink.
void showSymbol(QLabel* label)
{
    VK::Drawing drawing(label);
    const auto image = VKSymbol::image(label->property("symbolName").toString(), label->property("symbolSize").toReal());
    label->setPixmap(image ? image->pixmap(VK::text2().resolved(), label->devicePixelRatioF()) : QPixmap());
}

// A small symbol, kept in the current look.
QLabel* symbolLabel(const QString& symbol, qreal size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFixedSize(int(size) + 4, int(size) + 4);
    label->setAlignment(Qt::AlignCenter);
    label->setProperty("symbolName", symbol);
    label->setProperty("symbolSize", size);
    // The symbol is read from the label's properties on each call, not captured, so a label whose
    // symbolName has since changed is redrawn with the new one.
    VK::follow(label, [label] { showSymbol(label); });
    return label;
}

} // namespace

// Shows the first file at once. With no items, showFile() goes straight to finish(), so onDone
// runs inside this constructor, before the caller has a pointer to the sheet.
DecideSheet::DecideSheet(std::vector<DariVado> items, std::function<VizeVuzi()> plan, QStringList folders,
                         const Remembered& remembered, Decide onDecide, std::function<void()> onDone, QWidget* parent)
    : QDialog(parent)
    , queue_(std::move(items))
    , plan_(std::move(plan))
    , folders_(std::move(folders))
    , remembered_(remembered)
    , onDecide_(std::move(onDecide))
    , onDone_(std::move(onDone))
{
    VKSheet::dress(this, L::t(QStringLiteral("Check and decide"), QStringLiteral("تحقق وقرر")));
    build();
    showFile();
}

DecideSheet* DecideSheet::open(QWidget* parent, std::vector<DariVado> items, std::function<VizeVuzi()> plan,
                               QStringList folders, const Remembered& remembered, Decide onDecide,
                               std::function<void()> onDone)
{
    auto* sheet = new DecideSheet(std::move(items), std::move(plan), std::move(folders), remembered, std::move(onDecide),
                                  std::move(onDone), parent ? parent->window() : nullptr);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // A sheet that finished while being built has nothing to ask and is not opened, but is still
    // returned. The base class is named because the static open() here hides QDialog's own.
    if (!sheet->done_)
        sheet->QDialog::open();
    return sheet;
}

void DecideSheet::build()
{
    resize(720, 600);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);

    auto* left = new QWidget(this);
    left->setFixedWidth(300);
    left->setAutoFillBackground(true);
    {
        VK::Drawing drawing(this);
        QPalette palette = left->palette();
        palette.setColor(QPalette::Window, VK::sunken().resolved());
        left->setPalette(palette);
    }
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(24, 24, 24, 16);
    leftColumn->setSpacing(12);
    auto* card = new VKCard(VKRadius::small, left);
    card->setTone(VKCard::Tone::raised);
    card->setFixedHeight(300);
    auto* well = new QVBoxLayout(card);
    // The column is 300 wide; its margins of 24 leave 252 for the card, and these of 10 leave 232
    // by 280, which is the size of pictureBox.
    well->setContentsMargins(10, 10, 10, 10);
    picture_ = new QLabel(card);
    picture_->setFixedSize(pictureBox);
    picture_->setAlignment(Qt::AlignCenter);
    well->addWidget(picture_, 0, Qt::AlignCenter);
    leftColumn->addWidget(card);
    auto* facts = new QVBoxLayout;
    facts->setSpacing(4);
    metaWhere_ = meta(facts, L::t(QStringLiteral("Where"), QStringLiteral("المكان")));
    metaAdded_ = meta(facts, L::t(QStringLiteral("Added"), QStringLiteral("أضيف")));
    metaSize_ = meta(facts, L::t(QStringLiteral("Size"), QStringLiteral("الحجم")));
    leftColumn->addLayout(facts);
    auto* open = new VKButton(L::t(QStringLiteral("Open the file"), QStringLiteral("افتح الملف")), VKButton::Kind::quiet,
                              VKButton::Size::small, QStringLiteral("arrow.up.forward.app"), left);
    open->setToolTip(L::t(QStringLiteral("Open this file to look at it (a drive's file opens in your browser)"),
                          QStringLiteral("افتح هذا الملف لتنظر فيه (ملف القرص المرتبط يُفتح في المتصفح)")));
    open->setAccessibleName(open->text());
    connect(open, &VKButton::clicked, this, &DecideSheet::openFile);
    lock_ = new VKButton(L::t(QStringLiteral("Lock in Cofra"), QStringLiteral("اقفل في Cofra")), VKButton::Kind::quiet,
                         VKButton::Size::small, QStringLiteral("lock.fill"), left);
    lock_->setToolTip(L::t(QStringLiteral("Copy this file into your Varnok Cofra, locked. The original stays where it is."),
                           QStringLiteral("انسخ هذا الملف إلى Varnok Cofra مقفلًا. يبقى الأصل في مكانه.")));
    lock_->setAccessibleName(lock_->text());
    // Only an owner that can lock files into Cofra shows it: a dead button
    // could not say why it does nothing.
    lock_->setVisible(false);
    connect(lock_, &VKButton::clicked, this, &DecideSheet::lockInVault);
    auto* actions = new QHBoxLayout;
    // The quiet buttons' own padding parts them; more would split the pair.
    actions->setSpacing(0);
    actions->addWidget(open);
    actions->addWidget(lock_);
    actions->addStretch(1);
    leftColumn->addLayout(actions);
    leftColumn->addStretch(1);
    body->addWidget(left);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(24, 24, 24, 16);
    right->setSpacing(8);
    auto* header = new QHBoxLayout;
    counter_ = VKLabel(QString(), VKType::overline(), VK::text3(), 1);
    counter_->setWordWrap(false);
    counter_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    header->addWidget(counter_, 1);
    pips_ = new QHBoxLayout;
    pips_->setSpacing(4);
    header->addLayout(pips_);
    right->addLayout(header);
    right->addSpacing(8);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    fileIcon_ = symbolLabel(QStringLiteral("doc.text"), 15, this);
    fileName_ = VKLabel(QString(), VKType::bodyStrong(), VK::text(), 2);
    fileName_->setTextFormat(Qt::PlainText);
    sureness_ = VKLabel(QString(), VKType::label(), VK::text2(), 1);
    nameRow->addWidget(fileIcon_, 0, Qt::AlignTop);
    nameRow->addWidget(fileName_, 1);
    nameRow->addWidget(sureness_);
    right->addLayout(nameRow);
    summary_ = VKLabel(QString(), VKType::title(), VK::text(), 0, 360);
    summary_->setTextFormat(Qt::PlainText);
    right->addWidget(summary_);
    right->addSpacing(10);
    right->addWidget(VKLabel(L::t(QStringLiteral("Why"), QStringLiteral("لماذا")).toUpper(), VKType::overline(), VK::text3(), 1));
    evidence_ = new QVBoxLayout;
    evidence_->setSpacing(6);
    right->addLayout(evidence_);
    right->addSpacing(10);
    right->addWidget(VKLabel(L::t(QStringLiteral("Put it in"), QStringLiteral("ضعه في")).toUpper(), VKType::overline(), VK::text3(), 1));
    choices_ = new QVBoxLayout;
    choices_->setSpacing(2);
    right->addLayout(choices_);
    elsewhere_ = new QComboBox(this);
    elsewhere_->setEditable(true);
    // Typed text must not join the list by itself when Return is pressed; typedFolder() checks it
    // first, and showFile() fills the list anew for each file.
    elsewhere_->setInsertPolicy(QComboBox::NoInsert);
    elsewhere_->lineEdit()->setPlaceholderText(
        L::t(QStringLiteral("Somewhere else, such as Meridar"), QStringLiteral("مكان آخر، مثل Meridar")));
    elsewhere_->setAccessibleName(elsewhere_->lineEdit()->placeholderText());
    connect(elsewhere_->lineEdit(), &QLineEdit::returnPressed, this, &DecideSheet::typedFolder);
    right->addWidget(elsewhere_);
    problem_ = new VKText(QString(), VKType::small(), VK::dangerText(), this);
    problem_->setObjectName(QStringLiteral("folderProblem"));
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    problem_->hide();
    right->addWidget(problem_);
    right->addStretch(1);
    body->addLayout(right, 1);
    outer->addLayout(body, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 12, 16, 12);
    footer->setSpacing(8);
    auto button = [this](const QString& en, const QString& ar, VKButton::Kind kind, VKButton::Size size,
                         const QString& symbol, const QString& tipEn, const QString& tipAr) {
        auto* made = new VKButton(L::t(en, ar), kind, size, symbol, this);
        made->setToolTip(L::t(tipEn, tipAr));
        made->setAccessibleName(made->text());
        return made;
    };
    auto* leave = button("Leave it where it is", "اتركه في مكانه", VKButton::Kind::quiet, VKButton::Size::small, {},
                         "Leave this file where it is; it won't be moved", "اترك هذا الملف في مكانه؛ لن يُنقل");
    auto* done = button("Done", "تم", VKButton::Kind::quiet, VKButton::Size::regular, {},
                        "Close and keep the choices you made", "أغلق واحتفظ بالاختيارات التي قمت بها");
    auto* skip = button("Skip", "تخطَّ", VKButton::Kind::secondary, VKButton::Size::regular, {},
                        "Decide about this file later", "قرر بشأن هذا الملف لاحقًا");
    auto* apply = button("Put it there", "ضعه هناك", VKButton::Kind::primary, VKButton::Size::regular,
                         QStringLiteral("folder"), "Move this file into the folder you chose",
                         "انقل هذا الملف إلى المجلد الذي اخترته");
    connect(leave, &VKButton::clicked, this, &DecideSheet::leaveIt);
    connect(done, &VKButton::clicked, this, &DecideSheet::finish);
    connect(skip, &VKButton::clicked, this, &DecideSheet::skip);
    connect(apply, &VKButton::clicked, this, &DecideSheet::applyChoice);
    footer->addWidget(leave);
    footer->addStretch(1);
    footer->addWidget(VKLabel(QStringLiteral("Esc"), VKType::number(11, QFont::Medium), VK::text3(), 1));
    // This is minus 4: it takes back half of the row's spacing of 8, so that "Esc" stands close to
    // the button it belongs to.
    footer->addSpacing(4 - 8);
    footer->addWidget(done);
    footer->addWidget(skip);
    footer->addWidget(apply);
    outer->addLayout(footer);
}

QString DecideSheet::counter() const { return counter_->text(); }
int DecideSheet::pipCount() const { return pips_->count(); }

// Null when index is outside the pips on show, which includes a queue of one file, as that has no
// pips.
QWidget* DecideSheet::pip(int index) const
{
    QLayoutItem* item = pips_->itemAt(index);
    return item ? item->widget() : nullptr;
}

void DecideSheet::showFile()
{
    if (index_ < 0 || index_ >= int(queue_.size())) {
        finish();
        return;
    }
    const DariVado& file = queue_[size_t(index_)];
    // The plan is asked for again for each file, so a decision that changed it is reflected in the
    // next file's suggestion.
    const VizeVuzi plan = plan_ ? plan_() : VizeVuzi {};
    const Reasons::Verdict verdict = Reasons::verdict(file, plan, folders_, remembered_.sources());
    const int count = int(queue_.size());
    counter_->setText(count == 1 ? L::t(QStringLiteral("Check and decide"), QStringLiteral("تحقق وقرر"))
                                 : L::t(QStringLiteral("Check and decide · File ") + L::n(index_ + 1) +
                                            QStringLiteral(" of ") + L::n(count),
                                        QStringLiteral("تحقق وقرر — الملف ") + L::n(index_ + 1) +
                                            QStringLiteral(" من ") + L::n(count)));
    // takeAt() hands the item over without deleting it or its widget, so both are deleted here.
    while (QLayoutItem* item = pips_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (count >= 2) {
        // Pips stop at 12 while the counter goes on: with 20 files, from the thirteenth on all
        // twelve are in the softer colour of files gone by and the text alone tells the place.
        for (int i = 0; i < std::min(count, mostPips); ++i) {
            const VKColor& color = i == index_ ? VK::accent() : i < index_ ? VK::accentSoft() : VK::line2();
            auto* pip = new VKTintedView(color, 2, std::nullopt, this);
            pip->setFixedSize(i == index_ ? 14 : 6, 4);
            pips_->addWidget(pip);
        }
    }
    fileName_->setText(file.name());
    // The property must change before showSymbol(), which reads it. Later redraws for a new look
    // then use this file's symbol too.
    fileIcon_->setProperty("symbolName", DariVado::isPicture(file.kind) ? QStringLiteral("photo") : QStringLiteral("doc.text"));
    showSymbol(fileIcon_);
    summary_->setText(verdict.summary);
    const VKColor& sureColor = verdict.confidence == Reasons::Confidence::high     ? VK::ok()
                               : verdict.confidence == Reasons::Confidence::medium ? VK::text2()
                                                                                   : VK::warn();
    sureness_->setColor(sureColor);
    sureness_->setText(QStringLiteral("●  ") + Reasons::words(verdict.confidence));
    while (QLayoutItem* item = evidence_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& line : verdict.evidence) {
        auto* row = new QWidget(this);
        auto* beside = new QHBoxLayout(row);
        beside->setContentsMargins(0, 0, 0, 0);
        beside->setSpacing(8);
        beside->addWidget(symbolLabel(evidenceSymbol(line), 14, row), 0, Qt::AlignTop);
        VKText* label = VKLabel(line, VKType::body(), VK::text2(), 0, 400);
        label->setTextFormat(Qt::PlainText);
        alignToReadingSide(label, Qt::AlignTop);
        beside->addWidget(label, 1);
        evidence_->addWidget(row);
    }
    // The folder's own name without the path above it: for "Downloads/a.pdf" the inner call gives
    // "Downloads" and drops the file name.
    metaWhere_->setText(QFileInfo(QFileInfo(file.url).path()).fileName());
    const std::optional<QDateTime> added = file.created ? file.created : file.modified;
    metaAdded_->setText(added ? L::digits(L::locale().toString(added->toLocalTime().date(), QLocale::ShortFormat))
                              : L::t(QStringLiteral("Not known"), QStringLiteral("غير معروف")));
    metaSize_->setText(Savings::bytes(file.size));
    showPicture(file);

    // The old rows are destroyed later, from the event loop, but the list is emptied now: its size
    // is counted against mostOptions and tells below whether a row is the first.
    for (VKRow* row : optionRows_)
        row->deleteLater();
    optionRows_.clear();
    // Points into the local plan, so it may not be kept beyond this method; what must last, such
    // as the folder's name, is copied.
    const Bucket* bucket = plan.bucket(file.id);
    std::vector<std::pair<QString, QString>> options;
    if (bucket)
        options.emplace_back(bucket->name, L::t(QStringLiteral("The suggestion"), QStringLiteral("الاقتراح")));
    for (const Reasons::Alternative& other : verdict.alternatives)
        options.emplace_back(other.folder, other.why);
    // "Projects / Halden" and "Halden" count as one folder and the first to come wins. The
    // suggestion was put in first, so it keeps its own caption when an alternative names the same
    // folder, and it takes one of the five places.
    QSet<QString> seen;
    for (const auto& [name, why] : options) {
        const QString key = SmartQuestions::key(QString(name).remove(QStringLiteral("Projects / ")));
        if (seen.contains(key))
            continue;
        seen.insert(key);
        if (int(optionRows_.size()) == mostOptions)
            break;
        const bool suggestion = bucket && name == bucket->name && optionRows_.empty();
        // The badge marks a folder still to be made: a suggestion whose bucket has no base and
        // whose name is not among the folders given to the sheet.
        const bool toMake = suggestion && !bucket->base && !folders_.contains(name);
        auto* row = new VKRow(toMake ? QStringLiteral("folder.badge.plus") : QStringLiteral("folder"), shown(name), why,
                              std::nullopt, std::nullopt, this);
        // The full name stays on the row, since the visible one has been shortened by shown().
        row->setObjectName(name);
        row->setToolTip(why);
        row->setSelected(suggestion);
        QPointer<DecideSheet> sheet(this);
        // The name is captured as a copy because options ends with this method, long before a
        // click.
        row->onClick = [sheet, row, name] {
            if (!sheet)
                return;
            for (VKRow* other : sheet->optionRows_)
                other->setSelected(other == row);
            sheet->picked_ = Picked {false, name};
            // Text left in the field would win over the clicked row in applyChoice(), so choosing
            // a row empties it.
            sheet->elsewhere_->setEditText(QString());
        };
        choices_->addWidget(row);
        optionRows_.push_back(row);
    }
    // With nothing clicked or typed, "Put it there" accepts the suggestion. Without a suggestion
    // picked_ is empty, which also drops the previous file's choice.
    picked_ = bucket ? std::optional<Picked>(Picked {false, bucket->name}) : std::nullopt;

    QStringList names;
    for (const KnownProjects::Project& project : remembered_.projects.all())
        names << project.name;
    for (const Bucket& each : plan.buckets)
        names << each.name;
    names << folders_;
    names.removeDuplicates();
    names.sort();
    elsewhere_->clear();
    elsewhere_->addItems(names);
    // Must come after addItems(): filling an empty combo box selects its first entry and puts it
    // in the field. With Halden first in the list, applyChoice() would take "Halden" as typed and
    // send the file there.
    elsewhere_->setEditText(QString());
}

// Gives nothing both for an empty field and for a refused name; problem_ is shown just for the
// second. A caller that must tell them apart looks at the text itself, as applyChoice() does.
std::optional<QString> DecideSheet::typed()
{
    const QString text = elsewhere_->currentText();
    problem_->hide();
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // A typed folder name may not reach outside the tidied folder; one the gate
    // refuses stays in the field, with the reason under it.
    const SafeName::Typed gated = SafeName::typedName(text);
    if (!gated.ok()) {
        problem_->setText(gated.problem);
        problem_->show();
        return std::nullopt;
    }
    return gated.name;
}

// isHidden() asks whether the label itself was hidden. isVisible() would also be false while the
// sheet is not on screen, and the reason would be missed.
QString DecideSheet::problemText() const { return problem_->isHidden() ? QString() : problem_->text(); }

// No folder means the file stays where it is. The owner is told before next(), because showing the
// next file asks for the plan again and should find this decision in it.
void DecideSheet::decide(const std::optional<QString>& folder)
{
    if (index_ < 0 || index_ >= int(queue_.size()))
        return;
    if (onDecide_)
        onDecide_(queue_[size_t(index_)].id, folder);
    next();
}

void DecideSheet::typedFolder()
{
    // An empty field or a refused name does nothing more here: the same file stays in turn.
    if (const auto name = typed()) {
        picked_ = Picked {false, *name};
        decide(*name);
    }
}

void DecideSheet::applyChoice()
{
    if (index_ < 0 || index_ >= int(queue_.size())) {
        finish();
        return;
    }
    // Text in the field comes before a selected row. This includes a name picked from the field's
    // list, which lands in the same text and leaves the row's selection as it was.
    if (!elsewhere_->currentText().trimmed().isEmpty()) {
        // Text that cannot name a folder is not a choice: the field keeps it to be mended.
        if (const auto name = typed())
            decide(*name);
        return;
    }
    if (picked_) {
        decide(picked_->leave ? std::nullopt : std::optional<QString>(picked_->folder));
        return;
    }
    // Reached when the plan had no folder for this file as it was shown and no row was clicked.
    // The plan is asked once more; if it still has none, the file is left in place.
    const VizeVuzi plan = plan_ ? plan_() : VizeVuzi {};
    const Bucket* bucket = plan.bucket(queue_[size_t(index_)].id);
    decide(bucket ? std::optional<QString>(bucket->name) : std::nullopt);
}

void DecideSheet::leaveIt()
{
    picked_ = Picked {true, {}};
    decide(std::nullopt);
}

// Moves on without calling onDecide_, so the owner hears of no decision for this file.
void DecideSheet::skip() { next(); }

void DecideSheet::next()
{
    ++index_;
    showFile();
}

void DecideSheet::finish()
{
    if (done_)
        return;
    // Set before onDone_ runs, so that a call back into finish() from there returns at once and
    // onDone_ is not run twice.
    done_ = true;
    if (onDone_)
        onDone_();
    QDialog::accept();
}

void DecideSheet::setThumbnails(Thumbnails* thumbnails)
{
    thumbnails_ = thumbnails;
    // The constructor has already shown the first file with its symbol, so its picture is asked
    // for now instead of waiting for the next file. Null is allowed and leaves the symbols.
    if (index_ >= 0 && index_ < int(queue_.size()))
        showPicture(queue_[size_t(index_)]);
}

// An empty function hides the button again.
void DecideSheet::setOnLock(std::function<void(const DariVado&)> onLock)
{
    onLock_ = std::move(onLock);
    lock_->setVisible(bool(onLock_));
}

// The kind's symbol stands in until the file's own picture arrives.
void DecideSheet::showPicture(const DariVado& file)
{
    picture_->clear();
    if (const auto symbol = VKSymbol::image(DariVado::isPicture(file.kind) ? QStringLiteral("photo") : QStringLiteral("doc.text"), 64)) {
        VK::Drawing drawing(this);
        picture_->setPixmap(symbol->pixmap(VK::text3().resolved(), devicePixelRatioF()));
    }
    if (!thumbnails_)
        return;
    QPointer<DecideSheet> sheet(this);
    // The picture may arrive after the person has moved on or the sheet is gone. The callback
    // therefore holds a guarded pointer and a copy of the id, and drops a picture that is not for
    // the file now in turn.
    const QUuid id = file.id;
    thumbnails_->load(file.url, file.kind, QSizeF(720, 720), [sheet, id](const QImage& image, Thumbnails::Look) {
        if (!sheet || image.isNull() || sheet->index_ < 0 || sheet->index_ >= int(sheet->queue_.size()) ||
            sheet->queue_[size_t(sheet->index_)].id != id)
            return;
        const qreal ratio = sheet->devicePixelRatioF();
        // At a ratio of 2 the box is 464 by 560 pixels, which still fits within the 720 square
        // asked for above.
        QPixmap pixmap = QPixmap::fromImage(image.scaled(pictureBox * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(ratio);
        sheet->picture_->setPixmap(pixmap);
    });
}

// Does not move on: the file stays in turn and still needs its decision.
void DecideSheet::lockInVault()
{
    if (index_ < 0 || index_ >= int(queue_.size()) || !onLock_)
        return;
    onLock_(queue_[size_t(index_)]);
}

void DecideSheet::openFile()
{
    if (index_ < 0 || index_ >= int(queue_.size()))
        return;
    const QString path = queue_[size_t(index_)].url;
    // "report.pdf" opens itself, while for "setup.sh" the folder that holds it is opened.
    QDesktopServices::openUrl(QUrl::fromLocalFile(couldRun(path) ? QFileInfo(path).path() : path));
}
