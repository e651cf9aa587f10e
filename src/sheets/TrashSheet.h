#pragma once

#include "moves/TrashReader.h"

#include <QDialog>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <functional>
#include <optional>
#include <vector>

class GlassButton;
class QMessageBox;
class QThreadPool;
class QVBoxLayout;
class VKButton;
class VKOrbLoader;
class VKText;

// What is in the Trash, in three groups (big, in the Trash a while, everything
// else), with the first two ticked; the ticked entries are emptied with a
// seven-day safety copy or for good. Each emptying is reported through
// `onEmptied` with a signed byte count: negative when a safety copy is kept.
class TrashSheet : public QDialog {
    Q_OBJECT
public:
    using Emptied = std::function<void(qint64 bytes)>;
    static constexpr int page = 24;

    // Reading and emptying run on `pool` (the program's housekeeping pool); a
    // safe emptying is recorded in `journal` and held in its support folder.
    TrashSheet(Emptied onEmptied, QThreadPool& pool, Journal journal, QString trash = TrashReader::folder(), QWidget* parent = nullptr);
    // `trash`: the Trash's files folder, the user's unless a demonstration has its own.
    static TrashSheet* open(QWidget* parent, Emptied onEmptied, QThreadPool& pool, const Journal& journal,
        const QString& trash = TrashReader::folder());

    const std::vector<TrashReader::Item>& items() const { return items_; }
    const QSet<QString>& chosen() const { return chosen_; }
    bool isReading() const { return reading_; }
    QString summary() const;
    VKButton* emptyButton() const { return empty_; }
    QWidget* list() const { return listWidget_; }
    QMessageBox* alert() const { return alert_; }

    // Reads the Trash again, off the main thread.
    void load();
    void setTicked(const QString& path, bool on);
    void showMore(const QString& group);

public Q_SLOTS:
    void emptyPressed();
    // The alert's answer: with a safety copy, or for good.
    void empty(bool forGood);

private:
    void display(const std::optional<std::vector<TrashReader::Item>>& found);
    void refreshButton();
    std::vector<TrashReader::Item> picked() const;
    QWidget* row(const TrashReader::Item& item);
    void emptied(bool forGood, qint64 bytes, int moved, int asked);

    Emptied onEmptied_;
    QThreadPool& pool_;
    const Journal journal_;
    QString trash_;
    std::vector<TrashReader::Item> items_;
    QSet<QString> chosen_;
    QHash<QString, int> shown_;
    VKText* summary_ = nullptr;
    VKOrbLoader* looking_ = nullptr;
    QWidget* listWidget_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    VKButton* empty_ = nullptr;
    QPointer<QMessageBox> alert_;
    bool reading_ = false;
    int generation_ = 0;
};
