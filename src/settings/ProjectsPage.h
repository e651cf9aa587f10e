#pragma once

#include <QWidget>

class QVBoxLayout;
class VKButton;
class VKField;

namespace KnownProjects {
class Store;
}

// The clients and projects the planner sends files to: add a name with its
// other names or codes, remove one. The list also grows by itself elsewhere;
// it is read again after every change here.
class ProjectsPage : public QWidget {
    Q_OBJECT
public:
    explicit ProjectsPage(KnownProjects::Store& projects, QWidget* parent = nullptr);

    void refreshProjects();
    void addProject();
    // Forgets every project called `name` (compared as the planner compares names).
    void removeProject(const QString& name);

    VKField* nameField() const { return name_; }
    VKField* codesField() const { return codes_; }
    VKButton* addButton() const { return add_; }
    QVBoxLayout* list() const { return list_; }

private:
    QWidget* row(const QString& name, const QStringList& aliases, int position);

    KnownProjects::Store& projects_;
    VKField* name_;
    VKField* codes_;
    VKButton* add_;
    QVBoxLayout* list_;
};
