/*
 * Shows one row for each given file that has a new name in the plan, or a single line of text when
 * there are none. Each show() with a plan discards the old rows and builds fresh ones. Edits and
 * ticks made in a row are passed on with the file's id through onChange and onKeep.
 */
#include "panels/NamesList.h"

#include "panels/PanelText.h"

#include "core/L.h"
#include "design/ScrollColumn.h"
#include "design/VKLabel.h"
#include "design/VKType.h"
#include "panels/NameRow.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

NamesList::NamesList(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("namesList"));
    const ScrollColumn list = ScrollColumn::make(this, QMargins(0, 0, 0, 0), 4);
    scroll_ = list.area;
    column_ = list.column;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
}

QList<NameRow*> NamesList::rows() const
{
    QList<NameRow*> out;
    // The cast drops the empty line and any item without a widget.
    for (int i = 0; i < column_->count(); ++i)
        if (auto* row = qobject_cast<NameRow*>(column_->itemAt(i)->widget()))
            out << row;
    return out;
}

void NamesList::show(const VizeVuzi& plan, const std::vector<DariVado>& items)
{
    // One item stays at the column's end, below whatever is inserted next.
    while (column_->count() > 1) {
        QLayoutItem* item = column_->takeAt(0);
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The old line, if there was one, has just been queued for deletion, so the pointer must not
    // outlive it.
    empty_ = nullptr;
    int at = 0;
    QPointer<NamesList> self(this);
    for (const DariVado& item : items) {
        const auto name = plan.newNames.constFind(item.id);
        if (name == plan.newNames.constEnd())
            continue;
        auto* row = new NameRow(item, *name, plan.keepNames.contains(item.id));
        row->onChange = [self](const QUuid& id, const std::optional<QString>& newName) {
            if (self && self->onChange)
                self->onChange(id, newName);
        };
        row->onKeep = [self](const QUuid& id, bool keep) {
            if (self && self->onKeep)
                self->onKeep(id, keep);
        };
        // The index counts rows, not files: if only the first and third files have new names, they
        // go to 0 and 1.
        column_->insertWidget(at++, row);
    }
    if (at == 0) {
        empty_ = new VKText(L::t(QStringLiteral("Every file here already has a clear name."),
                                QStringLiteral("كل ملف هنا له اسم واضح بالفعل.")),
            VKType::body(), VK::text2());
        alignToReadingSide(empty_);
        empty_->setTextFormat(Qt::PlainText);
        empty_->setWordWrap(true);
        column_->insertWidget(0, empty_);
    }
}
