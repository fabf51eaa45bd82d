// Helpers of the capture tests: object references, an event recorder, the
// message pump and the audio bed's devices.
#pragma once

#include "capture/Tarnwick.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace capturetest {

using namespace tarnwick;

// Owns one reference.
template <typename T> class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) : mP(p) {}
    ~Ref() { reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : mP(other.mP) { other.mP = nullptr; }
    T* operator->() const { return mP; }
    T* get() const { return mP; }
    void** out() { return reinterpret_cast<void**>(&mP); }
    void reset()
    {
        if (mP)
            mP->Release();
        mP = nullptr;
    }

private:
    T* mP = nullptr;
};

inline Ref<IAudioRecord2> create()
{
    Ref<IAudioRecord2> o;
    EXPECT_EQ(CreateAudioRecord2(IID_IAudioRecord2, o.out()), TWK_S_OK);
    return o;
}

struct Events : AudioRecord2EventsSink {
    struct Tick {
        int32_t samples, left, right;
        std::chrono::steady_clock::time_point at;
    };
    std::vector<int32_t> blocks;
    std::vector<Tick> ticks;
    std::vector<int32_t> gains;
    std::function<void(int32_t)> onBlock;
    void EndArrayRecord(int32_t nBlock) override
    {
        blocks.push_back(nBlock);
        if (onBlock)
            onBlock(nBlock);
    }
    void Timer(int32_t s, int32_t l, int32_t r) override
    {
        ticks.push_back({s, l, r, std::chrono::steady_clock::now()});
    }
    void GainChange(int32_t v) override { gains.push_back(v); }
};

// Connects a new Events sink; the object keeps it alive until it goes.
inline Events* advise(IAudioRecord2* o)
{
    auto* events = new Events;
    Ref<IConnectionPointContainer> container;
    EXPECT_EQ(o->QueryInterface(IID_IConnectionPointContainer, container.out()), TWK_S_OK);
    Ref<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(DIID__IAudioRecord2Events,
                                             reinterpret_cast<IConnectionPoint**>(point.out())),
              TWK_S_OK);
    uint32_t cookie = 0;
    EXPECT_EQ(point->Advise(events, &cookie), TWK_S_OK);
    events->Release(); // the connection point holds it now
    return events;
}

// Runs the thread's ticks until done() holds; the limit only guards against a hang.
inline bool pumpUntil(const std::function<bool()>& done, int limitMs = 15000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        TwkDispatchMessages(20);
    }
    return true;
}

// Set by scripts/test when it started the audio bed.
inline bool bedExpected()
{
    const char* bed = std::getenv("KZ_AUDIO_BED");
    return bed && *bed;
}

#define REQUIRE_AUDIO_BED()                                                                                  \
    do {                                                                                                     \
        if (!::capturetest::bedExpected())                                                                   \
            GTEST_SKIP() << "needs the PulseAudio test bed: run it through scripts/test";                    \
    } while (0)

// The number of the capture device whose name is given; fails the test when it
// is not there (the bed is then broken).
inline int16_t deviceNamed(IAudioRecord2* o, const std::string& name)
{
    int16_t count = 0;
    o->get_devInputCount(&count);
    for (int16_t i = 1; i <= count; ++i) {
        o->put_devInput(i);
        std::string n;
        o->get_devInputName(&n);
        if (n == name)
            return i;
    }
    ADD_FAILURE() << "the audio bed has no capture device \"" << name << "\"";
    return -1;
}

} // namespace capturetest
