// Sample rate and channel conversion for the copier and the WMA coder's callers.
#include "platform/jor/cJorFormatConverter.h"

#include "platform/jor/JorInternal.h"

cJorFormatConverter::cJorFormatConverter() = default;
cJorFormatConverter::~cJorFormatConverter() = default;

void cJorFormatConverter::SetInputFormat(int32_t SampleRate, int16_t Channels)
{
    mInRate = SampleRate;
    mInChannels = Channels;
    mResampler.reset();
}

void cJorFormatConverter::SetOutputFormat(int32_t SampleRate, int16_t Channels, int16_t)
{
    mOutRate = SampleRate;
    mOutChannels = Channels;
    mResampler.reset();
}

bool cJorFormatConverter::Prepare(int32_t, int32_t& Result)
{
    QString error;
    auto r = std::make_unique<jor::Resampler>();
    if (!r->setup(mInRate, mInChannels, mOutRate, mOutChannels, error)) {
        Result = -1;
        mResampler.reset();
        return false;
    }
    mResampler = std::move(r);
    Result = 0;
    return true;
}

QByteArray cJorFormatConverter::Convert(const JorSamples& Block)
{
    if (!mResampler && !Prepare(1))
        return {};
    JorSamples out;
    mResampler->convert(Block.data(), int64_t(Block.size()) / mInChannels, out);
    return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size() * sizeof(int16_t)));
}

QByteArray cJorFormatConverter::Flush()
{
    if (!mResampler)
        return {};
    JorSamples out;
    mResampler->flush(out);
    mResampler.reset();
    return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size() * sizeof(int16_t)));
}
