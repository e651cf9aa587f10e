#pragma once

#include <QAbstractButton>
#include <QString>

class VKText;

// A wide button with a dashed outline, a round symbol badge, a title and a
// one-line explanation: "Add a folder" under the home screen's rows, and the
// other home actions in the same dress.
class AddFolderCard : public QAbstractButton {
    Q_OBJECT
public:
    static QString defaultTitle();
    static QString defaultDetail();

    explicit AddFolderCard(const QString& title = defaultTitle(), const QString& detail = defaultDetail(),
        const QString& symbol = QStringLiteral("plus"), QWidget* parent = nullptr);

    QString title() const { return title_; }
    QString detail() const;
    QString symbol() const { return symbol_; }
    bool isHovered() const { return hovered_; }
    // The dashed outline for the current size.
    QRectF outlineRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void nextCheckState() override {}

private:
    QString title_;
    QString symbol_;
    VKText* detail_ = nullptr;
    QWidget* badge_ = nullptr;
    bool hovered_ = false;
};
