/*
 * Lets the person add names with their aliases and remove them again. The page keeps no copy of
 * the list: addProject and removeProject change the store and then call refreshProjects, which
 * reads everything back and makes the rows anew. Removal goes by name and not by position, so the
 * sorted order on screen need not match the store's.
 */
#include "settings/ProjectsPage.h"

#include "core/L.h"
#include "core/TextMatch.h"
#include "design/VKButton.h"
#include "design/VKField.h"
#include "design/VKLabel.h"
#include "planning/KnownProjects.h"
#include "settings/SettingsParts.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

using namespace SettingsParts;

namespace {

// Spaces and tabs go from both ends; a line break is kept, as the store keeps it.
QString trimmedInLine(const QString& text)
{
    // The two ends close in on each other and stop at the first character to keep, so text of only
    // spaces gives an empty string. A line break also stops them: in "Meridar \n" the space before
    // the break stays.
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\r'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

ProjectsPage::ProjectsPage(KnownProjects::Store& projects, QWidget* parent)
    : QWidget(parent)
    , projects_(projects)
    , name_(new VKField(L::t(QStringLiteral("Name, such as Meridar"), QStringLiteral("الاسم، مثل Meridar"))))
    , codes_(new VKField(L::t(QStringLiteral("Other names or codes, such as MRD, Meridar Airways"), QStringLiteral("أسماء أو رموز أخرى، مثل MRD أو Meridar Airways"))))
    , add_(button(L::t(QStringLiteral("Add"), QStringLiteral("أضف")),
          L::t(QStringLiteral("Add a client or project name to sort files by"), QStringLiteral("أضف اسم عميل أو مشروع لترتيب الملفات حسبه"))))
{
    QVBoxLayout* stack = column(this);
    stack->addWidget(heading(L::t(QStringLiteral("Your clients and projects"), QStringLiteral("عملاؤك ومشاريعك"))));
    stack->addWidget(helpLine(L::t(
        QStringLiteral("Files that mention one of these, in their name or in their words, go with it, such as a proposal that talks about Meridar. The list also grows by itself from your Projects folders and from every file you move by hand."),
        QStringLiteral("الملفات التي تذكر أحدها، في اسمها أو في كلماتها، تذهب معه، مثل عرض يتحدث عن Meridar. وتنمو القائمة وحدها من مجلدات المشاريع ومن كل ملف تنقله بيدك."))));

    name_->setFixedWidth(180);
    // Wide enough for its example in either language, within the page.
    codes_->setFixedWidth(std::clamp(codes_->fontMetrics().horizontalAdvance(codes_->placeholderText()) + 28, 260, 320));
    for (VKField* field : {name_, codes_}) {
        field->setAccessibleName(field->placeholderText());
        // QLineEdit cuts text at 32767 characters by default; lifting the limit keeps a long
        // pasted list of codes whole.
        field->setMaxLength(std::numeric_limits<int>::max());
        followsItsText(field);
    }
    auto* entry = new QHBoxLayout;
    entry->setSpacing(8);
    entry->addWidget(name_);
    entry->addWidget(codes_);
    entry->addWidget(add_, 0, Qt::AlignVCenter);
    entry->addStretch(1);
    stack->addLayout(entry);
    // Enter in either field does the same as the button, so a name can be added without filling in
    // the codes.
    connect(add_, &QAbstractButton::clicked, this, &ProjectsPage::addProject);
    connect(name_, &QLineEdit::returnPressed, this, &ProjectsPage::addProject);
    connect(codes_, &QLineEdit::returnPressed, this, &ProjectsPage::addProject);

    const List list = scrolling(300);
    // Must be set before refreshProjects runs at the end of the constructor, which clears and
    // fills this layout.
    list_ = list.rows;
    stack->addWidget(list.view);
    alignLeading(stack);
    refreshProjects();
}

void ProjectsPage::refreshProjects()
{
    clear(list_);
    // A copy, so the sorting below changes only what is shown.
    std::vector<KnownProjects::Project> all = projects_.all();
    if (all.empty()) {
        list_->addWidget(helpLine(L::t(QStringLiteral("None yet."), QStringLiteral("لا شيء بعد."))));
        return;
    }
    QCollator collator(L::locale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The order follows the language of the window and ignores case. Names that compare equal,
    // such as "meridar" and "Meridar", keep the order the store gave them.
    std::stable_sort(all.begin(), all.end(), [&](const auto& a, const auto& b) { return collator.compare(a.name, b.name) < 0; });
    for (size_t i = 0; i < all.size(); ++i)
        list_->addWidget(row(all[i].name, all[i].aliases, int(i)));
}

QWidget* ProjectsPage::row(const QString& name, const QStringList& aliases, int position)
{
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("projectRow%1").arg(position));
    auto* across = new QHBoxLayout(line);
    across->setContentsMargins(0, 0, 0, 0);
    across->setSpacing(8);
    auto* words = new QVBoxLayout;
    words->setSpacing(1);
    // The person's own text, kept in its own direction ("3M" stays "3M" in the Arabic window).
    auto* title = new VKText(L::name(name), VKType::bodyStrong(), VK::text());
    title->setObjectName(QStringLiteral("projectName"));
    // Aliases MRD and Meridar Airways read "also MRD, Meridar Airways". Without aliases the label
    // stays in the row with empty text.
    auto* also = new VKText(aliases.isEmpty() ? QString() : QStringLiteral("also ") + aliases.join(QStringLiteral(", ")), VKType::small(), VK::text2());
    also->setObjectName(QStringLiteral("projectAliases"));
    for (VKText* label : {title, also}) {
        label->setFixedWidth(440);
        label->setMaximumLines(1);
    }
    words->addWidget(title);
    words->addWidget(also);
    across->addLayout(words);
    VKButton* remove = button(L::t(QStringLiteral("Remove"), QStringLiteral("أزل")),
        L::t(QStringLiteral("Remove this name. No files are moved."), QStringLiteral("أزل هذا الاسم. لا تُنقل أي ملفات.")));
    remove->setObjectName(QStringLiteral("removeProject%1").arg(position));
    // The name is captured by value, so the button still means the same project if the store has
    // changed since the rows were made.
    connect(remove, &QAbstractButton::clicked, this, [this, name] { removeProject(name); });
    across->addWidget(remove, 0, Qt::AlignVCenter);
    across->addStretch(1);
    return line;
}

void ProjectsPage::addProject()
{
    // With no name the method stops before the fields are cleared, so codes typed first survive an
    // early Enter.
    const QString name = trimmedInLine(name_->text());
    if (name.isEmpty())
        return;
    // A name of only marks or spaces could never be found in a file.
    if (!TextMatch::key(name).isEmpty()) {
        // The name is stored by itself first, so it is kept even when no codes were given; each
        // alias is then added to it.
        projects_.remember(name);
        // "MRD, , Meridar Airways" splits into three pieces. SkipEmptyParts drops only pieces of
        // no length, so the middle one, a single space, is caught by the check after trimming.
        for (const QString& piece : codes_->text().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString alias = trimmedInLine(piece);
            if (!alias.isEmpty())
                projects_.remember(name, alias);
        }
    }
    // Reached also when the name had no searchable key: nothing was stored then, but both fields
    // are emptied all the same.
    name_->clear();
    codes_->clear();
    refreshProjects();
}

void ProjectsPage::removeProject(const QString& name)
{
    // When a row's button is clicked, name refers to the copy held by that button's handler, so it
    // is used before the refresh clears the rows.
    projects_.forget(name);
    refreshProjects();
}
