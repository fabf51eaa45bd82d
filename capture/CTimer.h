// The capture object's timer thread and the per-thread queue that carries its
// ticks to the thread that owns the object.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace tarnwick {

class IAudioRecord2;

// One tick request per timer. callee is touched only on the owning thread.
struct TickRequest {
    std::mutex mutex;
    std::condition_variable cv;
    bool pending = false;
    bool cancelled = false;
    IAudioRecord2* callee = nullptr;
};

// The message queue of one thread: ticks posted by timer threads wait here
// until the thread dispatches them.
class Apartment {
public:
    static std::shared_ptr<Apartment> current();
    ~Apartment();

    int descriptor() const { return mFd; }
    void post(const std::shared_ptr<TickRequest>& request);
    int dispatch(int timeoutMs);

private:
    Apartment();
    std::mutex mMutex;
    std::deque<std::shared_ptr<TickRequest>> mQueue;
    int mFd = -1;
};

class CTimer {
public:
    CTimer() = default;
    ~CTimer();
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;

    // Ticks go to owner through the queue of the thread that owns it, whichever
    // thread starts the timer. A running thread only takes the new interval.
    void Start(IAudioRecord2* owner, const std::shared_ptr<Apartment>& apartment, uint32_t intervalMs);
    void Stop();
    void StopAndWait();
    bool isRunning() const { return mRunning; }

private:
    static void TimerThreadProc(std::shared_ptr<TickRequest> request, std::shared_ptr<Apartment> apartment,
                                std::shared_ptr<std::atomic<uint32_t>> interval,
                                std::shared_ptr<std::atomic<bool>> running);

    // The thread shares only these with the object, never the object itself.
    std::shared_ptr<std::atomic<uint32_t>> mInterval = std::make_shared<std::atomic<uint32_t>>(50);
    std::shared_ptr<std::atomic<bool>> mRunningFlag = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<TickRequest> mRequest;
    std::thread mThread;
    bool mRunning = false;
};

} // namespace tarnwick
