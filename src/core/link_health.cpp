#include "core/link_health.h"

#include <algorithm>
#include <cmath>

namespace {

qint64 Polls(const LinkCounters &c)
{
    return qint64(c.ok) + qint64(c.errors) + qint64(c.missing);
}

double Percent(qint64 part, qint64 total)
{
    return total > 0 ? 100.0 * double(part) / double(total) : 0.0;
}

// How far the last minute's share may stand from the whole's and still be steady: a percentage
// point, or a fifth of the whole's share when that is larger, so that one error among a few
// polls does not flip the word at every tick.
double SteadyBand(double wholePercent)
{
    return std::max(1.0, 0.2 * wholePercent);
}

} // namespace

void LinkHealth::Reset()
{
    readings_.clear();
    base_ = {};
    restartedByCounters_ = false;
}

void LinkHealth::Add(const LinkCounters &counters, qint64 ms)
{
    restartedByCounters_ = false;
    if (!readings_.empty()) {
        const Reading &last = readings_.back();
        const bool wentBack = counters.ok < last.counters.ok || counters.errors < last.counters.errors
            || counters.missing < last.counters.missing;
        if (wentBack || ms < last.ms) {
            restartedByCounters_ = wentBack;
            readings_.clear();
        }
    }
    readings_.push_back({counters, ms});
    if (readings_.size() == 1)
        base_ = readings_.front();
    // Only the base and what the window can still start at are needed.
    while (readings_.size() > 2 && readings_[2].ms <= ms - RecentWindowMs)
        readings_.erase(readings_.begin() + 1);
    if (readings_.size() > size_t(MaxReadings))
        readings_.erase(readings_.begin() + 1);
}

qint64 LinkHealth::TotalPolls() const
{
    return readings_.empty() ? 0 : Polls(readings_.back().counters) - Polls(base_.counters);
}

const LinkHealth::Reading *LinkHealth::WindowStart() const
{
    if (readings_.size() < 3)
        return nullptr;
    const qint64 edge = readings_.back().ms - RecentWindowMs;
    const Reading *start = nullptr;
    for (size_t i = 1; i + 1 < readings_.size() && readings_[i].ms <= edge; ++i)
        start = &readings_[i];
    return start;
}

LinkShare LinkHealth::ShareOf(uint32_t LinkCounters::*field) const
{
    LinkShare share;
    if (readings_.empty())
        return share;
    const Reading &last = readings_.back();
    share.part = qint64(last.counters.*field) - qint64(base_.counters.*field);
    share.total = Polls(last.counters) - Polls(base_.counters);
    share.percent = Percent(share.part, share.total);
    const Reading *start = WindowStart();
    if (!start || share.total == 0)
        return share;
    share.recentPart = qint64(last.counters.*field) - qint64(start->counters.*field);
    share.recentTotal = Polls(last.counters) - Polls(start->counters);
    // No polls in the last minute say nothing about where the line is going.
    if (share.recentTotal == 0)
        return share;
    share.recentPercent = Percent(share.recentPart, share.recentTotal);
    const double band = SteadyBand(share.percent);
    if (share.recentPercent > share.percent + band)
        share.trend = LinkTrend::Rising;
    else if (share.recentPercent < share.percent - band)
        share.trend = LinkTrend::Falling;
    else
        share.trend = LinkTrend::Steady;
    return share;
}
