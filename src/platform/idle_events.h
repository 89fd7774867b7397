// What an idle source heard and has not told yet, for the sources' Dispatch: the events in the
// order they came, then the session's end, which is told from then on, for good.
#pragma once

#include <deque>

#include "platform/idle_source.h"

namespace vt {

class IdleEvents {
public:
    using Event = IdleSource::Event;
    void Push(Event event) { m_events.push_back(event); }
    // The session went (the connection failed): nothing more will come.
    void Lose() { m_bGone = true; }
    bool Gone() const { return m_bGone; }
    bool Empty() const { return m_events.empty(); }
    // A new count: what was heard of the old one is no longer news.
    void Clear() { m_events.clear(); }
    // The next event to tell: the oldest one heard, else Gone once the session went, else None.
    Event Next() {
        if (m_events.empty()) return m_bGone ? Event::Gone : Event::None;
        const Event event = m_events.front();
        m_events.pop_front();
        return event;
    }

private:
    std::deque<Event> m_events;
    bool m_bGone = false;
};

}  // namespace vt
