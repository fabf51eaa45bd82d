// A small fixed array indexed from 1, for the model fields the callers address
// as Field(1) .. Field(N).
#pragma once

#include <array>

template <class T, int N> class tyIndexed {
public:
    static constexpr int Count = N;

    // An index outside 1..N reads the empty value; a write to it goes nowhere.
    T& operator()(int index = 1)
    {
        if (index >= 1 && index <= N)
            return mValues[index - 1];
        mSpare = T{};
        return mSpare;
    }
    const T& operator()(int index = 1) const
    {
        static const T kEmpty{};
        return index >= 1 && index <= N ? mValues[index - 1] : kEmpty;
    }

    bool operator==(const tyIndexed& other) const { return mValues == other.mValues; }

private:
    std::array<T, N> mValues{};
    T mSpare{};
};
