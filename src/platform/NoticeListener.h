#pragma once

#include <QObject>
#include <QString>

// Hears the notifications the maker's programs post on the session bus
// (DistributedNotifications), from any sender.
class NoticeListener : public QObject {
    Q_OBJECT
public:
    explicit NoticeListener(QObject* parent = nullptr);

Q_SIGNALS:
    void posted(const QString& name, const QString& payloadJson);

private Q_SLOTS:
    void onPosted(const QString& name, const QString& payloadJson);
};
