#pragma once
#include "views/CentreView.h"

#include <QAbstractListModel>
#include <QHash>
#include <memory>

class QListView;

// The plainest centre view: every file of the run in listing order, with its
// planned folder and its tick. It stands in for any view mode whose own view
// is not part of the window.
class FileListView : public QObject, public CentreView {
    Q_OBJECT
public:
    explicit FileListView(QObject* parent = nullptr);
    ~FileListView() override;

    QWidget* widget() override;
    void show(const CentreState& state) override;
    void refresh(const CentreState& state) override;
    void pulse(const QUuid& fileID) override;

    int rowCount() const;
    QString rowText(int row) const;
    bool rowTicked(int row) const;
    // The person's click on a row's tick.
    void toggleRow(int row);

private:
    class Model;
    std::unique_ptr<QListView> list_;
    Model* model_;
};
