#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class VKText;

// One setting: a title with an optional detail line, and its control at the
// trailing end.
class VKSettingRow : public QWidget {
    Q_OBJECT
public:
    VKSettingRow(const QString& title, const std::optional<QString>& detail = std::nullopt, QWidget* control = nullptr,
        QWidget* parent = nullptr);

    VKText* titleLabel() const { return titleLabel_; }
    VKText* detailLabel() const { return detailLabel_; }
    QWidget* control() const { return control_; }

    // A small on/off switch for a row; `changed` hears every flip.
    static QCheckBox* toggle(bool on, const QString& label, std::function<void(bool)> changed);

private:
    VKText* titleLabel_;
    VKText* detailLabel_ = nullptr;
    QWidget* control_;
};
