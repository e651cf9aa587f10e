#pragma once

#include <QByteArray>
#include <QString>

// A file made new for writing: created only where nothing is yet (never
// through a link), readable and writable by its owner alone. Work that fails
// halfway removes what it wrote with remove(); nothing else is ever removed.
class NewFile {
public:
    explicit NewFile(const QString& path);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Why the last step failed, in the system's words.
    QString error() const { return error_; }

    // Writes all `count` bytes; false (with the reason) when the disk refused
    // some of them.
    bool write(const char* bytes, qint64 count);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Closes the file; a failure here can mean written bytes were lost.
    bool close();
    // Closes and removes the file this object created.
    void remove();

private:
    QByteArray name_;
    int fd_ = -1;
    bool created_ = false;
    QString error_;
};
