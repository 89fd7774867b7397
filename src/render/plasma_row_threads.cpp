/*
 * Run publishes a job under the lock, wakes the workers and draws bands itself through TakeBands,
 * the loop each worker also enters from Work. Bands are claimed atomically without the lock, and
 * whichever thread finishes the last one wakes Run. Calls to Run must not overlap, since they
 * share one job and its counters.
 */
#include "render/plasma_row_threads.h"

#include "base/worker_threads.h"

namespace vt::plasma_rows {

RowThreads::RowThreads(int32_t threads) {
    const int32_t workers = threads > 1 ? threads - 1 : 0;
    m_workers.reserve(static_cast<size_t>(workers));
    // Quiet threads: the run loop's quit signals must reach the thread that waits in it.
    for (int32_t i = 0; i < workers; ++i) m_workers.push_back(StartQuietThread([this] { Work(); }));
}

RowThreads::~RowThreads() {
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_bStop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers) t.join();
}

void RowThreads::Run(int32_t count, void (*band)(void*, int32_t), void* context) {
    if (count <= 0) return;
    Job job;
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_job = {m_job.frame + 1, count, band, context};
        job = m_job;
        m_nDrawn.store(0, std::memory_order_relaxed);
        m_nNext.store(uint64_t{job.frame} << 32, std::memory_order_relaxed);
    }
    m_wake.notify_all();
    TakeBands(job);
    std::unique_lock<std::mutex> hold(m_lock);
    m_done.wait(hold, [&] { return m_nDrawn.load(std::memory_order_acquire) == count; });
}

void RowThreads::TakeBands(const Job& job) {
    const uint64_t frame = uint64_t{job.frame} << 32;
    uint64_t next = m_nNext.load(std::memory_order_relaxed);
    for (;;) {
        const auto index = static_cast<int32_t>(next & 0xFFFFFFFFu);
        // With 8 bands in frame 5 the word ends at 5 << 32 | 8, and index 8 ends the loop.
        if ((next & ~uint64_t{0xFFFFFFFFu}) != frame || index >= job.count) return;
        // A failed exchange reloads next, so frame and index are checked again.
        if (!m_nNext.compare_exchange_weak(next, next + 1, std::memory_order_relaxed)) continue;
        job.band(job.context, index);
        // Release: the band's pixels are seen by whoever sees the count.
        if (m_nDrawn.fetch_add(1, std::memory_order_acq_rel) + 1 == job.count) {
            // Without the lock this signal could fall between Run's check of the count and its
            // sleep, and be lost.
            const std::lock_guard<std::mutex> hold(m_lock);
            m_done.notify_one();
        }
        next = m_nNext.load(std::memory_order_relaxed);
    }
}

void RowThreads::Work() {
    uint32_t seen = 0;
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_wake.wait(hold, [&] { return m_bStop || m_job.frame != seen; });
        if (m_bStop) return;
        // Copied because a later Run may overwrite m_job while this worker is still in TakeBands.
        const Job job = m_job;
        seen = job.frame;
        hold.unlock();
        TakeBands(job);
        hold.lock();
    }
}

}  // namespace vt::plasma_rows
