// Ticks: the timer thread waits out its interval, posts a tick to the owning
// thread's queue and waits until that thread has run it, so ticks never pile up
// and the tick itself always runs on the object's own thread.
#include "capture/CTimer.h"

#include "capture/Tarnwick.h"
#include "capture/ThreadSlot.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace tarnwick {

namespace {
uint32_t tickCount()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
} // namespace

namespace {
ThreadSlot<std::shared_ptr<Apartment>> gApartments;
}

std::shared_ptr<Apartment> Apartment::current()
{
    std::shared_ptr<Apartment>* slot = gApartments.get();
    if (!slot)
        return std::shared_ptr<Apartment>(new Apartment); // a queue nobody else can post to
    if (!*slot)
        slot->reset(new Apartment);
    return *slot;
}

Apartment::Apartment() : mFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Apartment::~Apartment()
{
    std::deque<std::shared_ptr<TickRequest>> left;
    {
        std::lock_guard lock(mMutex);
        left.swap(mQueue);
    }
    for (auto& r : left) {
        std::lock_guard lock(r->mutex);
        r->pending = false;
        r->cancelled = true;
        r->cv.notify_all();
    }
    if (mFd >= 0)
        ::close(mFd);
}

void Apartment::post(const std::shared_ptr<TickRequest>& request)
{
    {
        std::lock_guard lock(mMutex);
        mQueue.push_back(request);
    }
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(mFd, &one, sizeof one);
}

int Apartment::dispatch(int timeoutMs)
{
    if (timeoutMs != 0) {
        bool empty;
        {
            std::lock_guard lock(mMutex);
            empty = mQueue.empty();
        }
        if (empty) {
            pollfd fd{mFd, POLLIN, 0};
            ::poll(&fd, 1, timeoutMs < 0 ? -1 : timeoutMs);
        }
    }
    uint64_t drained;
    while (::read(mFd, &drained, sizeof drained) > 0) {
    }
    std::deque<std::shared_ptr<TickRequest>> batch;
    {
        std::lock_guard lock(mMutex);
        batch.swap(mQueue);
    }
    int ran = 0;
    for (auto& request : batch) {
        IAudioRecord2* callee = request->callee;
        if (callee) {
            // The reference keeps the object alive if a sink releases it in an event.
            callee->AddRef();
            try {
                callee->_OnTimer();
            } catch (...) {
                // A tick that failed is a tick lost; the next one comes as usual.
            }
            ++ran;
        }
        {
            std::lock_guard lock(request->mutex);
            request->pending = false;
            request->cv.notify_all();
        }
        if (callee)
            callee->Release();
    }
    return ran;
}

CTimer::~CTimer()
{
    StopAndWait();
}

void CTimer::Start(IAudioRecord2* owner, const std::shared_ptr<Apartment>& apartment, uint32_t intervalMs)
{
    *mInterval = intervalMs;
    // A thread whose queue was torn down has ended and is started anew.
    if (mRunning && mRequest) {
        std::lock_guard lock(mRequest->mutex);
        if (!mRequest->cancelled)
            return;
    }
    StopAndWait();
    mRunning = true;
    *mRunningFlag = true;
    mRequest = std::make_shared<TickRequest>();
    mRequest->callee = owner;
    if (mThread.joinable())
        mThread.join();
    try {
        mThread = std::thread(TimerThreadProc, mRequest, apartment, mInterval, mRunningFlag);
    } catch (...) {
        // No thread, no ticks; the running flag stays set as documented.
    }
}

void CTimer::Stop()
{
    if (!mRunning)
        return;
    *mRunningFlag = false;
    if (mRequest) {
        std::lock_guard lock(mRequest->mutex);
        mRequest->cv.notify_all();
    }
}

void CTimer::StopAndWait()
{
    Stop();
    if (mRequest)
        mRequest->callee = nullptr; // a tick still queued finds nobody
    if (mThread.joinable())
        mThread.join();
    mRunning = false;
}

void CTimer::TimerThreadProc(std::shared_ptr<TickRequest> request, std::shared_ptr<Apartment> apartment,
                             std::shared_ptr<std::atomic<uint32_t>> interval,
                             std::shared_ptr<std::atomic<bool>> running)
{
    auto sleepFor = [&](uint32_t ms) {
        std::unique_lock lock(request->mutex);
        request->cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !*running; });
    };
    const uint32_t start = tickCount();
    while (*running) {
        for (;;) {
            const uint32_t now = tickCount();
            if (now - start >= *interval)
                break;
            sleepFor(1);
            if (!*running)
                break;
        }
        sleepFor(*interval);
        if (!*running)
            break;
        {
            std::lock_guard lock(request->mutex);
            request->pending = true;
        }
        apartment->post(request);
        {
            std::unique_lock lock(request->mutex);
            request->cv.wait(lock, [&] { return !request->pending || !*running || request->cancelled; });
            if (request->cancelled)
                break;
        }
        if (!*running)
            break;
    }
}

} // namespace tarnwick
