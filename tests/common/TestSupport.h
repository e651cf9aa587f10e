#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>

// Helpers shared by the test suites.
namespace TestSupport {

// The private home every test process runs in (XDG folders point inside it).
QString home();
// Writes `bytes` to `path`, creating folders; returns false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
// Every file under `folder` with its bytes, by path relative to it.
std::map<QString, QByteArray> contents(const QString& folder);
// tests/fixtures/<name> in the source tree.
QString fixture(const QString& name);
// A text as the person sees it: without the invisible isolates that keep
// inserted names apart from the sentence around them.
QString seen(const QString& text);
// Turns the event loop until `done` answers true; false when `ms` ran out first.
bool waitFor(const std::function<bool()>& done, int ms = 20000);
// <build>/screenshots/<area>, made if missing (the temporary folder outside a build).
QString screenshotFolder(const QString& area);

// While it lives, no file this process writes grows past `bytes`: a write
// beyond fails as on a full disk (the kernel's file-size limit).
class DiskFullPast {
public:
    explicit DiskFullPast(qint64 bytes);
    ~DiskFullPast();
    DiskFullPast(const DiskFullPast&) = delete;
    DiskFullPast& operator=(const DiskFullPast&) = delete;

private:
    unsigned long long old_ = 0;
    void (*oldSignal_)(int) = nullptr;
};

// A small tmpfs mounted at `folder` while it lives (made if missing); not
// mounted where this machine does not let the test mount.
class SmallDisk {
public:
    explicit SmallDisk(const QString& folder, const char* size = "size=256k");
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Writes a filler file until the disk holds not one byte more.
    void fillUp() const;

private:
    QString folder_;
    bool mounted_ = false;
};

} // namespace TestSupport
