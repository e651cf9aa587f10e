#pragma once

#include "core/DariVado.h"
#include "panels/RoundedPanel.h"

#include <QUuid>
#include <functional>
#include <optional>

class QPlainTextEdit;
class QPushButton;
class TickView;
class VKText;

// One file of the Names tab: its old name struck through above the proposed
// clear name, which the person can edit in place, and a tick to use or skip
// the new name.
class NameRow : public RoundedPanel {
    Q_OBJECT
public:
    NameRow(const DariVado& item, const QString& newName, bool keep, QWidget* parent = nullptr);

    // The cleaned name after an edit that changed it, or none when cleaning left nothing.
    std::function<void(const QUuid& id, const std::optional<QString>& name)> onChange;
    std::function<void(const QUuid& id, bool keep)> onKeep;

    const QUuid& id() const { return id_; }
    bool keep() const { return keep_; }
    QString name() const;
    // Puts `text` in the field as if typed and ends the editing.
    void edit(const QString& text);
    void toggled();

    QPlainTextEdit* field() const { return field_; }
    VKText* oldName() const { return old_; }
    VKText* extension() const { return extension_; }
    // Why the typed name was refused, under the field; empty when it was not.
    QString problemText() const;
    TickView* tick() const { return tick_; }
    QPushButton* tickButton() const { return button_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paint();
    void endEditing();
    void fitField();
    void placeExtension();

    QUuid id_;
    QPlainTextEdit* field_;
    VKText* old_;
    VKText* extension_;
    QWidget* line_;
    VKText* problem_;
    QString suffix_; // the file's extension, without the dot
    TickView* tick_;
    QPushButton* button_;
    bool keep_;
    QString shown_; // the name as the field showed it before the person typed
};
