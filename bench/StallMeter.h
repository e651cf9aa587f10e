#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <tuple>
#include <vector>

// What the main thread did between two ticks of the stall meter: every event
// handed out at the top of the event loop, with its wall time and the thread's
// own CPU time. A stall whose wall time is much more than its CPU time was the
// machine not giving us a core; one whose CPU time fills it is our own work.
struct StallTrace {
    struct Entry {
        const char* receiver;
        const char* parent;
        int type;
        qint64 wallNs;
        qint64 cpuNs;
    };
    std::vector<Entry> entries;
    bool verbose = qEnvironmentVariableIsSet("VARNOK_BENCH_STALLS");
    // VARNOK_BENCH_STALLS=30 prints the stalls over 30 ms instead.
    qint64 reportOverMs = qEnvironmentVariableIntValue("VARNOK_BENCH_STALLS") > 0 ? qEnvironmentVariableIntValue("VARNOK_BENCH_STALLS") : 50;

    static StallTrace& shared()
    {
        static StallTrace trace;
        return trace;
    }

    static qint64 monotonicNs()
    {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    static qint64 threadCpuNs()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    // How long the calling thread has waited, runnable, for a core: the
    // kernel's run-queue delay (second field of its schedstat); 0 where the
    // kernel keeps no such count.
    static qint64 threadWaitNs()
    {
        std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
        if (!file)
            return 0;
        unsigned long long onCpu = 0;
        unsigned long long waited = 0;
        const int read = std::fscanf(file, "%llu %llu", &onCpu, &waited);
        std::fclose(file);
        return read == 2 ? qint64(waited) : 0;
    }

    // Prints the handlers that took most of one stall, grouped by what they were.
    // The window is in CLOCK_MONOTONIC seconds, the clock `perf record -k CLOCK_MONOTONIC` stamps its samples with.
    void report(qint64 gapMs, qint64 gapCpuNs, qint64 gapWaitNs, qint64 endNs)
    {
        if (!verbose)
            return;
        std::map<std::tuple<const char*, const char*, int>, std::tuple<int, qint64, qint64>> groups;
        qint64 handled = 0;
        for (const Entry& entry : entries) {
            auto& [count, wall, cpu] = groups[{entry.receiver, entry.parent, entry.type}];
            ++count;
            wall += entry.wallNs;
            cpu += entry.cpuNs;
            handled += entry.wallNs;
        }
        std::vector<std::pair<std::tuple<const char*, const char*, int>, std::tuple<int, qint64, qint64>>> sorted(groups.begin(), groups.end());
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return std::get<1>(a.second) > std::get<1>(b.second); });
        std::fprintf(stderr, "stall %lld ms: main-thread CPU %.1f ms, waiting for a core %.1f ms, in handlers %.1f ms, window %.6f-%.6f\n",
            static_cast<long long>(gapMs), double(gapCpuNs) / 1e6, double(gapWaitNs) / 1e6, double(handled) / 1e6, double(endNs - (gapMs + 5) * 1000000) / 1e9, double(endNs) / 1e9);
        for (size_t i = 0; i < sorted.size() && i < 4; ++i) {
            const auto& [key, value] = sorted[i];
            std::fprintf(stderr, "   %5d x %s (in %s) event %d: wall %.1f ms, cpu %.1f ms\n", std::get<0>(value), std::get<0>(key), std::get<1>(key),
                std::get<2>(key), double(std::get<1>(value)) / 1e6, double(std::get<2>(value)) / 1e6);
        }
    }
};

// The bench's application: times every event handed out at the top of the loop.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        StallTrace& trace = StallTrace::shared();
        if (depth_ > 0 || !trace.verbose)
            return QApplication::notify(receiver, event);
        ++depth_;
        const char* name = receiver->metaObject()->className();
        const char* parent = receiver->parent() ? receiver->parent()->metaObject()->className() : "-";
        const int type = int(event->type());
        QElapsedTimer wall;
        wall.start();
        const qint64 cpu = StallTrace::threadCpuNs();
        const bool handled = QApplication::notify(receiver, event);
        trace.entries.push_back({name, parent, type, wall.nsecsElapsed(), StallTrace::threadCpuNs() - cpu});
        --depth_;
        return handled;
    }

private:
    int depth_ = 0;
};

// The longest time the main thread did not answer while it lives: a 5 ms
// timer that should fire on time, and how late its latest tick came. For that
// longest stall it keeps the thread's own CPU time and its time waiting for a
// core: a stall that is mostly waiting is the machine's load, not our work. With
// VARNOK_BENCH_STALLS set, each stall over 50 ms (or over the number it holds) is printed with what ran in it.
struct StallMeter {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 lastCpuNs = StallTrace::threadCpuNs();
    qint64 lastWaitNs = StallTrace::threadWaitNs();
    qint64 longest = 0;
    double longestCpuMs = 0;
    double longestWaitMs = 0;
    StallMeter()
    {
        timer.setInterval(5);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            const qint64 cpu = StallTrace::threadCpuNs();
            const qint64 wait = StallTrace::threadWaitNs();
            const qint64 gap = now - last - 5;
            if (gap > longest) {
                longest = gap;
                longestCpuMs = double(cpu - lastCpuNs) / 1e6;
                longestWaitMs = double(wait - lastWaitNs) / 1e6;
            }
            StallTrace& trace = StallTrace::shared();
            if (gap > trace.reportOverMs)
                trace.report(gap, cpu - lastCpuNs, wait - lastWaitNs, StallTrace::monotonicNs());
            trace.entries.clear();
            last = now;
            lastCpuNs = cpu;
            lastWaitNs = wait;
        });
        StallTrace::shared().entries.clear();
        clock.start();
        timer.start();
    }
};
