// The live folder browser over a folder of 100,000 files and 1,000 folders of
// 100 files each: time until the first rows are on screen (goal: within
// 200 ms), how many folders were listed for it (goal: the shown folder only,
// children load when expanded), and the peak memory. Run bench_folder_browser;
// the figures are its counters.
#include "panels/FolderBrowser.h"
#include "panels/FileNode.h"
#include "panels/FolderModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void touch(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    const int fd = open(bytes.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) {
        (void)!write(fd, "x", 1);
        close(fd);
    }
}

const QTemporaryDir& fixture()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/varnok-bench-browser-XXXXXX"));
    static const bool made = [] {
        const char* extensions[] = {"pdf", "jpg", "png", "docx", "zip", "txt", "mp4", "xlsx"};
        for (int i = 0; i < 100000; ++i)
            touch(dir.path() + QStringLiteral("/file %1.").arg(i) + QLatin1String(extensions[i % 8]));
        for (int i = 0; i < 1000; ++i) {
            const QString folder = dir.path() + QStringLiteral("/Folder %1").arg(i);
            QDir().mkdir(folder);
            for (int j = 0; j < 100; ++j)
                touch(folder + QStringLiteral("/inside %1.txt").arg(j));
        }
        return true;
    }();
    Q_UNUSED(made);
    return dir;
}

double peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

int loadedFolders(FileNode* node)
{
    int count = node->isLoaded() ? 1 : 0;
    if (node->isLoaded())
        for (const auto& child : node->children())
            if (child->isFolder())
                count += loadedFolders(child.get());
    return count;
}

// Nothing is moved here: a journal of its own all the same, never the person's.
Journal benchJournal()
{
    static QTemporaryDir support;
    return Journal(SupportFolder {support.path(), false});
}

void BM_BrowserFirstRows(benchmark::State& state)
{
    const QString folder = fixture().path();
    double firstRowsMs = 0;
    int listed = 0;
    int rows = 0;
    for (auto _ : state) {
        FolderBrowser browser {benchJournal()};
        browser.resize(1000, 700);
        browser.QWidget::show();
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        browser.show(folder);
        // On screen: the tree has laid out and painted its first screenful.
        browser.tree()->viewport()->repaint();
        firstRowsMs = double(clock.nsecsElapsed()) / 1e6;
        listed = loadedFolders(browser.model()->root());
        rows = browser.model()->rowCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["first_rows_ms"] = firstRowsMs;
    state.counters["folders_listed"] = listed;
    state.counters["rows"] = rows;
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_BrowserExpandOneFolder(benchmark::State& state)
{
    const QString folder = fixture().path();
    FolderBrowser browser {benchJournal()};
    browser.resize(1000, 700);
    browser.QWidget::show();
    browser.show(folder);
    QApplication::processEvents();
    for (auto _ : state) {
        const QModelIndex first = browser.model()->index(0, 0);
        browser.tree()->expand(first);
        browser.tree()->viewport()->repaint();
        state.PauseTiming();
        browser.tree()->collapse(first);
        state.ResumeTiming();
    }
    state.counters["folders_listed"] = loadedFolders(browser.model()->root());
}

} // namespace

BENCHMARK(BM_BrowserFirstRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BrowserExpandOneFolder)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
