#pragma once

#include "VelmError.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// Workers do the pieces of a job a window ahead of the one the caller's thread takes, which takes them in
// order. A piece's result, once given back, serves a later piece with what it holds (its room).
template <typename TResult>
class TOrderedWorkers
{
public:
    // Does piece k into result; may raise VelmError, which stops the job.
    using TWork = std::function<void(size_t k, TResult& result)>;

    // At most window pieces are done and not yet taken.
    TOrderedWorkers(size_t pieces, int workers, size_t window, TWork work)
        : m_work(std::move(work)), m_pieces(pieces), m_done(pieces), m_window(window)
    {
        for (int i = 0; i < workers; ++i)
            m_threads.emplace_back([this] { run(); });
    }

    ~TOrderedWorkers()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_room.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    TOrderedWorkers(const TOrderedWorkers&) = delete;
    TOrderedWorkers& operator=(const TOrderedWorkers&) = delete;

    // Waits for piece k, calling tick every so often while it waits; raises the first failure. After a
    // failure the workers stop, so piece k may never come.
    TResult take(size_t k, const std::function<void()>& tick = {},
                 std::chrono::milliseconds every = std::chrono::milliseconds(50))
    {
        std::unique_lock lock(m_mutex);
        const auto arrived = [&] { return m_done[k].has_value() || !m_error.isEmpty(); };
        if (!tick) {
            m_ready.wait(lock, arrived);
        } else {
            while (!arrived()) {
                m_ready.wait_for(lock, every);
                lock.unlock();
                tick();
                lock.lock();
            }
        }
        if (!m_error.isEmpty())
            throw VelmError(m_error);
        TResult result = std::move(*m_done[k]);
        m_done[k].reset();
        m_taken = k + 1;
        lock.unlock();
        m_room.notify_all();
        return result;
    }

    void giveBack(TResult&& result)
    {
        const std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(result));
    }

private:
    void run()
    {
        for (;;) {
            size_t k = 0;
            std::optional<TResult> result;
            {
                std::unique_lock lock(m_mutex);
                m_room.wait(lock, [&] { return m_stop || m_next >= m_pieces || m_next < m_taken + m_window; });
                if (m_stop || m_next >= m_pieces)
                    return;
                k = m_next++;
                if (!m_free.empty()) {
                    result = std::move(m_free.back());
                    m_free.pop_back();
                } else {
                    result.emplace();
                }
            }
            QString error;
            try {
                m_work(k, *result);
            } catch (const VelmError& e) {
                error = e.message();
                result.reset();
            }
            {
                const std::lock_guard lock(m_mutex);
                if (result) {
                    m_done[k] = std::move(result);
                } else if (m_error.isEmpty()) {
                    m_error = error;
                    m_stop = true;
                }
            }
            m_ready.notify_all();
        }
    }

    const TWork m_work;
    const size_t m_pieces;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::vector<std::optional<TResult>> m_done;
    std::vector<TResult> m_free;
    const size_t m_window;
    size_t m_next = 0;
    size_t m_taken = 0;
    bool m_stop = false;
    QString m_error; // the first failure
    std::vector<std::thread> m_threads;
};
