/*
 * Shows the faces found in a set of photos, grouped by person, and lets someone name them, correct
 * them or ask for a folder. The sheet has two views in one list: everyone found, or the photos of
 * the person held in `showing_`. Button handlers change `showing_` or the people store and then
 * call `refresh`, which empties the list and builds it again from the store. The handlers get a
 * name or an id as text rather than a widget, since widgets do not outlive a refresh. Folder
 * requests and the end of the dialog go out through the two callbacks.
 */
#include "sheets/PeopleSheet.h"

#include "core/L.h"
#include "core/SafeName.h"
#include "design/VKOverlayScroller.h"
#include "design/VKSheet.h"
#include "design/VK.h"
#include "design/VKButton.h"
#include "design/VKCard.h"
#include "design/VKLabel.h"
#include "design/VKToast.h"
#include "design/VKType.h"
#include "sheets/SmartQuestions.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The most unnamed groups listed at once. Counting starts again at each refresh, so a group left
// out can move up once an earlier one has a name.
constexpr int mostUnnamed = 12;

// A well for a face (round) or a photo (rounded square): sunken and rimmed
// until its picture comes, so an empty one shows in either look.
class PictureWell : public QWidget {
public:
    PictureWell(int side, bool round, QWidget* parent)
        : QWidget(parent)
        , round_(round)
    {
        setFixedSize(side, side);
        // Colours are resolved while painting, so a repaint is enough to follow a change announced
        // by the hub.
        connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
    }
    void setPicture(const QImage& picture)
    {
        picture_ = picture;
        update();
    }
    bool hasPicture() const { return !picture_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        VK::Drawing drawing(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The half-pixel inset keeps the one-pixel rim inside the widget: in a well of 44 the path
        // runs from 0.5 to 43.5 and the pen covers 0 to 44.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        if (round_)
            shape.addEllipse(box);
        else
            shape.addRoundedRect(box, 6, 6);
        if (picture_.isNull()) {
            painter.fillPath(shape, VK::sunken().resolved());
            painter.setPen(QPen(VK::line2().resolved(), 1));
            painter.drawPath(shape);
            return;
        }
        painter.setClipPath(shape);
        // The picture fills the shape and what sticks out is clipped. In a box of 43 by 43, a
        // picture of 200 by 100 is drawn at 86 by 43 and loses 21.5 on the left and on the right.
        const QSizeF size = QSizeF(picture_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size), picture_);
    }

private:
    bool round_;
    QImage picture_;
};

// Without a tip of its own, a button shows its title as the tip. The accessible name is the title
// in either case.
VKButton* button(const QString& title, VKButton::Kind kind, const QString& tip, QWidget* parent)
{
    auto* made = new VKButton(title, kind, VKButton::Size::small, {}, parent);
    made->setToolTip(tip.isEmpty() ? title : tip);
    made->setAccessibleName(title);
    return made;
}

QWidget* words(const QString& first, const QString& second, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    VKText* top = VKLabel(first, VKType::bodyStrong(), VK::text(), 0);
    // The first line can be a person's name, so it is shown as typed and never read as markup.
    top->setTextFormat(Qt::PlainText);
    column->addWidget(top);
    column->addWidget(VKLabel(second, VKType::small(), VK::text2(), 0));
    return box;
}

} // namespace

// Builds the fixed frame of the sheet: title, subtitle, scrolling list and footer. The subtitle
// starts empty and the list bare, since `refresh` fills both.
PeopleSheet::PeopleSheet(std::vector<DariVado> items, People::Store& people, Folder onFolder, std::function<void()> onDone,
                         QThreadPool* pool, QWidget* parent)
    : QDialog(parent)
    , items_(std::move(items))
    , people_(people)
    , onFolder_(std::move(onFolder))
    , onDone_(std::move(onDone))
    , pool_(pool)
{
    VKSheet::dress(this, L::t(QStringLiteral("People"), QStringLiteral("الأشخاص")));
    resize(720, 600);
    setMinimumSize(620, 420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 34, 28, 22);
    column->setSpacing(8);
    const QString title = L::t(QStringLiteral("People"), QStringLiteral("الأشخاص"));
    column->addWidget(VKLabel(title, VKType::display(title, 30), VK::text(), 1));
    subtitle_ = VKLabel(QString(), VKType::body(), VK::text2(), 0, 664);
    subtitle_->setTextFormat(Qt::PlainText);
    column->addWidget(subtitle_);
    column->addSpacing(8);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the list follow the width of the scroll area. With horizontal scrolling switched off, a
    // wider list would be cut at the edge.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Made without a parent because `setWidget` below hands it to the scroll area, which then owns
    // it.
    listWidget_ = new QWidget;
    list_ = new QVBoxLayout(listWidget_);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(8);
    // Keeps a few cards together at the top instead of spreading them over the whole height.
    list_->setAlignment(Qt::AlignTop);
    scroll->setWidget(listWidget_);
    VKOverlayScroller::install(scroll);
    column->addWidget(scroll, 1);
    auto* footer = new QHBoxLayout;
    VKText* privacy = VKLabel(L::t(QStringLiteral("Faces are found and told apart on this Mac. Names stay in this Mac's "
                                                  "settings and never leave it."),
                                   QStringLiteral("تُكتشف الوجوه ويُميَّز بينها على هذا الجهاز. تبقى الأسماء في إعدادات "
                                                  "هذا الجهاز ولا تغادره أبدًا.")),
                              VKType::small(), VK::text3(), 0, 460);
    privacy->setMaximumWidth(460);
    footer->addWidget(privacy);
    footer->addStretch(1);
    auto* done = new VKButton(L::t(QStringLiteral("Done"), QStringLiteral("تم")), VKButton::Kind::primary,
                              VKButton::Size::large, {}, this);
    done->setToolTip(L::t(QStringLiteral("Close and keep the names"), QStringLiteral("أغلق واحتفظ بالأسماء")));
    done->setAccessibleName(done->text());
    connect(done, &VKButton::clicked, this, &PeopleSheet::finish);
    footer->addWidget(done);
    column->addLayout(footer);
    // Has to come last, because it writes to `subtitle_` and `list_` and parents new widgets to
    // `listWidget_`.
    refresh();
}

// Shows the sheet without waiting for it to close, so results reach the caller through the
// callbacks. The sheet deletes itself on closing, so the returned pointer must not be used after
// that.
PeopleSheet* PeopleSheet::open(QWidget* parent, std::vector<DariVado> items, People::Store& people, Folder onFolder,
                               std::function<void()> onDone, QThreadPool* pool)
{
    auto* sheet = new PeopleSheet(std::move(items), people, std::move(onFolder), std::move(onDone), pool,
                                  parent ? parent->window() : nullptr);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Qualified because this class has an `open` of its own, which hides the one from QDialog.
    sheet->QDialog::open();
    return sheet;
}

QString PeopleSheet::subtitle() const { return subtitle_->text(); }

// Lays out one row of the list, where a null entry in `views` stands for a gap. In {faces, words,
// null, show, folder} the words at index 1 see the null at index 2 and get stretch 1, and the null
// itself then adds nothing. Only a null that comes first or follows another null becomes a stretch
// of its own.
QWidget* PeopleSheet::card(const std::vector<QWidget*>& views)
{
    auto* box = new VKCard(VKRadius::small, listWidget_);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    // The view before a gap takes the free width: its words wrap only when
    // there is no room, instead of being cut at the height of one line.
    for (size_t i = 0; i < views.size(); ++i) {
        const bool beforeGap = i + 1 < views.size() && !views[i + 1];
        if (views[i])
            row->addWidget(views[i], beforeGap ? 1 : 0);
        else if (i == 0 || !views[i - 1])
            row->addStretch(1);
    }
    return box;
}

// Shows up to `count` faces of a group, fewer if it has fewer members. A well is added before its
// picture is asked for, so the row has its final size at once. Without a pool, or if the member's
// photo is not among the items, the well stays empty.
QWidget* PeopleSheet::faces(const People::Group& group, int count)
{
    auto* box = new QWidget(listWidget_);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (int i = 0; i < std::min<int>(count, int(group.members.size())); ++i) {
        auto* face = new PictureWell(44, true, box);
        row->addWidget(face);
        const auto& member = group.members[size_t(i)];
        const auto item = std::find_if(items_.begin(), items_.end(), [&](const DariVado& d) { return d.id == member.item; });
        if (pool_ && item != items_.end()) {
            // A refresh can delete the well before its picture arrives. The guarded pointer then
            // turns null and the picture is dropped.
            QPointer<PictureWell> target(face);
            People::picture(member.face, item->url, *pool_, [target](QImage picture) {
                if (target && !picture.isNull())
                    target->setPicture(picture);
            });
        }
    }
    return box;
}

// Works the photos out anew from the store on every call, so a name just given or a face just
// rejected counts at once. The ids come in the order of `items_`.
std::vector<QUuid> PeopleSheet::photosOf(const QString& name) const
{
    const std::vector<People::Person> people = people_.all();
    std::vector<QUuid> ids;
    for (const DariVado& item : items_)
        if (People::names(item, people).contains(name))
            ids.push_back(item.id);
    return ids;
}

// Rebuilds the list for whichever view is current. Every change to the store or to `showing_` must
// be followed by a call, as nothing shown updates itself.
void PeopleSheet::refresh()
{
    while (QLayoutItem* item = list_->takeAt(0)) {
        // The click that led here may come from a button inside the list, so widgets are deleted
        // later and not in the middle of their own signal. Spacers have no widget, and the layout
        // item is ours to delete once taken.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // The fields in this map are about to be deleted. Clearing it makes `namePressed` ignore keys
    // from the old list.
    groupsShown_.clear();
    fields_.clear();
    if (showing_) {
        showPhotos(*showing_);
        return;
    }
    const std::vector<People::Person> people = people_.all();
    const std::vector<People::Group> groups = People::groups(items_, people);
    // A set, so that a photo with faces from several groups counts once: two people in one photo
    // make 1, not 2.
    QSet<QUuid> photos;
    for (const People::Group& group : groups)
        for (const QUuid& id : group.photoIDs())
            photos.insert(id);
    subtitle_->setText(groups.empty()
                           ? L::t(QStringLiteral("No faces in this folder's photos yet."),
                                  QStringLiteral("لا وجوه في صور هذا المجلد بعد."))
                           : L::t(QStringLiteral("Faces in ") + L::photos(photos.size()) +
                                      QStringLiteral(". Name someone once, and every photo of them is found, here and in "
                                                     "every folder after."),
                                  QStringLiteral("وجوه في ") + L::photos(photos.size(), L::Case::genitive) +
                                      QStringLiteral(". سمِّ الشخص مرة واحدة، فتُعرف كل صوره هنا وفي كل مجلد بعد ذلك.")));
    bool named = false;
    // The named groups come first in a pass of their own. The heading is added with the first of
    // them, so it is missing when nobody has a name yet.
    for (const People::Group& group : groups) {
        if (!group.name)
            continue;
        if (!named)
            list_->addWidget(VKLabel(L::t(QStringLiteral("Your people"), QStringLiteral("أشخاصك")).toUpper(),
                                     VKType::overline(), VK::text3(), 1));
        named = true;
        // A copy for the button handlers to capture, as the groups are gone when this method
        // returns.
        const QString name = *group.name;
        const int count = int(group.photoIDs().size());
        auto* show = button(L::t(QStringLiteral("Show photos"), QStringLiteral("اعرض الصور")), VKButton::Kind::secondary, {}, listWidget_);
        connect(show, &VKButton::clicked, this, [this, name] { showPressed(name); });
        const QString shown = L::name(name);
        const QString personFolder = L::name(QStringLiteral("People / ") + name);
        auto* folder = button(L::t(QStringLiteral("Give ") + shown + QStringLiteral(" a folder"),
                                   QStringLiteral("أنشئ مجلدًا باسم ") + shown),
                              VKButton::Kind::quiet,
                              L::t(QStringLiteral("Their photos go into ") + personFolder +
                                       QStringLiteral(" when you sort. Undo puts them back."),
                                   QStringLiteral("تنتقل صوره إلى ") + personFolder +
                                       QStringLiteral(" عند الترتيب، والتراجع يعيدها.")),
                              listWidget_);
        connect(folder, &VKButton::clicked, this, [this, name] { folderPressed(name); });
        list_->addWidget(card({faces(group, 1),
                               words(name,
                                     L::t(count == 1 ? QStringLiteral("In 1 photo here")
                                                     : QStringLiteral("In ") + L::n(count) + QStringLiteral(" photos here"),
                                         QStringLiteral("في ") + L::photos(count, L::Case::genitive) + QStringLiteral(" هنا")),
                                     listWidget_),
                               nullptr, show, folder}));
    }
    int unnamed = 0;
    // Names already in the store are offered in each field, so another group of the same person
    // can be given the same name without retyping it.
    QStringList known;
    for (const People::Person& person : people)
        known << person.name;
    known.sort();
    for (const People::Group& group : groups) {
        if (group.name || unnamed == mostUnnamed)
            continue;
        if (unnamed == 0) {
            // The list's own spacing of 8 still applies around this spacer, so 8 is taken off and
            // the whole gap comes to `VKSpace::xl`.
            if (named)
                list_->addSpacing(int(VKSpace::xl) - 8);
            list_->addWidget(VKLabel(L::t(QStringLiteral("Who's this?"), QStringLiteral("من هذا؟")).toUpper(),
                                     VKType::overline(), VK::text3(), 1));
        }
        ++unnamed;
        const QString key = group.id.toString(QUuid::WithoutBraces);
        auto* field = new QComboBox(listWidget_);
        field->setEditable(true);
        // Without this, pressing Return would also add the typed text to the field's list of
        // choices.
        field->setInsertPolicy(QComboBox::NoInsert);
        field->addItems(known);
        // Adding items to an empty combo box selects the first one. Clearing the text shows the
        // placeholder instead of somebody else's name.
        field->setEditText(QString());
        field->setFixedWidth(180);
        field->lineEdit()->setPlaceholderText(L::t(QStringLiteral("Name, such as Joram"), QStringLiteral("الاسم، مثل Joram")));
        field->setAccessibleName(field->lineEdit()->placeholderText());
        connect(field->lineEdit(), &QLineEdit::returnPressed, this, [this, key] { namePressed(key); });
        auto* name = button(L::t(QStringLiteral("Name"), QStringLiteral("سمِّ")), VKButton::Kind::secondary,
                            L::t(QStringLiteral("Give this person a name"), QStringLiteral("أعطِ هذا الشخص اسمًا")), listWidget_);
        connect(name, &VKButton::clicked, this, [this, key] { namePressed(key); });
        // Together with `fields_` this lets `namePressed` get from the key back to the faces and
        // to the typed text.
        groupsShown_.insert(key, group);
        fields_.insert(key, field);
        list_->addWidget(card({faces(group, 5),
                               words(L::photos(qint64(group.photoIDs().size())),
                                     L::t(QStringLiteral("Looks like the same person"), QStringLiteral("يبدو أنه الشخص نفسه")),
                                     listWidget_),
                               nullptr, field, name}));
    }
}

// Fills the list with the photos counted as this person's, below a button back to everyone.
// `refresh` calls it after emptying the list. If the last photo is rejected, the view stays open
// with a count of 0 until the back button is pressed.
void PeopleSheet::showPhotos(const QString& name)
{
    const std::vector<QUuid> ids = photosOf(name);
    const int count = int(ids.size());
    subtitle_->setText(L::t(name + QStringLiteral(" is in ") +
                                (count == 1 ? QStringLiteral("1 photo") : L::n(count) + QStringLiteral(" photos")) +
                                QStringLiteral(" here. Click “Not ") + name + QStringLiteral("” under any that's wrong, and it learns."),
                            L::name(name) + QStringLiteral(" في ") + L::photos(count, L::Case::genitive) +
                                QStringLiteral(" هنا. انقر «ليس ") + L::name(name) +
                                QStringLiteral("» تحت أي صورة خاطئة، وسيتعلّم.")));
    auto* back = new VKButton(L::t(QStringLiteral("All people"), QStringLiteral("كل الأشخاص")), VKButton::Kind::quiet,
                              VKButton::Size::small, QStringLiteral("chevron.left"), listWidget_);
    back->setToolTip(L::t(QStringLiteral("Back to everyone found"), QStringLiteral("عُد إلى كل من وُجد")));
    back->setAccessibleName(back->text());
    connect(back, &VKButton::clicked, this, &PeopleSheet::backPressed);
    list_->addWidget(back, 0, Qt::AlignLeading);
    QHBoxLayout* row = nullptr;
    for (int i = 0; i < count; ++i) {
        // Starts a new row at every fifth photo: 12 photos begin rows at 0, 5 and 10, and the last
        // row holds two. Index 0 always starts one, so `row` is set before its first use.
        if (i % 5 == 0) {
            auto* rowWidget = new QWidget(listWidget_);
            row = new QHBoxLayout(rowWidget);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(int(VKSpace::s));
            row->setAlignment(Qt::AlignLeading | Qt::AlignTop);
            list_->addWidget(rowWidget);
        }
        const QString key = ids[size_t(i)].toString(QUuid::WithoutBraces);
        auto* photo = new QWidget(listWidget_);
        auto* stack = new QVBoxLayout(photo);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(4);
        auto* picture = new PictureWell(122, false, photo);
        stack->addWidget(picture);
        auto* notThem = button(L::t(QStringLiteral("Not ") + L::name(name), QStringLiteral("ليس ") + L::name(name)), VKButton::Kind::quiet,
                               L::t(QStringLiteral("This photo isn't of ") + L::name(name), QStringLiteral("هذه الصورة لا تُظهر ") + L::name(name)),
                               photo);
        connect(notThem, &VKButton::clicked, this, [this, key] { notThemPressed(key); });
        stack->addWidget(notThem);
        row->addWidget(photo);
    }
}

// Runs for Return in the field and for the button beside it. A name that passes the gate goes to
// the store with the group's faces, and a refused one leaves the list as it is.
void PeopleSheet::namePressed(const QString& group)
{
    if (!groupsShown_.contains(group) || !fields_.contains(group))
        return;
    QComboBox* field = fields_.value(group);
    // The name becomes a folder's name when the person gets a folder: it passes the name gate.
    const std::optional<QString> name = SmartQuestions::folderName(field->currentText());
    if (!name) {
        // The field keeps the name to be mended; anything typed is told why it cannot be one.
        if (const SafeName::Typed gated = SafeName::typedName(field->currentText()); !field->currentText().trimmed().isEmpty())
            VKToast::show(gated.problem, VKTone::warn, this);
        field->setFocus();
        return;
    }
    // Takes every face of the group, not just the five shown on its card.
    std::vector<DariVado::Face> faces;
    for (const auto& member : groupsShown_.value(group).members)
        faces.push_back(member.face);
    people_.name(faces, *name);
    const QString shown = L::name(*name);
    VKToast::show(L::t(QStringLiteral("Named ") + shown + QStringLiteral(". Every photo of ") + shown +
                           QStringLiteral(" is found from now on."),
                       QStringLiteral("سُمّي ") + shown + QStringLiteral(". ستُعرف كل صور ") + shown + QStringLiteral(" من الآن.")),
                  QStringLiteral("person.crop.circle.badge.checkmark"), VK::ok(), this);
    // Only after the store has the name, since the list is read from it. The old field is on its
    // way out from here on.
    refresh();
}

void PeopleSheet::showPressed(const QString& name)
{
    // Set before the refresh, which looks at it to pick the view.
    showing_ = name;
    refresh();
}

void PeopleSheet::backPressed()
{
    showing_.reset();
    refresh();
}

// Moves no files itself: it passes the name and the photo ids to `onFolder_` if there is one. The
// ids are gathered at the click, not taken from the count on the card. The list needs no refresh,
// as neither the store nor the view changes.
void PeopleSheet::folderPressed(const QString& name)
{
    if (name.isEmpty())
        return;
    const std::vector<QUuid> ids = photosOf(name);
    if (onFolder_)
        onFolder_(name, ids);
    VKToast::show(L::t((ids.size() == 1 ? QStringLiteral("1 photo goes") : QString::number(ids.size()) + QStringLiteral(" photos go")) +
                           QStringLiteral(" into People › ") + name + QStringLiteral(" when you sort."),
                       QStringLiteral("تنتقل ") + L::photos(qint64(ids.size())) + QStringLiteral(" إلى ") +
                           L::name(QStringLiteral("People › ") + name) + QStringLiteral(" عند الترتيب.")),
                  QStringLiteral("folder.fill.badge.person.crop"), VK::ok(), this);
}

// Takes one photo away from the person being shown. This works only in the photo view, because
// `showing_` says whom the photo is not of.
void PeopleSheet::notThemPressed(const QString& item)
{
    if (!showing_ || item.isEmpty())
        return;
    // The ids are compared as text without braces, the same form in which `showPhotos` made the
    // key.
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [&](const DariVado& d) { return d.id.toString(QUuid::WithoutBraces) == item; });
    if (found == items_.end())
        return;
    const std::vector<People::Person> people = people_.all();
    std::vector<DariVado::Face> faces;
    // Only faces taken for this person are passed on. In a photo of two people, the other one's
    // face is left alone.
    for (const DariVado::Face& face : found->findings().faces)
        if (People::who(face, people) == *showing_)
            faces.push_back(face);
    people_.notThem(faces, *showing_);
    // Reads the photos again from the changed store, which brings the count and the grid up to
    // date.
    refresh();
}

void PeopleSheet::finish()
{
    // A second press of Done must not run the callback twice, so the flag is set before anything
    // else happens.
    if (done_)
        return;
    done_ = true;
    // Called before the dialog is accepted, since accepting closes it and a sheet made by `open`
    // is deleted on closing.
    if (onDone_)
        onDone_();
    QDialog::accept();
}
