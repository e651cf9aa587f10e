#pragma once

#include "core/DariVado.h"

#include <QHash>
#include <QPixmap>
#include <QWidget>
#include <optional>

// The small scene above a question, drawn in one widget: folder names flying
// into one folder (merge), files flying into a folder (join), a folder sending
// out its parts (split), an old name becoming a clear one (names). Scenes
// replay on the injectable clock; with reduced motion each shows its last frame.
class QuestionStage : public QWidget {
    Q_OBJECT
public:
    enum class Scene { none, merge, join, split, names };

    explicit QuestionStage(QWidget* parent = nullptr);

    void playMerge(const QStringList& names, const QString& into);
    void playJoin(const std::vector<DariVado>& items, const QString& into);
    void playSplit(const QString& folder, const QStringList& parts);
    void playNames(const QString& from, const QString& to);
    // A part of a split scene turned off (faded and shrunk) or on again.
    void dimPart(const QString& part, bool on);
    // The merge or join scene's folder takes this name.
    void rename(const QString& name);

    Scene scene() const { return scene_; }
    std::optional<QString> currentName() const { return currentName_; }
    bool isPartOn(const QString& part) const { return !dimmed_.contains(part); }
    // How far the current cycle has played, 0 to 1 (1 when motion is reduced).
    qreal progress() const { return progress_; }

    QSize sizeHint() const override { return {580, 112}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void reset(Scene scene, qint64 cycleMs);
    void tick(int generation);
    void drawFolder(QPainter& painter, QPointF centre, qreal side, const QString& name) const;
    QRectF drawBubble(QPainter& painter, QPointF centre, const QString& text, qreal size, bool soft, qreal opacity,
                      qreal scale = 1.0) const;

    Scene scene_ = Scene::none;
    QStringList names_;
    QString folder_;
    std::vector<DariVado> items_;
    QString from_;
    QString to_;
    std::optional<QString> currentName_;
    QHash<QString, bool> dimmed_;
    qint64 cycleMs_ = 0;
    qint64 startedMs_ = 0;
    qreal progress_ = 1;
    int generation_ = 0;
};
