#pragma once

#include <QWidget>
#include <optional>

class QVBoxLayout;
class VKCard;
class VKSettingRow;

// A titled card of setting rows, a hairline between neighbouring rows.
class VKSettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit VKSettingsSection(const QString& title, const std::optional<QString>& help = std::nullopt,
        const QList<VKSettingRow*>& rows = {}, QWidget* parent = nullptr);
    void add(VKSettingRow* row);
    // The rows, dividers not counted.
    int rowCount() const;
    VKCard* card() const { return card_; }

private:
    VKCard* card_;
    QVBoxLayout* rows_;
};
