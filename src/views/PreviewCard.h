#pragma once

#include "core/Bucket.h"
#include "core/DariVado.h"

#include <QWidget>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class Thumbnails;
class VKGlassView;
class VKText;

// The map's hover card. Over a file it tells what the plan does with it: its
// picture, the proposed name with the current one struck through, where it
// goes (or that it stays) and a line of facts; over a folder how many files go
// there, why, and the first few of them. The map places it beside the pointer;
// the pointer passes through it.
class PreviewCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 300;

    explicit PreviewCard(QWidget* parent = nullptr);

    // Pictures for the card; none leaves the file type's icon. Must outlive the card.
    void setThumbnails(Thumbnails* thumbnails) { thumbnails_ = thumbnails; }

    // `newName`: the proposed name with extension; `bucket`: the enabled planned
    // folder, none when the file stays.
    void show(const DariVado& item, const std::optional<QString>& newName, const std::optional<Bucket>& bucket);
    // `count`: the files that will move there; `items`: up to six for the strip.
    void show(const Bucket& bucket, int count, const std::vector<DariVado>& items);
    void hide();

    // What the card shows, for whoever inspects it.
    const std::optional<QString>& showing() const { return showing_; }
    QString title() const;
    std::optional<QString> was() const;
    QString destination() const;
    QString details() const;
    QColor titleColor() const;
    QColor destinationColor() const;
    bool pictureShown() const;
    int stripCount() const;
    int pictureRequests() const { return requests_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void reveal();
    void setPicture(const QImage& picture);
    // What stands for a file until its picture comes: the desktop's icon for its type, else its kind's symbol.
    QImage standIn(const DariVado& item) const;

    Thumbnails* thumbnails_ = nullptr;
    VKGlassView* glass_;
    QLabel* picture_;
    VKText* title_;
    VKText* was_;
    VKText* destination_;
    VKText* details_;
    QWidget* strip_;
    QHBoxLayout* stripRow_;
    std::optional<QString> showing_;
    int requests_ = 0;
};
