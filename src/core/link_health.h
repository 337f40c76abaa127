#pragma once
// How the converter's M-Bus line fares, from its three counters (answers received correctly,
// received with errors, not received): the share of polls that ended with errors and without an
// answer since counting started, and whether each share is rising, falling or steady (the last
// minute against the whole). Pure: readings are given with their time.

#include <QtGlobal>
#include <cstdint>
#include <deque>

struct LinkCounters {
    uint32_t ok = 0;
    uint32_t errors = 0;
    uint32_t missing = 0;
};

enum class LinkTrend { Unknown, Rising, Falling, Steady };

struct LinkShare {
    qint64 part = 0;            // polls of this kind since counting started
    qint64 total = 0;           // all polls since counting started
    double percent = 0;         // of total; 0 when total is 0
    LinkTrend trend = LinkTrend::Unknown;
    qint64 recentPart = 0;      // the same over the last window (when the trend is known)
    qint64 recentTotal = 0;
    double recentPercent = 0;
};

class LinkHealth {
public:
    // The trend compares this much of the latest readings with the whole.
    static constexpr qint64 RecentWindowMs = 60'000;
    // Readings kept for the trend; older ones give way (a window holds about 30 at one a tick).
    static constexpr int MaxReadings = 512;

    // Counting starts anew with the next reading.
    void Reset();
    // A reading of the counters at `ms` (a monotonic clock). A counter that went back (the
    // converter restarted, or it wrapped) starts the count anew from this reading; so does time
    // going back.
    void Add(const LinkCounters &counters, qint64 ms);

    bool HasReadings() const { return !readings_.empty(); }
    qint64 StartMs() const { return readings_.empty() ? 0 : base_.ms; }
    // Whether counting started anew at the last reading because a counter went back.
    bool RestartedByCounters() const { return restartedByCounters_; }
    qint64 TotalPolls() const;
    LinkShare Errors() const { return ShareOf(&LinkCounters::errors); }
    LinkShare Missing() const { return ShareOf(&LinkCounters::missing); }

private:
    struct Reading {
        LinkCounters counters;
        qint64 ms = 0;
    };
    LinkShare ShareOf(uint32_t LinkCounters::*field) const;
    // The newest reading at least RecentWindowMs older than the last one, after the first.
    const Reading *WindowStart() const;

    Reading base_;
    std::deque<Reading> readings_;   // base_ first
    bool restartedByCounters_ = false;
};
