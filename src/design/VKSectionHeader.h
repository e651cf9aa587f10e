#pragma once

#include <QWidget>

class VKText;

// A small capitalised section title with an optional view at the far end.
class VKSectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit VKSectionHeader(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);
    VKText* titleLabel() const { return title_; }
    QWidget* trailing() const { return trailing_; }

private:
    VKText* title_;
    QWidget* trailing_;
};
