#pragma once

#include "core/DariVado.h"
#include "reading/People.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QThreadPool;
class QVBoxLayout;
class VKText;

// Names the people whose faces were found in the folder's photos, shows the
// photos of one person, learns which photos are not of someone, and asks the
// owner for a person's folder. Names live in the people store.
class PeopleSheet : public QDialog {
    Q_OBJECT
public:
    using Folder = std::function<void(const QString& name, const std::vector<QUuid>& ids)>;

    // `pool` (may be none) cuts the face pictures.
    // Names are kept in `people`, which must outlive the sheet.
    PeopleSheet(std::vector<DariVado> items, People::Store& people, Folder onFolder, std::function<void()> onDone,
                QThreadPool* pool = nullptr, QWidget* parent = nullptr);
    static PeopleSheet* open(QWidget* parent, std::vector<DariVado> items, People::Store& people, Folder onFolder,
                             std::function<void()> onDone, QThreadPool* pool = nullptr);

    QString subtitle() const;
    std::optional<QString> showing() const { return showing_; }
    QWidget* list() const { return listWidget_; }
    // The name fields of the unnamed groups shown, by group key.
    const QHash<QString, QComboBox*>& fields() const { return fields_; }

    void namePressed(const QString& group);
    void showPressed(const QString& name);
    void backPressed();
    void folderPressed(const QString& name);
    void notThemPressed(const QString& item);
    void finish();

protected:
    void reject() override { finish(); }

private:
    void refresh();
    void showPhotos(const QString& name);
    QWidget* card(const std::vector<QWidget*>& views);
    QWidget* faces(const People::Group& group, int count);
    std::vector<QUuid> photosOf(const QString& name) const;

    std::vector<DariVado> items_;
    People::Store& people_;
    Folder onFolder_;
    std::function<void()> onDone_;
    QThreadPool* pool_;
    VKText* subtitle_ = nullptr;
    QWidget* listWidget_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    std::optional<QString> showing_;
    QHash<QString, People::Group> groupsShown_;
    QHash<QString, QComboBox*> fields_;
    bool done_ = false;
};
