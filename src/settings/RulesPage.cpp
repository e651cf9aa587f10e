/*
 * Edits the sorting rules in rows and saves each change by merging it with what the store holds at
 * that moment. rules_ is what the page shows, blank new rows included; base_ is the stored list as
 * last read or written, so comparing the two tells what was changed here. saveRules applies those
 * changes to a fresh read, and follow then brings rules_ in line with the outcome. Controls carry
 * row positions, so whatever adds, removes or moves entries of rules_ must also call refreshRules.
 */
#include "settings/RulesPage.h"

#include "core/L.h"
#include "design/StockPalette.h"
#include "design/VKButton.h"
#include "design/VKField.h"
#include "design/VKLabel.h"
#include "design/VKType.h"
#include "settings/SettingsParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

using namespace SettingsParts;

namespace {

// Only the two texts count: a row that was merely switched off is still blank and is not stored.
bool isBlank(const Rule& rule) { return rule.pattern.isEmpty() && rule.folder.isEmpty(); }

std::vector<Rule>::iterator placeOf(std::vector<Rule>& rules, const QUuid& id)
{
    return std::find_if(rules.begin(), rules.end(), [&](const Rule& rule) { return rule.id == id; });
}

// The pointer leads into the vector passed in and holds only until that vector next changes.
const Rule* ruleIn(const std::vector<Rule>& rules, const QUuid& id)
{
    const auto it = std::find_if(rules.begin(), rules.end(), [&](const Rule& rule) { return rule.id == id; });
    return it == rules.end() ? nullptr : &*it;
}

// "goes to" points the way the line reads.
QLabel* arrow()
{
    auto* view = new QLabel;
    const bool rightToLeft = QApplication::layoutDirection() == Qt::RightToLeft;
    // Without a symbol the label stays empty but keeps its fixed size, so the folder fields still
    // line up.
    if (const auto symbol = VKSymbol::image(rightToLeft ? QStringLiteral("arrow.left") : QStringLiteral("arrow.right"), 14))
        view->setPixmap(symbol->pixmap(VK::text3().resolved(), view->devicePixelRatioF()));
    view->setAccessibleDescription(QStringLiteral("goes to"));
    view->setFixedSize(16, 16);
    view->setAlignment(Qt::AlignCenter);
    return view;
}

} // namespace

// rules_ and base_ start out equal, so the first save finds only what was edited on this page.
RulesPage::RulesPage(SupportFolder support, QWidget* parent)
    : QWidget(parent)
    , store_(std::move(support))
    , rules_(store_.rules())
    , base_(rules_)
    , addRule_(button(L::t(QStringLiteral("Add rule"), QStringLiteral("أضف قاعدة")),
          L::t(QStringLiteral("Add a rule: files named like this go to this folder"), QStringLiteral("أضف قاعدة: الملفات بهذا الاسم تذهب إلى هذا المجلد"))))
    , addExamples_(button(L::t(QStringLiteral("Add examples"), QStringLiteral("أضف أمثلة")),
          L::t(QStringLiteral("Add a few example rules you can change or remove"), QStringLiteral("أضف بعض القواعد التجريبية التي يمكنك تغييرها أو إزالتها"))))
{
    QVBoxLayout* stack = column(this);
    stack->addWidget(heading(L::t(QStringLiteral("Anything named… goes to the folder…"), QStringLiteral("كل ما اسمه… يذهب إلى المجلد…"))));
    stack->addWidget(helpLine(L::t(
        QStringLiteral("Rules come before every suggestion, and run by themselves in watched folders. Use * as a wildcard, as in “*.dmg”. Folders are made inside the folder being sorted, unless they start with / or ~."),
        QStringLiteral("تسبق القواعد كل اقتراح، وتعمل وحدها في المجلدات المراقبة. استخدم * بديلًا لأي شيء، كما في «‎*.dmg». تُنشأ المجلدات داخل المجلد الذي يُرتَّب، ما لم تبدأ بـ / أو ~."))));
    const List list = scrolling(300);
    list_ = list.rows;
    stack->addWidget(list.view);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(addRule_);
    buttons->addWidget(addExamples_);
    buttons->addStretch(1);
    stack->addLayout(buttons);
    alignLeading(stack);
    connect(addRule_, &QAbstractButton::clicked, this, &RulesPage::addRule);
    connect(addExamples_, &QAbstractButton::clicked, this, &RulesPage::addExamples);
    refreshRules();
}

void RulesPage::refreshRules()
{
    clear(list_);
    if (rules_.empty()) {
        list_->addWidget(helpLine(L::t(QStringLiteral("No rules yet."), QStringLiteral("لا قواعد بعد."))));
        return;
    }
    for (size_t i = 0; i < rules_.size(); ++i)
        list_->addWidget(row(rules_[i], int(i)));
}

QWidget* RulesPage::row(const Rule& rule, int position)
{
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("ruleRow%1").arg(position));
    auto* across = new QHBoxLayout(line);
    across->setContentsMargins(0, 0, 0, 0);
    across->setSpacing(8);

    auto* on = new QCheckBox;
    on->setObjectName(QStringLiteral("ruleOn"));
    // Set before the signal is connected, so making a row does not count as a toggle and save.
    on->setChecked(rule.isEnabled);
    on->setToolTip(L::t(QStringLiteral("Turn this rule on or off"), QStringLiteral("شغّل هذه القاعدة أو أوقفها")));
    on->setAccessibleName(on->toolTip());
    on->setProperty("tag", position);
    StockPalette::follow(on);
    connect(on, &QCheckBox::toggled, this, [this, position](bool ticked) { ruleToggled(position, ticked); });
    across->addWidget(on);

    // What is typed is kept as typed, however long: the rule's gate applies when files move.
    auto field = [&](const QString& text, const QString& placeholder, int width, int tag) {
        auto* made = new VKField(placeholder, text);
        made->setMaxLength(std::numeric_limits<int>::max());
        // Given again now that the limit is lifted, since the constructor received the text before
        // that.
        made->setText(text);
        // A text longer than the field shows its beginning.
        made->setCursorPosition(0);
        made->setFixedWidth(width);
        made->setAccessibleName(placeholder);
        made->setProperty("tag", tag);
        followsItsText(made);
        // textEdited fires for the person's typing and not for setText, so filling a field does
        // not start a save.
        connect(made, &QLineEdit::textEdited, this, [this, tag](const QString& typed) { textChanged(tag, typed); });
        return made;
    };
    // Each row owns two tags, an even one for the pattern and the next odd one for the folder: row
    // 3 has 6 and 7. textChanged takes them apart again.
    VKField* pattern = field(rule.pattern, L::t(QStringLiteral("Name contains"), QStringLiteral("الاسم يحتوي على")), 220, 2 * position);
    pattern->setObjectName(QStringLiteral("rulePattern"));
    across->addWidget(pattern);
    across->addWidget(arrow());
    VKField* folder = field(rule.folder, L::t(QStringLiteral("Folder"), QStringLiteral("المجلد")), 240, 2 * position + 1);
    folder->setObjectName(QStringLiteral("ruleFolder"));
    across->addWidget(folder);

    auto* remove = new VKIconButton(QStringLiteral("minus.circle"), L::t(QStringLiteral("Remove rule"), QStringLiteral("أزل القاعدة")), 26);
    remove->setObjectName(QStringLiteral("removeRule"));
    remove->setProperty("tag", position);
    connect(remove, &QAbstractButton::clicked, this, [this, position] { removeRule(position); });
    across->addWidget(remove);
    across->addStretch(1);
    return line;
}

void RulesPage::addRule()
{
    // Nothing is stored until something is typed into it.
    rules_.push_back(Rule {});
    refreshRules();
}

void RulesPage::addExamples()
{
    for (const auto& [pattern, folder] : {std::pair {"invoice", "Invoices"}, {"*.dmg", "Installers"}, {"Screenshot", "Screenshots"}}) {
        Rule example;
        example.pattern = QString::fromLatin1(pattern);
        example.folder = QString::fromLatin1(folder);
        rules_.push_back(example);
    }
    // saveRules redraws only when the store's list differs from the page's, so the new rows need
    // the refresh that follows.
    saveRules();
    refreshRules();
}

void RulesPage::ruleToggled(int position, bool on)
{
    if (position < 0 || position >= int(rules_.size()))
        return;
    // The box already shows its new state, so no refresh is needed.
    rules_[size_t(position)].isEnabled = on;
    saveRules();
}

void RulesPage::removeRule(int position)
{
    if (position < 0 || position >= int(rules_.size()))
        return;
    // base_ still holds the rule, and that is how saveRules knows it was removed here and did not
    // just arrive from elsewhere.
    rules_.erase(rules_.begin() + position);
    saveRules();
    refreshRules();
}

void RulesPage::textChanged(int tag, const QString& text)
{
    // Tag 7 is row 3, folder. The sign is tested on the tag itself because -1 / 2 is 0 and would
    // pass for the first row.
    const int position = tag / 2;
    if (tag < 0 || position >= int(rules_.size()))
        return;
    // A reference into rules_, which saveRules may replace, so it must not be used after that
    // call.
    Rule& rule = rules_[size_t(position)];
    const bool folder = tag % 2 == 1;
    (folder ? rule.folder : rule.pattern) = text;
    // The end of the text serves when no line edit has the focus.
    int cursor = text.size();
    if (const auto* field = qobject_cast<const QLineEdit*>(QApplication::focusWidget()))
        cursor = field->cursorPosition();
    // The rows stay as they are, so typing keeps its place.
    saveRules(Typing {rule.id, folder, cursor});
}

// Merges three lists: base_, this page's rules and the store's present ones. If base_ is A, B, the
// page dropped B and the store has meanwhile gained C, the fresh read A, B, C becomes A, C, and
// follow then adds C to the page. Where both sides changed the same rule, this page's version
// wins.
void RulesPage::saveRules(const std::optional<Typing>& typing)
{
    std::vector<Rule> mine;
    for (const Rule& rule : rules_)
        if (!isBlank(rule))
            mine.push_back(rule);
    const std::vector<Rule> read = store_.rules();
    std::vector<Rule> next = read;
    // Removed or emptied here.
    for (const Rule& was : base_)
        if (!ruleIn(mine, was.id))
            if (auto gone = placeOf(next, was.id); gone != next.end())
                next.erase(gone);
    // Changed or new here; rules nobody touched here keep the store's version.
    for (size_t i = 0; i < mine.size(); ++i) {
        const Rule& rule = mine[i];
        const Rule* was = ruleIn(base_, rule.id);
        if (was && *was == rule)
            continue;
        if (auto there = placeOf(next, rule.id); there != next.end()) {
            *there = rule;
            continue;
        }
        // After the nearest rule above it that the store holds, else first.
        auto at = next.begin();
        // For i = 2 this tries mine[1], then mine[0]; for i = 0 it tries none and the rule goes
        // first. New rules above were inserted in earlier rounds, so several new ones in a row
        // keep their order.
        for (size_t j = i; j-- > 0;)
            if (auto above = placeOf(next, mine[j].id); above != next.end()) {
                at = above + 1;
                break;
            }
        next.insert(at, rule);
    }
    // An unchanged list is not written, as when the page has gained only a blank row.
    if (next != read)
        store_.setRules(next);
    // The next save must compare against what the store holds now, or it would take these changes
    // for new ones.
    base_ = next;
    // When nothing differs the rows are left alone, and the field being typed in keeps its focus
    // and cursor.
    if (!follow(next))
        return;
    refreshRules();
    if (!typing)
        return;
    // The refresh replaced the field being typed in. Its rule is looked up by id, since the merge
    // may have moved it to another row.
    for (size_t i = 0; i < rules_.size(); ++i) {
        if (rules_[i].id != typing->rule)
            continue;
        const int tag = 2 * int(i) + (typing->folder ? 1 : 0);
        // Rows are added in the order of rules_, so item i belongs to rule i.
        QWidget* row = list_->itemAt(int(i))->widget();
        // Only line edits are searched, because the check box and the remove button also carry a
        // "tag", and in row 0 theirs equals the pattern's.
        for (auto* field : row->findChildren<QLineEdit*>())
            if (field->property("tag").toInt() == tag) {
                field->setFocus();
                field->setCursorPosition(typing->cursor);
            }
    }
}

void RulesPage::takeInStored()
{
    // base_ moves along with the page; left behind, it would make rules changed elsewhere look
    // like edits made here at the next save.
    base_ = store_.rules();
    if (follow(base_))
        refreshRules();
}

// Keeps the page's own order and puts arrivals last: a page of A, blank, B and a store of B, C
// give blank, B, C. A rule whose two texts were just emptied has left the store but stays as a
// blank row, so its fields do not vanish while typing. On true the positions in the rows may be
// out of date, and the caller must refresh them.
bool RulesPage::follow(const std::vector<Rule>& stored)
{
    std::vector<Rule> next;
    for (const Rule& rule : rules_) {
        if (const Rule* kept = ruleIn(stored, rule.id))
            next.push_back(*kept);
        else if (isBlank(rule))
            next.push_back(rule); // a new row of this page, not stored yet
        // else: removed elsewhere
    }
    for (const Rule& rule : stored)
        if (!ruleIn(next, rule.id))
            next.push_back(rule); // arrived from elsewhere
    if (next == rules_)
        return false;
    rules_ = std::move(next);
    return true;
}
