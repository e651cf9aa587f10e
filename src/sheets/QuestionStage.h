#pragma once

#include "core/DariVado.h"

#include <QHash>
#include <QImage>
#include <QWidget>
#include <optional>

class Thumbnails;

// The small scene above a question, drawn in one widget: folder names flying
// into one folder (merge), file cards flying into a folder (join), a folder
// sending out its parts (split), an old name becoming a clear one (names).
// Every frame is worked out from the injectable clock, so a scene stands still
// under a fake clock; with reduced motion each scene shows its resting state
// and nothing replays.
class QuestionStage : public QWidget {
    Q_OBJECT
public:
    enum class Scene { none, merge, join, split, names };

    // One thing drawn in a frame, where and how it stands at that moment.
    struct Piece {
        enum class Kind { folder, label, bubble, card, arrow, connector };
        Kind kind = Kind::bubble;
        QString text;
        QPointF at;       // centre; for a connector its start
        QSizeF size;      // unscaled
        qreal opacity = 1;
        qreal scale = 1;
        bool soft = false; // a bubble on the quiet grey instead of the accent tint
        qreal type = 13;   // a bubble's type size
        QPointF to;       // a connector's drawn end
        int index = -1;   // a card's or bubble's place in its scene
    };

    explicit QuestionStage(QWidget* parent = nullptr);

    // Each play ends the scene before it, its replays and its pending pictures.
    void playMerge(const QStringList& names, const QString& into);
    void playJoin(const std::vector<DariVado>& items, const QString& into);
    void playSplit(const QString& folder, const QStringList& parts);
    void playNames(const QString& from, const QString& to);
    // A part of a split scene turned off (faded and shrunk) or on again.
    void dimPart(const QString& part, bool on);
    // The merge scene's folder takes this name now and in every later cycle.
    void rename(const QString& name);
    // Where join cards get their pictures; without it they stay plain.
    void setThumbnails(Thumbnails* thumbnails);

    Scene scene() const { return scene_; }
    std::optional<QString> currentName() const { return currentName_; }
    bool isPartOn(const QString& part) const { return !dimmed_.contains(part); }
    // Whether the scene replays (merge, join and names while motion is allowed).
    bool isLooping() const { return cycleMs_ > 0; }
    // The frame as it stands now on the clock.
    std::vector<Piece> frame() const;
    // How many of the join scene's cards show their file's picture so far.
    int picturedCards() const;
    // A bubble's unscaled size for a text at a type size: long texts wrap at 300.
    static QSizeF bubbleSize(const QString& text, qreal size);

    QSize sizeHint() const override { return {580, 112}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Card {
        DariVado item;
        QImage picture;
    };

    void reset(Scene scene, qint64 cycleMs);
    void tick(int generation);
    void scheduleFrame();
    void loadPictures();
    qreal sinceStart() const;
    qreal inCycle() const;
    void mergeFrame(std::vector<Piece>& pieces, qreal t) const;
    void joinFrame(std::vector<Piece>& pieces, qreal t) const;
    void splitFrame(std::vector<Piece>& pieces, qreal t) const;
    void namesFrame(std::vector<Piece>& pieces, qreal t) const;
    void addFolder(std::vector<Piece>& pieces, QPointF centre, qreal side, const QString& name, qreal iconScale,
                   qreal iconOpacity, qreal labelScale, qreal labelOpacity) const;
    // A bounce of the folder's icon and label when it was renamed, else 1.
    qreal renameBounce() const;
    void draw(QPainter& painter, const Piece& piece) const;
    // Bubbles can wrap: a bubble piece of a text at a type size.
    static Piece bubble(const QString& text, QPointF at, qreal type);

    Scene scene_ = Scene::none;
    QStringList names_;
    QString folder_;
    std::vector<Card> cards_;
    QString from_;
    QString to_;
    std::optional<QString> currentName_;
    QHash<QString, bool> dimmed_;
    // When each part last turned off or on, for its 0.25 s change.
    QHash<QString, qint64> dimmedAt_;
    qint64 changedMs_ = 0; // the last dimming or renaming: a scene that plays once draws until it settles
    std::optional<qint64> renamedAt_;
    std::optional<QString> renamedTo_; // the folder's name in this scene, once renamed
    Thumbnails* thumbnails_ = nullptr;
    bool still_ = false;
    qint64 cycleMs_ = 0; // 0: plays once
    qint64 startedMs_ = 0;
    int generation_ = 0;
    bool frameDue_ = false;
};
