// The engine's worker threads: a fixed pool, made once, that shares out the bands of a frame.
// A frame hands it a count of bands and one function; every thread, the caller's included,
// takes the next band not yet taken until none is left, and the call returns when all are
// drawn (a plain barrier on the bands). Taking bands one at a time rather than a fixed share
// each, and waiting for the bands rather than for the workers, keeps a frame from waiting for
// a worker that a busy machine has put off: the others draw its bands, and a worker that wakes
// late finds its frame over and claims nothing of the next one. Nothing is made or allocated
// per frame; between frames the workers sleep.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace vt::plasma_rows {

class RowThreads {
public:
    // `threads` in all, the caller's included: threads - 1 workers.
    explicit RowThreads(int32_t threads);
    ~RowThreads();
    RowThreads(const RowThreads&) = delete;
    RowThreads& operator=(const RowThreads&) = delete;

    int32_t Threads() const { return static_cast<int32_t>(m_workers.size()) + 1; }

    // Calls band(context, i) once for each i in 0 .. count-1, spread over the threads; returns
    // when every call has returned, with all their writes seen by the caller.
    void Run(int32_t count, void (*band)(void* context, int32_t index), void* context);

private:
    struct Job {
        uint32_t frame;
        int32_t count;
        void (*band)(void*, int32_t);
        void* context;
    };
    void Work();
    void TakeBands(const Job& job);

    std::mutex m_lock;
    std::condition_variable m_wake;  // a new frame, or the end
    std::condition_variable m_done;  // the frame's last band is drawn
    bool m_bStop = false;
    Job m_job{0, 0, nullptr, nullptr};  // the current frame's, set under the lock

    // The frame number (high half) and the next band to take (low half) in one word, so that
    // a band is only ever claimed for the frame it belongs to.
    std::atomic<uint64_t> m_nNext{0};
    std::atomic<int32_t> m_nDrawn{0};  // bands of the current frame drawn so far

    std::vector<std::thread> m_workers;
};

}  // namespace vt::plasma_rows
