// The capture object: life cycle, recording engine, tick, filters, meter, gate,
// automatic gain and the mixer operations behind the dev and src members.
#include "capture/CAudioRecord2.h"

#include "capture/CaptureMath.h"
#include "capture/GainWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace tarnwick {

using namespace mixer;

namespace {

// Raised by the constructor and lowered by the destructor; atomic, so objects living on different
// threads keep the count right.
std::atomic<int> gObjects{0};

// Plain pointers to the fixed texts: a thread_local with a destructor would
// keep the library from unloading.
thread_local const char* tErrorText = nullptr;

// Compared with zero and not with TWK_TRUE, so a client's own non-zero value counts as True too.
bool isTrue(VARIANT_BOOL v)
{
    return v != 0;
}

VARIANT_BOOL toBool(bool b)
{
    return b ? TWK_TRUE : TWK_FALSE;
}

// A getter's out-value; every getter refuses a missing pointer alike.
template <typename T, typename V> HRESULT giveOut(T* out, const V& value)
{
    if (!out)
        return TWK_E_POINTER;
    *out = value;
    return TWK_S_OK;
}

// Any non-zero Boolean is True, so it reads back as True.
VARIANT_BOOL normalised(VARIANT_BOOL v)
{
    return v != 0 ? TWK_TRUE : TWK_FALSE;
}

// The full list of rates SetFormatArray takes; 96000, for one, is refused as an unsupported
// format.
bool acceptedRate(int32_t rate)
{
    switch (rate) {
    case 6000:
    case 8000:
    case 11025:
    case 12000:
    case 16000:
    case 22050:
    case 24000:
    case 32000:
    case 44100:
    case 48000:
        return true;
    default:
        return false;
    }
}

// Ties an internal error number to its HRESULT and text. The table is searched both ways:
// ReportError goes by code, errorText by hresult. The HRESULT is held unsigned because its top bit
// is set, and is cast where it is used.
struct ErrorRow {
    int32_t code;
    uint32_t hresult;
    const char* text;
};

constexpr ErrorRow kErrors[] = {
    {BUSY, 0x80040301, "Busy error."},
    {MEMORY, 0x80040302, "Exceeded available memory."},
    {FORMATFILE, 0x80040303, "FormatFile error."},
    {FORMATNOTSUPPORT, 0x80040304, "Format is not supported."},
    {OUTDRIVER, 0x80040305, "Output Driver error."},
    {INPDRIVER, 0x80040306, "Input Driver error."},
    {MIXERDRIVER, 0x80040307, "Mixer Driver error."},
    {ACMDRIVER, 0x80040308, "ACM Driver error."},
    {FILEACCESS, 0x80040309, "File Access error."},
    {INVALIDOPERATION, 0x8004030A, "Invalid operation."},
    {INVALIDPARAM, 0x8004030B, "Invalid parameter(argument)."},
    {ASPIDRIVER, 0x8004030C, "Aspi Driver error."},
    {CONTROLNOTINSTALLED, 0x8004030D, "Control(object) isn't installed."},
    {INDEXOUTOFRANGE, 0x8004030E, "Index is out of range."},
    {STREAM, 0x8004030F, "The stream is closed or unavailable."},
};

// Completed blocks kept for a client that does not collect them: a minute of
// audio, at least 16 blocks; older ones are dropped.
constexpr int32_t kWaitingSeconds = 60;
// The floor matters for large blocks, where a minute of audio would be just a few of them.
constexpr int32_t kMinWaitingBlocks = 16;

} // namespace

int liveObjectCount()
{
    return gObjects;
}

// ---------------------------------------------------------------------------
// Error reporting

HRESULT CAudioRecord2::ReportError(int32_t code)
{
    // Success leaves the text of an earlier failure in place; takeErrorInfo is what clears it.
    if (code == NOERRORS)
        return TWK_S_OK;
    const ErrorRow* row = nullptr;
    for (const ErrorRow& r : kErrors)
        if (r.code == code)
            row = &r;
    // The text is kept for the calling thread, so takeErrorInfo must be called on the thread that
    // saw the failure. A code without a row gets the general text and 0x80040300, a value no row
    // uses. mLastError is not touched here: the callers set it themselves.
    tErrorText = row ? row->text : "Unexpected error.";
    return static_cast<HRESULT>(row ? row->hresult : 0x80040300u);
}

// Looks through the object's own errors first, then the general codes. It does not read or clear
// the thread's pending text, so it can be asked about a code at any time.
const char* errorText(HRESULT code)
{
    struct General {
        HRESULT hr;
        const char* text;
    };
    static constexpr General kGeneral[] = {
        {TWK_S_OK, "Success."},
        {TWK_S_FALSE, "Success, nothing done."},
        {TWK_E_NOTIMPL, "Not implemented."},
        {TWK_E_NOINTERFACE, "No such interface supported."},
        {TWK_E_POINTER, "Invalid pointer."},
        {TWK_E_FAIL, "Unspecified error."},
        {TWK_E_OUTOFMEMORY, "Out of memory."},
        {TWK_E_INVALIDARG, "The value is out of range."},
        {TWK_CLASS_E_NOAGGREGATION, "Class does not support aggregation."},
        {TWK_CLASS_E_CLASSNOTAVAILABLE, "Class not available."},
        {TWK_DISP_E_MEMBERNOTFOUND, "Member not found."},
        {TWK_DISP_E_TYPEMISMATCH, "Type mismatch."},
        {TWK_DISP_E_UNKNOWNNAME, "Unknown name."},
        {TWK_DISP_E_BADPARAMCOUNT, "Invalid number of parameters."},
        {TWK_CONNECT_E_NOCONNECTION, "No such connection."},
        {TWK_CONNECT_E_CANNOTCONNECT, "The sink cannot receive these events."},
        {TWK_E_UNEXPECTED, "Unexpected error."},
    };
    for (const ErrorRow& r : kErrors)
        if (static_cast<HRESULT>(r.hresult) == code)
            return r.text;
    for (const General& g : kGeneral)
        if (g.hr == code)
            return g.text;
    return "Unknown error.";
}

// Hands the pending text over once: it is cleared even when info is null, and a second call
// answers TWK_S_FALSE.
HRESULT takeErrorInfo(ErrorInfo* info)
{
    if (!tErrorText)
        return TWK_S_FALSE;
    if (info) {
        info->iid = IID_IAudioRecord2;
        info->source = TWK_PROGID;
        info->description = tErrorText;
    }
    tErrorText = nullptr;
    return TWK_S_OK;
}

// ---------------------------------------------------------------------------
// Life cycle

CAudioRecord2::CAudioRecord2(IUnknown* outer) : mOuter(outer)
{
    ++gObjects;
    mDevices = wavein::captureDevices();
    // The count is published as a 16-bit property, so a longer list is cut to 32767 and cannot
    // turn negative.
    mDevInputCount = static_cast<int16_t>(std::min<size_t>(mDevices.size(), 32767));
    SetFormatArray(FQ_44_KHZ, STEREO);
    setupFilters();
    for (int c = 0; c < 2; ++c) {
        mNotch[c].Reset();
        mHighPass[c].Reset();
        mLowPass[c].Reset();
    }
    UpdateAccuTicks();
    mGainStep = math::gainStep(mAGCAttackTime, mTimerInterval);
}

// Selects the first listed device. With an empty list the clamp in put_devInput turns 1 into 0,
// which means the mapper device.
HRESULT CAudioRecord2::FinalConstruct()
{
    return put_devInput(1);
}

CAudioRecord2::~CAudioRecord2()
{
    stopDevice(false); // no sink is called on an object being destroyed
    closeDevice();
    freeHistory();
    mTimer.StopAndWait();
    for (AdvancedRow& row : mAdvanced)
        TwkVariantClear(&row.value);
    --gObjects;
}

// May be called with no device at all. The device is reset before it is closed, and the handle is
// cleared before the object is freed, so WaveInProc has nothing left to match a late callback
// against.
void CAudioRecord2::closeDevice()
{
    if (mDevice && mDevice->isOpen()) {
        mDevice->reset();
        mDevice->close();
    }
    mDeviceHandle = nullptr;
    mDevice.reset();
}

// Aggregated, every interface's IUnknown is the outer object's.
HRESULT CAudioRecord2::QueryInterface(const GUID& iid, void** object)
{
    return mOuter ? mOuter->QueryInterface(iid, object) : innerQueryInterface(iid, object);
}

// The lookup that does not delegate. For an aggregated object QueryInterface goes to the outer
// one, and this function is reached through mInner.
HRESULT CAudioRecord2::innerQueryInterface(const GUID& iid, void** object)
{
    if (!object)
        return TWK_E_POINTER;
    *object = nullptr;
    // An aggregating outer object holds this one through mInner, whose count is the object's own.
    // If the outer's IUnknown were given out here, the outer would hold a reference on itself.
    if (iid == IID_IUnknown && mOuter) {
        *object = &mInner;
        mInner.AddRef();
        return TWK_S_OK;
    }
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAudioRecord2)
        *object = static_cast<IAudioRecord2*>(this);
    else if (iid == IID_ISupportErrorInfo)
        *object = static_cast<ISupportErrorInfo*>(this);
    else if (iid == IID_IConnectionPointContainer)
        *object = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_IObjectSafety)
        *object = static_cast<IObjectSafety*>(this);
    else
        return TWK_E_NOINTERFACE;
    // Goes to the outer count when aggregated and to mInner otherwise, the same place the Release
    // of the returned interface will go.
    AddRef();
    return TWK_S_OK;
}

uint32_t CAudioRecord2::AddRef()
{
    return mOuter ? mOuter->AddRef() : mInner.AddRef();
}

uint32_t CAudioRecord2::Release()
{
    return mOuter ? mOuter->Release() : mInner.Release();
}

HRESULT CAudioRecord2::Inner::QueryInterface(const GUID& iid, void** object)
{
    return mOwner->innerQueryInterface(iid, object);
}

uint32_t CAudioRecord2::Inner::AddRef()
{
    return ++mOwner->mRefs;
}

uint32_t CAudioRecord2::Inner::Release()
{
    // Kept in a local: after the delete neither mOwner nor this Inner, which is part of it, may be
    // touched.
    const uint32_t left = --mOwner->mRefs;
    if (left == 0)
        delete mOwner;
    return left;
}

HRESULT CAudioRecord2::InterfaceSupportsErrorInfo(const GUID& iid)
{
    return iid == IID_IAudioRecord2 ? TWK_S_OK : TWK_S_FALSE;
}

// The out-pointer is cleared even though the call is not implemented, so a caller does not use a
// stale value.
HRESULT CAudioRecord2::EnumConnectionPoints(void** enumerator)
{
    if (enumerator)
        *enumerator = nullptr;
    return TWK_E_NOTIMPL;
}

// There is one event interface, hence one connection point. It lives inside this object and its
// AddRef counts on the object, so a client holding the point keeps the whole object alive.
HRESULT CAudioRecord2::FindConnectionPoint(const GUID& iid, IConnectionPoint** point)
{
    if (!point)
        return TWK_E_POINTER;
    *point = nullptr;
    if (!(iid == DIID__IAudioRecord2Events))
        return TWK_CONNECT_E_NOCONNECTION;
    *point = &mConnectionPoint;
    mConnectionPoint.AddRef();
    return TWK_S_OK;
}

// The object never declares itself safe for untrusted callers or data: it
// drives hardware and can be made to allocate without bound.
HRESULT CAudioRecord2::GetInterfaceSafetyOptions(const GUID& iid, uint32_t* supported, uint32_t* enabled)
{
    if (!supported || !enabled)
        return TWK_E_POINTER;
    *supported = *enabled = 0;
    // The query just proves that the object has this interface; the reference it brings is given
    // back at once.
    void* probe = nullptr;
    const HRESULT hr = QueryInterface(iid, &probe);
    if (hr != TWK_S_OK)
        return hr;
    static_cast<IUnknown*>(probe)->Release();
    *enabled = mSafetyOptions;
    return TWK_S_OK;
}

HRESULT CAudioRecord2::SetInterfaceSafetyOptions(const GUID& iid, uint32_t mask, uint32_t options)
{
    void* probe = nullptr;
    if (QueryInterface(iid, &probe) != TWK_S_OK)
        return TWK_E_NOINTERFACE;
    static_cast<IUnknown*>(probe)->Release();
    constexpr uint32_t known = TWK_INTERFACESAFE_FOR_UNTRUSTED_CALLER | TWK_INTERFACESAFE_FOR_UNTRUSTED_DATA;
    // Switching an option off is accepted and switching one on is refused: a mask bit with options
    // 0 passes, the same bit set in both fails. mSafetyOptions can therefore only lose bits here.
    if ((mask & ~known) != 0 || (mask & options) != 0)
        return TWK_E_FAIL; // unknown bits, or a safety that is not supported
    mSafetyOptions &= ~mask;
    return TWK_S_OK;
}

// ---------------------------------------------------------------------------
// Connection point and events

CProxy_IAudioRecord2Events::~CProxy_IAudioRecord2Events()
{
    for (IDispatch*& sink : mSinks)
        if (sink) {
            // The slot is emptied before the release, because releasing may run the sink's own
            // code.
            IDispatch* s = sink;
            sink = nullptr;
            s->Release();
        }
}

HRESULT CProxy_IAudioRecord2Events::QueryInterface(const GUID& iid, void** object)
{
    if (!object)
        return TWK_E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return TWK_S_OK;
    }
    return TWK_E_NOINTERFACE;
}

// The connection point has no count of its own: it is a member of the owner and lives as long as
// the owner does.
uint32_t CProxy_IAudioRecord2Events::AddRef()
{
    return mOwner->AddRef();
}

uint32_t CProxy_IAudioRecord2Events::Release()
{
    return mOwner->Release();
}

HRESULT CProxy_IAudioRecord2Events::GetConnectionInterface(GUID* iid)
{
    if (!iid)
        return TWK_E_POINTER;
    *iid = DIID__IAudioRecord2Events;
    return TWK_S_OK;
}

HRESULT CProxy_IAudioRecord2Events::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    if (!container)
        return TWK_E_POINTER;
    *container = mOwner;
    mOwner->AddRef();
    return TWK_S_OK;
}

HRESULT CProxy_IAudioRecord2Events::Advise(IUnknown* sink, uint32_t* cookie)
{
    if (!sink || !cookie)
        return TWK_E_POINTER;
    // The sink is asked for the event interface first and for plain IDispatch second. The
    // reference won by the query stays in the slot until Unadvise or the destructor releases it.
    void* dispatch = nullptr;
    if (sink->QueryInterface(DIID__IAudioRecord2Events, &dispatch) != TWK_S_OK &&
        sink->QueryInterface(IID_IDispatch, &dispatch) != TWK_S_OK)
        return TWK_CONNECT_E_CANNOTCONNECT;
    // An empty slot is used again before the list grows. The cookie is the slot's index plus one,
    // so 0 is no valid cookie: with sinks 1, 2 and 3, Unadvise(2) followed by Advise gives 2
    // again.
    for (size_t i = 0; i < mSinks.size(); ++i) {
        if (!mSinks[i]) {
            mSinks[i] = static_cast<IDispatch*>(dispatch);
            *cookie = static_cast<uint32_t>(i + 1);
            return TWK_S_OK;
        }
    }
    mSinks.push_back(static_cast<IDispatch*>(dispatch));
    *cookie = static_cast<uint32_t>(mSinks.size());
    return TWK_S_OK;
}

HRESULT CProxy_IAudioRecord2Events::Unadvise(uint32_t cookie)
{
    // The lower bound comes first, since cookie - 1 would wrap for 0. An emptied slot is refused
    // as well, so a second Unadvise with the same cookie releases nothing twice.
    if (cookie < 1 || cookie > mSinks.size() || !mSinks[cookie - 1])
        return TWK_CONNECT_E_NOCONNECTION;
    IDispatch* sink = mSinks[cookie - 1];
    // The slot is set to null and not erased; erasing would shift the later sinks and make their
    // cookies point at the wrong ones.
    mSinks[cookie - 1] = nullptr;
    sink->Release();
    return TWK_S_OK;
}

// Calls the sinks one after another and returns the last one's result, or TWK_S_OK when there are
// none. The argument array has room for three, so count must not exceed 3. The size is read again
// on each pass, so a sink that a handler adds at the end gets this event too.
HRESULT CProxy_IAudioRecord2Events::fire(int32_t dispid, const int32_t* args, uint32_t count)
{
    HRESULT last = TWK_S_OK;
    // A handler may advise or unadvise: walk by index over the slots as they are.
    for (size_t i = 0; i < mSinks.size(); ++i) {
        IDispatch* sink = mSinks[i];
        if (!sink)
            continue;
        // Holds the sink through the call: a handler that unadvises itself would otherwise drop
        // what may be its last reference while it is still running.
        sink->AddRef();
        VARIANT params[3];
        for (uint32_t a = 0; a < count; ++a) {
            TwkVariantInit(&params[a]);
            params[a].vt = TWK_VT_I4;
            // Invoke takes its arguments last to first: for Fire_Timer the sample count goes to
            // params[2] and the right level to params[0].
            params[a].u.lVal = args[count - 1 - a];
        }
        VARIANT result;
        TwkVariantInit(&result);
        // An exception from one handler becomes a failure code, so the sinks after it are still
        // called.
        try {
            last = sink->Invoke(dispid, IID_NULL, 0x400, TWK_DISPATCH_METHOD, params, count, &result);
        } catch (...) {
            last = TWK_E_FAIL;
        }
        TwkVariantClear(&result);
        sink->Release();
    }
    return last;
}

HRESULT CProxy_IAudioRecord2Events::Fire_EndArrayRecord(int32_t nBlock)
{
    return fire(DISPID_EndArrayRecord, &nBlock, 1);
}

HRESULT CProxy_IAudioRecord2Events::Fire_Timer(int32_t CurrentSamples, int32_t LevelLeft, int32_t LevelRight)
{
    const int32_t args[3] = {CurrentSamples, LevelLeft, LevelRight};
    return fire(DISPID_Timer, args, 3);
}

HRESULT CProxy_IAudioRecord2Events::Fire_GainChange(int32_t newVolume)
{
    return fire(DISPID_GainChange, &newVolume, 1);
}

// ---------------------------------------------------------------------------
// Format, device and block queue

HRESULT CAudioRecord2::SetFormatArray(FrequencyConstants Frequency, ChannelsConstants nChannels)
{
    mLastError = NOERRORS;
    // The comma expression records the error number for get_LastErrorNum and then returns its
    // HRESULT; the same form is used throughout.
    if (mRecording)
        return mLastError = BUSY, ReportError(BUSY);
    if (!acceptedRate(Frequency) || (nChannels != MONO && nChannels != STEREO))
        return mLastError = FORMATNOTSUPPORT, ReportError(FORMATNOTSUPPORT);
    mFormat.formatTag = 1;
    mFormat.channels = static_cast<uint16_t>(nChannels);
    mFormat.samplesPerSec = static_cast<uint32_t>(Frequency);
    mFormat.bitsPerSample = 16;
    // Two bytes a sample: stereo gives 4 bytes a frame, and at 44100 Hz 176400 bytes a second.
    mFormat.blockAlign = static_cast<uint16_t>(2 * nChannels);
    mFormat.avgBytesPerSec = mFormat.blockAlign * mFormat.samplesPerSec;
    mFormat.cbSize = 0;
    // Must come after the format is stored, as the filters are worked out from its sample rate.
    setupFilters();
    return TWK_S_OK;
}

// There is one filter of each kind per channel, because the channels run through them separately;
// mono uses the first of each pair.
void CAudioRecord2::setupFilters()
{
    const float fs = static_cast<float>(mFormat.samplesPerSec);
    for (int c = 0; c < 2; ++c) {
        mNotch[c].Setup(CFilter::Notch, 0, mNotchFrequency, fs, mNotchQuality);
        mHighPass[c].Setup(CFilter::HighPass, 0, mHighPassFrequency, fs, mHighPassQuality);
        mLowPass[c].Setup(CFilter::LowPass, 0, mLowPassFrequency, fs, mLowPassQuality);
    }
}

void CAudioRecord2::freeHistory()
{
    // Swapping with an empty vector gives the memory back, where clear() would keep it.
    std::vector<char>().swap(mHistory);
    mHistorySize = 0;
    mHistoryStart = 0;
}

// The old history is gone even when this fails; mHistorySize is then 0, which is what writers and
// readers test.
bool CAudioRecord2::allocateHistory(int64_t bytes)
{
    freeHistory();
    // Keeps the size plus its 1024 spare bytes within a 32-bit signed value. The spare bytes are
    // not part of mHistorySize, so the ring does not use them.
    if (bytes < 0 || bytes > 0x7FFFFFFF - 1024)
        return false;
    try {
        // Zero-filled, so time before the first recorded block reads as silence.
        mHistory.assign(static_cast<size_t>(bytes) + 1024, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    mHistorySize = static_cast<int32_t>(bytes);
    mHistoryStart = 0;
    return true;
}

// The history is a ring: mHistoryStart is where its oldest byte lies.
void CAudioRecord2::writeHistory(const char* data, uint32_t n)
{
    char* h = mHistory.data();
    const int64_t size = mHistorySize;
    if (size > n) {
        // The n oldest bytes give way to the new ones.
        const int64_t first = std::min<int64_t>(n, size - mHistoryStart);
        std::memcpy(h + mHistoryStart, data, static_cast<size_t>(first));
        std::memcpy(h, data + first, static_cast<size_t>(n - first));
        mHistoryStart = static_cast<int32_t>((mHistoryStart + n) % size);
    } else {
        // A block as large as the ring or larger replaces it all: its last bytes are kept, in
        // order from the front.
        std::memcpy(h, data + (n - size), static_cast<size_t>(size));
        mHistoryStart = 0;
    }
}

// The offsets count from the oldest byte at 0 to the newest just below mHistorySize, and the range
// must lie inside that. With size 10 and start 3, reading 5 to 9 begins at byte 8, takes two bytes
// there and the other two from the front.
void CAudioRecord2::readHistory(int64_t from, int64_t to, char* destination) const
{
    const int64_t size = mHistorySize;
    const int64_t at = (mHistoryStart + from) % size;
    const int64_t first = std::min<int64_t>(to - from, size - at);
    std::memcpy(destination, mHistory.data() + at, static_cast<size_t>(first));
    std::memcpy(destination + first, mHistory.data(), static_cast<size_t>(to - from - first));
}

HRESULT CAudioRecord2::put_BufferSize(int32_t value)
{
    // A change during recording is ignored without an error, since the queued blocks have the old
    // size.
    if (mRecording)
        return TWK_S_OK;
    // Every start allocates blocks of this size: a size past the stated limit
    // would take gigabytes.
    if (value > TWK_MAX_BUFFER_SIZE)
        return TWK_E_INVALIDARG;
    // The size is in frames. A smaller or negative value is raised to 100 without notice, which
    // also keeps the block arithmetic away from zero.
    mBufferSize = std::max(value, 100);
    // For 100 stereo frames this makes 400 + 80000 bytes. Starting a recording replaces this
    // history with one sized by time.
    allocateHistory(int64_t(mFormat.blockAlign) * mBufferSize + 80000);
    return TWK_S_OK;
}

HRESULT CAudioRecord2::get_BufferSize(int32_t* value)
{
    return giveOut(value, mBufferSize);
}

// Does no more than count; the tick does the real work on the blocks. The device is compared with
// the current handle, so a callback from one that has been replaced or closed is not counted.
void CAudioRecord2::WaveInProc(WaveInDevice* device, uint32_t message, void* instance, WaveHeader*)
{
    auto* self = static_cast<CAudioRecord2*>(instance);
    if (message == wavein::kMessageData && device == self->mDeviceHandle.load()) {
        ++self->mPendingBlocks;
        ++self->mBlockNumber;
    }
}

// Turns a failed allocation anywhere in the start into the MEMORY error. The device is closed and
// mRecording cleared; otherwise the next start would be refused as busy.
HRESULT CAudioRecord2::StartDevice()
{
    try {
        return startDevice();
    } catch (const std::bad_alloc&) {
        closeDevice();
        mRecording = false;
        mLastError = MEMORY;
        return ReportError(MEMORY);
    }
}

HRESULT CAudioRecord2::startDevice()
{
    mLastError = NOERRORS;
    if (mRecording)
        return mLastError = BUSY, ReportError(BUSY);

    // Three seconds of audio and a reserve: 3 * 176400 + 80000 = 609200 bytes for 44100 Hz stereo.
    if (!allocateHistory(3 * int64_t(mFormat.avgBytesPerSec) + 80000))
        return mLastError = MEMORY, ReportError(MEMORY);
    // A stopped recording leaves its device open until ReceiveArray has drained it, so it may
    // still be held here.
    closeDevice();

    // Number 0 is the default device and the listed ones count from 1. A number beyond the list
    // leaves the name empty, which counts as a bad device without an attempt to open it.
    const std::string pcm = mDevInput == 0 ? std::string("default")
                            : mDevInput <= static_cast<int16_t>(mDevices.size())
                                ? mDevices[mDevInput - 1].pcmName
                                : std::string();
    mDevice = std::make_unique<WaveInDevice>();
    const int opened =
        pcm.empty() ? wavein::kBadDeviceId
                    : mDevice->open(pcm, mFormat, mPolling ? nullptr : &CAudioRecord2::WaveInProc, this);
    // A refused format gets its own error number, so a client can tell it from a device that
    // cannot be opened.
    if (opened == wavein::kBadFormat) {
        mDevice.reset();
        return mLastError = FORMATNOTSUPPORT, ReportError(FORMATNOTSUPPORT);
    }
    if (opened != wavein::kOk) {
        mDevice.reset();
        return mLastError = INPDRIVER, ReportError(INPDRIVER);
    }
    // Set before the device starts, so that WaveInProc recognises the first finished block.
    mDeviceHandle = mDevice.get();
    if (mDevice->reset() != wavein::kOk || mDevice->start() != wavein::kOk) {
        closeDevice();
        return mLastError = INPDRIVER, ReportError(INPDRIVER);
    }

    mBusy = false;
    // The element count is about the bytes of one interval, twice the samples needed. At 44100 Hz
    // stereo and 50 ms it is (176 + 2) * 50 + 256 = 9156 elements, where MeasureLevels reads 8820
    // bytes, or 4410 samples.
    const size_t scratch = static_cast<size_t>(((mFormat.avgBytesPerSec / 1000) + 2) * mTimerInterval + 256);
    mScratch1.assign(scratch, 0);
    mScratch2.assign(scratch, 0);
    mRecordingPosition = 0;
    mReceivedFrames = 0;
    // Blocks of the last recording that were not collected are dropped here.
    DrainBlocks();
    mPendingBlocks = 0;
    mBlockNumber = 0;
    // Goes with the restarted device: positionDelta measures from this raw value.
    mLastRawPosition = 0;
    mPositionGuard = false;
    mPrevLeft = mPrevRight = 0;
    mNotch[0].Reset();
    mNotch[1].Reset();
    mDecay = math::decayFactor(mFormat.samplesPerSec, mMeterDecayMs);
    // Has to be set before the first QueueBlock, which does nothing while it is false.
    mRecording = true;

    // The first block becomes the current one, the block being filled, and three more wait behind
    // it. BlockStep queues a new one for each it completes, so the device goes on having four to
    // fill.
    QueueBlock();
    mBlocks.current = mBlocks.head;
    for (int i = 0; i < 3; ++i)
        QueueBlock();
    // Started last, so the first tick finds the counters cleared and the queue in place.
    mTimer.Start(this, mApartment, static_cast<uint32_t>(mTimerInterval));
    return TWK_S_OK;
}

// Each header is taken back from the device before its block is freed, as the header is part of
// the block.
void CAudioRecord2::DrainBlocks()
{
    while (mBlocks.head) {
        if (mDevice)
            mDevice->unprepareHeader(&mBlocks.head->header);
        mBlocks.RemoveHead();
    }
    mWaiting = 0;
}

void CAudioRecord2::QueueBlock()
{
    if (!mRecording)
        return;
    // When memory runs out the recording goes on with one block fewer. The failure shows in
    // mLastError alone, because the tick that led here has no caller to tell.
    if (!mBlocks.AddBlock(int64_t(mFormat.blockAlign) * mBufferSize)) {
        mLastError = MEMORY;
        return;
    }
    // The header must be filled in and prepared before the device is given the buffer.
    mBlocks.PrepareTail();
    if (mDevice) {
        mDevice->prepareHeader(&mBlocks.tail->header);
        mDevice->addBuffer(&mBlocks.tail->header);
    }
}

HRESULT CAudioRecord2::StopDevice()
{
    return stopDevice(true);
}

// The device stays open and the recorded blocks stay queued, so a client can still collect them:
// ReceiveArray closes the device once the last one is gone.
HRESULT CAudioRecord2::stopDevice(bool reportGains)
{
    mLastError = NOERRORS;
    // While this is set GetCurrentArray gives nothing out.
    mBusy = true;
    // Remembered before the flag falls. The flag itself falls before the device is stopped, so
    // that a tick or QueueBlock from here on does nothing.
    const bool wasRecording = mRecording;
    mRecording = false;
    mBlockNumber = 0;
    if (mDevice && mDevice->isOpen()) {
        mDevice->stop();
        // The frames since the last tick are in the partial block: count them,
        // so the drained recording's received frames match the position.
        if (wasRecording)
            mRecordingPosition = ReadPosition();
    }
    std::vector<int16_t>().swap(mScratch1);
    std::vector<int16_t>().swap(mScratch2);
    // The volumes are taken from the writer before it is destroyed and reported at the very end,
    // when the object is in its stopped state and a handler may call back into it.
    std::vector<int32_t> written;
    if (mGainWriter)
        written = mGainWriter->finish();
    mGainWriter.reset();
    mBusy = false;
    // A volume written after the last tick is still reported, so a client that
    // follows GainChange knows the mixer's volume.
    if (reportGains)
        for (const int32_t volume : written)
            mConnectionPoint.Fire_GainChange(volume);
    return TWK_S_OK;
}

// Makes settings count that are read at the start, such as the period handed to the timer. Blocks
// not yet collected are lost in the new start. Its result is not returned; a failure is found in
// mLastError.
HRESULT CAudioRecord2::RestartDevice()
{
    if (!mRecording)
        return TWK_S_OK;
    StopDevice();
    StartDevice();
    return TWK_S_OK;
}

int32_t CAudioRecord2::maxWaitingBlocks() const
{
    // Frames of a minute divided by frames of a block: 44100 * 60 / 4410 = 600 blocks. With blocks
    // of 441000 frames the quotient is 6 and the floor of 16 applies.
    const int64_t perMinute = int64_t(mFormat.samplesPerSec) * kWaitingSeconds / std::max(mBufferSize, 1);
    return static_cast<int32_t>(std::max<int64_t>(kMinWaitingBlocks, perMinute));
}

// Completes at most one block a tick. The finished block is copied to the history, a new one is
// queued, and the finished one is then left for the client or dropped, as the gate says.
void CAudioRecord2::BlockStep()
{
    // Without a current block, as after a failed allocation, queue one and leave the rest to a
    // later tick.
    CaptureBlock* current = mBlocks.current;
    if (!current) {
        QueueBlock();
        return;
    }
    // Only a block the device has given back moves on; the callback count says
    // one did, the header says which.
    if (!(current->header.flags & wavein::kDone))
        return;
    const uint32_t n = current->header.bytesRecorded;
    // Only a full block goes into the history; one cut short would break the alignment
    // CopyRecentAudio relies on. It is written before the current block moves on, because the end
    // of the history must be the audio just before that block.
    if (n > current->header.bufferLength - 2 && current->data && mHistorySize > 0)
        writeHistory(current->data.get(), n);
    // Appended before the step to next, so there is a next block even when the finished one was
    // the last in the queue.
    QueueBlock();
    mBlocks.current = current->next;
    // Counts the completed blocks between the head and the current block.
    ++mWaiting;
    if (mGateOpen) {
        // Too many uncollected blocks: the oldest goes, so memory stays bounded.
        while (mWaiting > maxWaitingBlocks() && mBlocks.head != mBlocks.current) {
            if (mDevice)
                mDevice->unprepareHeader(&mBlocks.head->header);
            mBlocks.RemoveHead();
            --mWaiting;
        }
        // Fired once the queue is in order again, because the handler may well call ReceiveArray
        // from here.
        mConnectionPoint.Fire_EndArrayRecord(mBlockNumber);
    } else if (mBlocks.head && mBlocks.head != mBlocks.current) {
        // With the gate closed no event is fired and the oldest completed block is dropped. Its
        // audio is already in the history, so the meter can still hear the level that opens the
        // gate.
        if (mDevice)
            mDevice->unprepareHeader(&mBlocks.head->header);
        mBlocks.RemoveHead();
        --mWaiting;
    }
    // Tested after the event: a handler may have stopped and started the recording, which sets the
    // count to zero.
    if (mPendingBlocks > 0)
        --mPendingBlocks;
}

// Returns the position without storing it; both callers assign it to mRecordingPosition. The
// difference is taken from the last raw reading, so a result thrown away would be missing from the
// total.
int64_t CAudioRecord2::ReadPosition()
{
    // A nested call gets the known position and leaves the raw reading alone. A device that cannot
    // tell its position adds nothing.
    if (mPositionGuard)
        return mRecordingPosition;
    mPositionGuard = true;
    int64_t delta = 0;
    uint32_t p = 0;
    if (mDevice && mDevice->getPosition(&p) == wavein::kOk)
        delta = math::positionDelta(p, &mLastRawPosition, mFormat.samplesPerSec);
    mPositionGuard = false;
    return mRecordingPosition + delta;
}

// Gives out the oldest block, filtered, and removes it; the array comes back empty when none is
// ready. After a stop the client calls it until the queue is empty, which is also what closes the
// device.
HRESULT CAudioRecord2::ReceiveArray(std::vector<int16_t>* WavArray)
{
    if (!WavArray)
        return TWK_E_POINTER;
    mBusy = true;
    WavArray->clear();
    CaptureBlock* head = mBlocks.head;
    // While recording only completed blocks go out, never the one being filled.
    const bool ready = head && (!mRecording || head != mBlocks.current);
    // A stopped device has given back the block it was filling with exactly the
    // bytes it holds, so that count is the partial length.
    const uint32_t n = ready ? std::min(head->header.bytesRecorded.load(), head->size) : 0;
    if (n > 0) {
        // Bytes to 16-bit samples, all channels together.
        const int32_t count = static_cast<int32_t>(n / 2);
        try {
            WavArray->resize(static_cast<size_t>(count));
            FilterBlock(reinterpret_cast<const int16_t*>(head->data.get()), WavArray->data(), count);
        } catch (const std::bad_alloc&) {
            WavArray->clear(); // the block stays for another try
            mBusy = false;
            return TWK_E_OUTOFMEMORY;
        }
        if (mDevice)
            mDevice->unprepareHeader(&head->header);
        // Counted in frames, like the position: 17640 stereo bytes are 4410 frames.
        mReceivedFrames += n / mFormat.blockAlign;
        // Worked out before the head is removed. After a stop the partly filled block is still the
        // current one and was not counted as waiting, so it must not lower the count.
        const bool wasWaiting = head != mBlocks.current;
        mBlocks.RemoveHead();
        if (wasWaiting && mWaiting > 0)
            --mWaiting;
    }
    mBusy = false;
    // The recording is over and drained, either because this call found nothing or because it took
    // the last block.
    if (!mRecording && (n < 1 || !mBlocks.head)) {
        freeHistory();
        closeDevice();
    }
    return TWK_S_OK;
}

HRESULT CAudioRecord2::SecToSamples(int32_t Millisec, int32_t* Samples)
{
    return giveOut(Samples, math::secToSamples(Millisec, mFormat.samplesPerSec));
}

HRESULT CAudioRecord2::SamplesToSec(int32_t Samples, int32_t* Millisec)
{
    return giveOut(Millisec, math::samplesToSec(Samples, mFormat.samplesPerSec));
}

// Fills the destination with the latest audio, newest bytes last: first from the block being
// filled, then from the history for whatever lies before it. It reports byteCount even where
// silence had to fill in.
int32_t CAudioRecord2::CopyRecentAudio(char* destination, int32_t byteCount)
{
    if (byteCount <= 0)
        return 0;
    const int64_t blockBytes = int64_t(mFormat.blockAlign) * mBufferSize;
    // The position gives the offset inside the current block. With blocks of 17640 bytes and 10000
    // stereo frames recorded, 40000 % 17640 = 4720.
    const int64_t currentBytes = blockBytes > 0 ? (mRecordingPosition * mFormat.blockAlign) % blockBytes : 0;
    // Reading stays this far behind the position. A lag of 10 ms at 176400 bytes a second is 1764
    // bytes, so 4720 - 1764 = 2956 are available in the example above.
    const int64_t lagBytes = (int64_t(mLagMs) * mFormat.avgBytesPerSec + 500) / 1000;
    int64_t available = currentBytes - lagBytes;
    int64_t remaining = byteCount;
    CaptureBlock* current = mBlocks.current;
    // The offset comes from the block size and format of now; a block queued
    // before a change of either may be smaller, and the device may not have
    // filled it that far.
    const int64_t filled =
        current ? std::min<int64_t>(current->size, current->header.bytesRecorded.load()) : 0;
    if (available > 0 && available <= filled && current->data) {
        // The newest bytes go to the end of the destination. If 4000 are wanted and 2956
        // available, they land at offset 1044 and the first 1044 bytes are left to the history.
        const int64_t k = std::min<int64_t>(byteCount, available);
        std::memcpy(destination + (byteCount - k), current->data.get() + (available - k),
                    static_cast<size_t>(k));
        available -= k;
        remaining = byteCount - k;
    }
    if (remaining > 0) {
        // The older part comes from the end of the history; whatever would lie
        // outside it reads as silence.
        std::memset(destination, 0, static_cast<size_t>(remaining));
        // A negative value means that the lag reaches back across the start of the block, so the
        // history is read up to that much before its end.
        int64_t end = mHistorySize + std::min<int64_t>(available, 0);
        // Moves the end up so that the start does not fall below zero; the part past the history
        // stays silent.
        if (end < remaining)
            end = remaining;
        const int64_t start = end - remaining;
        const int64_t from = std::max<int64_t>(start, 0);
        const int64_t to = std::min<int64_t>(end, mHistorySize);
        if (to > from && !mHistory.empty())
            readHistory(from, to, destination + (from - start));
    }
    return byteCount;
}

// The count is in single samples, both channels together, and not in frames. The array is empty
// while a stop or a receive is under way.
HRESULT CAudioRecord2::GetCurrentArray(int32_t nSamples, std::vector<int16_t>* Buffer)
{
    if (!Buffer)
        return TWK_E_POINTER;
    Buffer->clear();
    if (mBusy)
        nSamples = 0;
    // No history, or more than it holds: nothing to read from.
    if (nSamples <= 0 || mHistory.empty() || int64_t(nSamples) * 2 > mHistorySize)
        return TWK_S_OK;
    try {
        Buffer->resize(static_cast<size_t>(nSamples));
    } catch (const std::bad_alloc&) {
        return TWK_E_OUTOFMEMORY;
    }
    CopyRecentAudio(reinterpret_cast<char*>(Buffer->data()), nSamples * 2);
    return TWK_S_OK;
}

HRESULT CAudioRecord2::get_ArrayChannels(ChannelsConstants* value)
{
    return giveOut(value, static_cast<ChannelsConstants>(mFormat.channels));
}

HRESULT CAudioRecord2::get_ArrayFrequency(FrequencyConstants* value)
{
    return giveOut(value, static_cast<FrequencyConstants>(mFormat.samplesPerSec));
}

HRESULT CAudioRecord2::get_nSamplesCurrent(int32_t* value)
{
    // Gives the low 32 bits of a 64-bit count, so the value turns negative after 2147483647
    // frames, about 13.5 hours at 44100 Hz.
    return giveOut(value, static_cast<int32_t>(static_cast<uint32_t>(mRecordingPosition)));
}

HRESULT CAudioRecord2::get_nSamplesReceive(int32_t* value)
{
    return giveOut(value, static_cast<int32_t>(static_cast<uint32_t>(mReceivedFrames)));
}

// ---------------------------------------------------------------------------
// Tick

HRESULT CAudioRecord2::_OnTimer()
{
    if (!mRecording)
        return TWK_S_OK;
    int32_t left = 0, right = 0;
    MeasureLevels(&left, &right);
    const int32_t mean = (left + right) / 2;
    updateGate(mean);
    gainControl(mean);
    if (!mRecording)
        return TWK_S_OK; // a handler stopped the recording
    // Without a callback there is no count to go by, so when polling each tick looks at the
    // block's header.
    if (mPolling || mPendingBlocks > 0)
        BlockStep();
    if (!mRecording)
        return TWK_S_OK;
    // Updated after BlockStep, so the levels of the next tick are read at the position stored
    // here.
    mRecordingPosition = ReadPosition();
    if (isTrue(mTimerEnabled))
        mConnectionPoint.Fire_Timer(static_cast<int32_t>(static_cast<uint32_t>(mRecordingPosition)), left,
                                    right);
    return TWK_S_OK;
}

HRESULT CAudioRecord2::get_TimerEnabled(VARIANT_BOOL* value)
{
    return giveOut(value, mTimerEnabled);
}

HRESULT CAudioRecord2::put_TimerEnabled(VARIANT_BOOL value)
{
    mTimerEnabled = normalised(value);
    return TWK_S_OK;
}

HRESULT CAudioRecord2::get_TimerInterval(int16_t* value)
{
    return giveOut(value, mTimerInterval);
}

HRESULT CAudioRecord2::put_TimerInterval(int16_t value)
{
    // No period of zero or less: the thread would spin and the gate divides by it.
    if (value < 1)
        return TWK_S_OK;
    // A timer already running was given its period at the start and keeps it until the next one.
    mTimerInterval = value;
    mGainStep = math::gainStep(mAGCAttackTime, mTimerInterval);
    return TWK_S_OK;
}

// ---------------------------------------------------------------------------
// Filters

void CAudioRecord2::FilterBlock(const int16_t* source, int16_t* destination, int32_t n)
{
    if (n < 1)
        return;
    const bool notch = isTrue(mNotchEnabled), high = isTrue(mHighPassEnabled), low = isTrue(mLowPassEnabled);
    if (!notch && !high && !low) {
        std::memcpy(destination, source, static_cast<size_t>(n) * 2);
        return;
    }
    const int channels = std::clamp<int>(mFormat.channels, 1, 2);
    const int32_t frames = n / channels;
    float peak = 0;
    for (int c = 0; c < channels; ++c) {
        // Samples beyond the last whole frame belong to channel 0.
        const int32_t count = frames + (c < n - frames * channels ? 1 : 0);
        std::vector<float>& work = mFilterWork[c];
        work.resize(static_cast<size_t>(count));
        mFilterScratch.resize(std::max<size_t>(mFilterScratch.size(), static_cast<size_t>(count)));
        for (int32_t i = 0; i < count; ++i)
            work[i] = source[i * channels + c];
        // The filters work one after another on floats, so a peak between two of them is not cut
        // off.
        if (notch)
            mNotch[c].Process(work.data(), mFilterScratch.data(), count);
        if (high)
            mHighPass[c].Process(work.data(), mFilterScratch.data(), count);
        if (low)
            mLowPass[c].Process(work.data(), mFilterScratch.data(), count);
        for (int32_t i = 0; i < count; ++i)
            peak = std::max(peak, std::fabs(work[i]));
    }
    // One peak serves both channels, so the balance between them is kept. A block that went over
    // is turned down as a whole: a peak of 65534 halves each sample.
    const float scale = peak > 32767.0f ? 32767.0f / peak : 1.0f;
    for (int c = 0; c < channels; ++c) {
        const std::vector<float>& work = mFilterWork[c];
        for (size_t i = 0; i < work.size(); ++i) {
            float v = work[i] * scale;
            // A value that is not a number would pass the clamp and has no defined integer form.
            // An infinite peak ends here as well: the scale becomes 0, and infinity times 0 is not
            // a number.
            if (!std::isfinite(v))
                v = 0;
            destination[i * channels + c] =
                static_cast<int16_t>(std::clamp(std::trunc(v), -32768.0f, 32767.0f));
        }
    }
}

// The four members of one filter. A new frequency is set up on both channels at once, also during
// a recording. Each write to the enabled flag clears the filters' state, so one switched on again
// does not carry on from old audio.
#define TWK_FILTER_MEMBERS(Name, field, enabled, filters, type, quality)                                     \
    HRESULT CAudioRecord2::get_##Name##FilterFrequency(float* value)                                         \
    {                                                                                                        \
        return giveOut(value, field);                                                                        \
    }                                                                                                        \
    HRESULT CAudioRecord2::put_##Name##FilterFrequency(float value)                                          \
    {                                                                                                        \
        field = value;                                                                                       \
        for (CFilter & f : filters)                                                                          \
            f.Setup(type, 0, field, static_cast<float>(mFormat.samplesPerSec), quality);                     \
        return TWK_S_OK;                                                                                     \
    }                                                                                                        \
    HRESULT CAudioRecord2::get_##Name##FilterEnabled(VARIANT_BOOL* value)                                    \
    {                                                                                                        \
        return giveOut(value, enabled);                                                                      \
    }                                                                                                        \
    HRESULT CAudioRecord2::put_##Name##FilterEnabled(VARIANT_BOOL value)                                     \
    {                                                                                                        \
        enabled = normalised(value);                                                                         \
        for (CFilter & f : filters)                                                                          \
            f.Reset();                                                                                       \
        return TWK_S_OK;                                                                                     \
    }

TWK_FILTER_MEMBERS(Notch, mNotchFrequency, mNotchEnabled, mNotch, CFilter::Notch, mNotchQuality)
TWK_FILTER_MEMBERS(HighPass, mHighPassFrequency, mHighPassEnabled, mHighPass, CFilter::HighPass,
                   mHighPassQuality)
TWK_FILTER_MEMBERS(LowPass, mLowPassFrequency, mLowPassEnabled, mLowPass, CFilter::LowPass, mLowPassQuality)
#undef TWK_FILTER_MEMBERS

// ---------------------------------------------------------------------------
// Meter, gate and automatic gain

void CAudioRecord2::MeasureLevels(int32_t* left, int32_t* right)
{
    *left = *right = 0;
    const int64_t align = mFormat.blockAlign;
    // Bytes of one interval, rounded and then cut to whole frames: 44100 bytes a second for 15 ms
    // gives 662, and with 4-byte frames 660. A half frame would swap the channels.
    int64_t n = (int64_t(mFormat.avgBytesPerSec) * mTimerInterval + 500) / 1000;
    n = n / align * align;
    // The scratch buffers were sized at start; a longer interval since then
    // reads no more than they hold.
    const int64_t capacity = int64_t(mScratch1.size()) * 2 / align * align;
    n = std::min(n, capacity);
    // The second buffer has to hold one channel, half of the bytes read.
    if (n <= 0 || mScratch2.size() * 2 < static_cast<size_t>(n / 2))
        return;
    int16_t* first = mScratch1.data();
    CopyRecentAudio(reinterpret_cast<char*>(first), static_cast<int32_t>(n));
    if (mFormat.channels == 1) {
        int32_t l = mRecording ? math::peakLevelDb(first, static_cast<int32_t>(n / 2)) : 0;
        l = math::fallBack(l, mPrevLeft, mDecay);
        *left = *right = l;
    } else {
        const int32_t f = static_cast<int32_t>(n / 4);
        int16_t* second = mScratch2.data();
        // Splits the channels in place. The walk must go upwards and take the right sample first:
        // index i is written after 2i and 2i + 1 were read, and later steps read further on.
        for (int32_t i = 0; i < f; ++i) {
            second[i] = first[2 * i + 1];
            first[i] = first[2 * i];
        }
        int32_t l = mRecording ? math::peakLevelDb(first, f) : 0;
        int32_t r = mRecording ? math::peakLevelDb(second, f) : 0;
        *left = math::fallBack(l, mPrevLeft, mDecay);
        *right = math::fallBack(r, mPrevRight, mDecay);
    }
    // The eased values are stored and not the raw ones, so the fall goes on from what was last
    // shown.
    mPrevLeft = *left;
    mPrevRight = *right;
}

// Restarts the gate: closed when it is in use, until the level has been high for long enough, and
// open when it is not.
void CAudioRecord2::UpdateAccuTicks()
{
    mGateOpen = !isTrue(mAccuEnabled);
    mAttackCounter = mReleaseCounter = 0;
    // Times become whole ticks, cut down: 1000 at an interval of 50 is 20 ticks, 120 is 2. A time
    // shorter than one interval is 0, so the first fitting tick switches.
    mReleaseTicks = mAccuReleaseTime / mTimerInterval;
    mAttackTicks = mAccuAttackTime / mTimerInterval;
}

// Two levels and two counts keep the gate from fluttering. It closes after enough ticks in a row
// at or below the release level and opens after enough in a row at or above the attack level; one
// tick on the other side starts the count again.
void CAudioRecord2::updateGate(int32_t m)
{
    if (!isTrue(mAccuEnabled))
        return;
    if (mGateOpen) {
        if (m > mAccuReleaseLevel) {
            mReleaseCounter = 0;
        } else if (++mReleaseCounter >= mReleaseTicks) {
            mGateOpen = false;
            mAttackCounter = 0;
        }
    } else {
        if (m < mAccuAttackLevel) {
            mAttackCounter = 0;
        } else if (++mAttackCounter >= mAttackTicks) {
            mGateOpen = true;
            mReleaseCounter = 0;
        }
    }
}

void CAudioRecord2::gainControl(int32_t m)
{
    // A count below zero means that no recording line was found, so there is no volume to control.
    if (!isTrue(mAGCEnabled) || mSrcInputCount < 0)
        return;
    // Built on the first tick that needs it, with copies of the mixer and its lines, so the
    // writer's thread does not read this object. Choosing another device drops it, and the next
    // one is built from the new lines.
    if (!mGainWriter) {
        GainWriter::Lines lines;
        lines.mixer = mMixerInfo;
        lines.listSelect = isTrue(mListSelect);
        // The count is the highest row number, hence the test with <=; mLines has 20 rows.
        for (int16_t i = 0; i <= mSrcInputCount && i < 20; ++i)
            lines.lines.push_back({static_cast<uint32_t>(mLines[i].lineId), mLines[i].componentType});
        mGainWriter = std::make_unique<GainWriter>(std::move(lines));
    }
    // The pass runs on the writer's thread; the volumes it wrote since the
    // last tick are reported now. A handler may stop the recording or the gain.
    mGainWriter->post({m, mAGCHighLevel, mAGCLowLevel, mGainStep});
    // The loop runs over its own list, so a handler that switches the gain off and so destroys the
    // writer does not disturb it.
    for (const int32_t volume : mGainWriter->takeWritten())
        mConnectionPoint.Fire_GainChange(volume);
}

// Levels are converted on the way in and out: storedLevel makes the form that the gate and the
// gain compare with, propertyLevel the one clients see. The last argument is what to do after a
// write.
#define TWK_LEVEL_PROPERTY(Name, field, after)                                                               \
    HRESULT CAudioRecord2::get_##Name(int32_t* value)                                                        \
    {                                                                                                        \
        return giveOut(value, math::propertyLevel(field));                                                   \
    }                                                                                                        \
    HRESULT CAudioRecord2::put_##Name(int32_t value)                                                         \
    {                                                                                                        \
        field = math::storedLevel(value);                                                                    \
        after;                                                                                               \
        return TWK_S_OK;                                                                                     \
    }

// The two gate levels restart its counting. The gain levels need nothing more, as they are passed
// along with each post.
TWK_LEVEL_PROPERTY(AccuAttackLevel, mAccuAttackLevel, UpdateAccuTicks())
TWK_LEVEL_PROPERTY(AccuReleaseLevel, mAccuReleaseLevel, UpdateAccuTicks())
TWK_LEVEL_PROPERTY(AGCLowLevel, mAGCLowLevel, (void)0)
TWK_LEVEL_PROPERTY(AGCHighLevel, mAGCHighLevel, (void)0)
#undef TWK_LEVEL_PROPERTY

// Every write to the gate's settings restarts its counting.
#define TWK_GATE_PROPERTY(Name, type, field)                                                                 \
    HRESULT CAudioRecord2::get_##Name(type* value)                                                           \
    {                                                                                                        \
        return giveOut(value, field);                                                                        \
    }                                                                                                        \
    HRESULT CAudioRecord2::put_##Name(type value)                                                            \
    {                                                                                                        \
        field = value;                                                                                       \
        UpdateAccuTicks();                                                                                   \
        return TWK_S_OK;                                                                                     \
    }

TWK_GATE_PROPERTY(AccuAttackTime, int32_t, mAccuAttackTime)
TWK_GATE_PROPERTY(AccuReleaseTime, int32_t, mAccuReleaseTime)
#undef TWK_GATE_PROPERTY

HRESULT CAudioRecord2::get_AccuEnabled(VARIANT_BOOL* value)
{
    return giveOut(value, mAccuEnabled);
}

HRESULT CAudioRecord2::put_AccuEnabled(VARIANT_BOOL value)
{
    mAccuEnabled = normalised(value);
    // Switching on closes the gate until the attack condition is met; switching off opens it at
    // once.
    UpdateAccuTicks();
    return TWK_S_OK;
}

HRESULT CAudioRecord2::get_AGCAttackTime(int32_t* value)
{
    return giveOut(value, mAGCAttackTime);
}

HRESULT CAudioRecord2::put_AGCAttackTime(int32_t value)
{
    // Zero or less has no meaning as a time constant and the step divides by it.
    if (value < 1)
        return TWK_S_OK;
    mAGCAttackTime = value;
    mGainStep = math::gainStep(mAGCAttackTime, mTimerInterval);
    return TWK_S_OK;
}

HRESULT CAudioRecord2::get_AGCEnabled(VARIANT_BOOL* value)
{
    return giveOut(value, mAGCEnabled);
}

HRESULT CAudioRecord2::put_AGCEnabled(VARIANT_BOOL value)
{
    mAGCEnabled = normalised(value);
    // Destroys the writer when the gain goes off; the first tick after it is on again builds a
    // fresh one.
    if (!isTrue(value))
        mGainWriter.reset();
    return TWK_S_OK;
}

// Reading does not clear the number; the next start, stop or format change does.
HRESULT CAudioRecord2::get_LastErrorNum(ErrorConstants* value)
{
    return giveOut(value, static_cast<ErrorConstants>(mLastError));
}

// ---------------------------------------------------------------------------
// Device selection

HRESULT CAudioRecord2::get_devInputCount(int16_t* value)
{
    return giveOut(value, mDevInputCount);
}

HRESULT CAudioRecord2::get_devInputName(std::string* value)
{
    return giveOut(value, mDevInputName);
}

HRESULT CAudioRecord2::get_devInput(int16_t* value)
{
    return giveOut(value, mDevInput);
}

HRESULT CAudioRecord2::get_devSrcEnabled(VARIANT_BOOL* value)
{
    return giveOut(value, mDevSrcEnabled);
}

// Takes a number from 0, the mapper, to the device count, and clamps others. It tests the device,
// then finds its mixer and the way sources are selected. Ignored while recording.
HRESULT CAudioRecord2::put_devInput(int16_t value)
{
    if (mRecording)
        return TWK_S_OK;
    wavein::QuietAlsa quiet;
    mDevInput = std::clamp<int16_t>(value, 0, mDevInputCount);
    // Stays empty for a number beyond the list; the test below is then skipped and the device
    // counts as not enabled.
    wavein::DeviceInfo info;
    if (mDevInput == 0)
        info = wavein::mapperDevice();
    else if (mDevInput <= static_cast<int16_t>(mDevices.size()))
        info = mDevices[mDevInput - 1];
    mDevInputName = info.productName;
    mDevSrcEnabled = TWK_FALSE;
    // The writer holds the lines of the mixer chosen before.
    mGainWriter.reset();
    // Comes before the test, since the device kept from a past recording may be the very one to be
    // opened.
    closeDevice();
    if (!info.pcmName.empty()) {
        WaveFormat test; // 44100 Hz, 16 bits, stereo
        WaveInDevice probe;
        // Opened to see whether it can be and closed again straight away; startDevice opens it
        // with the real format.
        if (probe.open(info.pcmName, test, nullptr, nullptr) == wavein::kOk) {
            mDevSrcEnabled = TWK_TRUE;
            probe.close();
        }
    }
    // The name must be set by now, as the scan compares mixers with it, and the list check needs
    // the rows that the scan fills.
    ScanMixer();
    mListSelect = toBool(HasListSelect());
    mScanSession.reset();
    return TWK_S_OK;
}

// ---------------------------------------------------------------------------
// Mixer

void CAudioRecord2::ScanMixer()
{
    for (RecordingLine& line : mLines)
        line = {};
    mSrcInputCount = -1;
    mMixerNumber = -1;
    const std::vector<MixerInfo> mixers = listMixers();
    auto matches = [&](const std::string& product) {
        // Compares by the start of the mixer's name without its last four characters, but with at
        // least three: "Front Mic 02" must appear in the device name as "Front Mi".
        const int p = std::max<int>(static_cast<int>(product.size()) - 4, 3);
        const std::string prefix =
            product.substr(0, std::min<size_t>(product.size(), static_cast<size_t>(p)));
        return mDevInputName.find(prefix) != std::string::npos;
    };
    int rows = 0;
    // With a single mixer and a single device they are taken to belong together, whatever their
    // names.
    const bool shortcut = mixers.size() == 1 && mDevInputCount == 1;
    for (size_t number = 0; number < mixers.size(); ++number) {
        if (!shortcut && !matches(mixers[number].productName))
            continue;
        mMixerNumber = static_cast<int16_t>(number);
        mMixerInfo = mixers[number];
        // The scan and the list check after it share one connection.
        mScanSession = std::make_unique<MixerSession>(mMixerInfo);
        Mixer m;
        // The mixer number stays set but there are no rows, so the count ends at -1.
        if (!m.open(mMixerInfo))
            break;
        rows = 0;
        bool failed = false;
        // Rows beyond the 20 that mLines holds are passed over, and names are cut to 64
        // characters.
        auto addRow = [&](const LineInfo& line) {
            if (rows >= 20)
                return;
            mLines[rows] = {line.name.substr(0, 64), line.lineId, line.componentType};
            ++rows;
        };
        for (uint32_t d = 0; d < m.destinationCount() && !failed; ++d) {
            LineInfo dest;
            if (!m.destination(d, &dest)) {
                failed = true;
                break;
            }
            std::vector<LineInfo> sources;
            for (uint32_t s = 0; s < dest.sources; ++s) {
                LineInfo src;
                if (!m.source(d, s, &src)) {
                    // Leaves the inner loop alone: a recording destination is still added with the
                    // sources read so far, and then the outer loop ends.
                    failed = true;
                    break;
                }
                sources.push_back(src);
            }
            if (dest.componentType == kComponentDstWaveIn) {
                addRow(dest);
                for (const LineInfo& src : sources)
                    addRow(src);
            }
        }
        // A matching mixer without a recording destination is passed over for the next one that
        // matches.
        if (rows > 0 || failed || shortcut)
            break;
        mMixerNumber = -1;
    }
    // The highest row number and not the number of rows: a destination with three sources makes 4
    // rows and a count of 3. With no rows it is -1.
    if (mMixerNumber >= 0)
        mSrcInputCount = static_cast<int16_t>(rows - 1);
}

bool CAudioRecord2::openMixer(Mixer& m)
{
    return mMixerNumber >= 0 && m.open(mMixerInfo);
}

// Opens the mixer into the caller's object, which stays open for the reads and writes that follow.
// A negative line id marks an empty row. Callers that pass type 0 want the full list in all and
// look at that, not at the result.
bool CAudioRecord2::findControl(Mixer& m, int row, uint32_t wantedType, LineInfo* line, ControlInfo* control,
                                std::vector<ControlInfo>* all)
{
    if (row < 0 || row >= 20 || mLines[row].lineId < 0 || !openMixer(m))
        return false;
    return findLineControl(m, static_cast<uint32_t>(mLines[row].lineId), wantedType, line, control, all);
}

// Tells how sources are chosen on this mixer: by a list control on the recording destination or,
// without one, by the mute switch of each source.
bool CAudioRecord2::HasListSelect()
{
    Mixer m;
    LineInfo line;
    ControlInfo control;
    std::vector<ControlInfo> all;
    if (mLines[0].lineId < 0)
        return false;
    findControl(m, 0, 0, &line, &control, &all);
    for (const ControlInfo& c : all)
        if ((c.type & kClassMask) == kClassList)
            return true;
    return false;
}

bool CAudioRecord2::ReadSourceVolume()
{
    // Cleared first, so a failed read leaves both flags False while the last known volume and
    // balance stay.
    mSrcVolumeEnabled = mSrcVolumeBalanceEnabled = TWK_FALSE;
    Mixer m;
    if (mSrcInput < 0 || mSrcInput >= 20 || mLines[mSrcInput].lineId < 0 || !openMixer(m))
        return false;
    LineVolume v;
    const bool ok = readLineVolume(m, static_cast<uint32_t>(mLines[mSrcInput].lineId), &v);
    mSrcVolumeEnabled = toBool(v.enabled);
    mSrcVolumeBalanceEnabled = toBool(v.balanceEnabled);
    if (ok) {
        mSrcVolume = v.volume;
        mSrcVolumeBalance = v.balance;
    }
    return ok;
}

bool CAudioRecord2::WriteSourceVolume()
{
    Mixer m;
    if (mSrcInput < 0 || mSrcInput >= 20 || mLines[mSrcInput].lineId < 0 || !openMixer(m))
        return false;
    // Volume and balance are written together, so changing one also writes the stored value of the
    // other.
    return writeLineVolume(m, static_cast<uint32_t>(mLines[mSrcInput].lineId), mSrcVolume,
                           &mSrcVolumeBalance);
}

// The list belongs to the destination in row 0; the entry wanted is the one for the current
// source. The mixer stays open in m for the write.
bool CAudioRecord2::findListControl(Mixer& m, ControlInfo* control, int* matching,
                                    std::vector<int32_t>* values)
{
    if (mLines[0].lineId < 0 || mSrcInput < 0 || mSrcInput >= 20 || mLines[mSrcInput].lineId < 0 ||
        !openMixer(m))
        return false;
    return findListItem(m, static_cast<uint32_t>(mLines[0].lineId),
                        static_cast<uint32_t>(mLines[mSrcInput].lineId), mLines[mSrcInput].componentType,
                        control, matching, values);
}

bool CAudioRecord2::ReadListSelect()
{
    bool selected = false, result = false;
    Mixer m;
    if (mLines[0].lineId >= 0 && mSrcInput >= 0 && mSrcInput < 20 && mLines[mSrcInput].lineId >= 0 &&
        openMixer(m))
        result = readListSelect(m, static_cast<uint32_t>(mLines[0].lineId),
                                static_cast<uint32_t>(mLines[mSrcInput].lineId),
                                mLines[mSrcInput].componentType, &selected);
    // The flag is stored even when the read fails, as False; the result tells get_srcSelect
    // whether selecting is possible.
    mSrcSelect = toBool(selected);
    return result;
}

bool CAudioRecord2::WriteListSelect()
{
    Mixer m;
    ControlInfo control;
    int matching = -1;
    std::vector<int32_t> values;
    if (!findListControl(m, &control, &matching, &values))
        return false;
    // These two kinds allow one choice, so the others are cleared. A multiple-choice list keeps
    // what is already selected.
    if (control.type == kTypeSingleSelect || control.type == kTypeMux)
        std::fill(values.begin(), values.end(), 0);
    values[matching] = 1;
    if (m.writeValues(control, 1, values))
        return true;
    // If the mixer refuses 1 as the selected value, the same entry is tried once more with -1.
    values[matching] = -1;
    return m.writeValues(control, 1, values);
}

bool CAudioRecord2::ReadMuteSelect()
{
    bool selected = false, result = false;
    Mixer m;
    if (mSrcInput >= 0 && mSrcInput < 20 && mLines[mSrcInput].lineId >= 0 && openMixer(m))
        result = readMuteSelect(m, static_cast<uint32_t>(mLines[mSrcInput].lineId), &selected);
    mSrcSelect = toBool(selected);
    return result;
}

bool CAudioRecord2::WriteMuteSelect()
{
    Mixer m;
    LineInfo line;
    ControlInfo control;
    std::vector<int32_t> values;
    // The read ahead of the write tests that the control answers.
    if (!findControl(m, mSrcInput, kTypeMute, &line, &control) || !m.readValues(control, 1, &values))
        return false;
    // Selecting is the opposite of muting: a selected source gets 0, any other 1.
    return m.writeValues(control, 1, {isTrue(mSrcSelect) ? 0 : 1});
}

void CAudioRecord2::ScanAdvancedControls()
{
    // Stays at -1 on the early return, which tells clients that there are no such controls.
    mSrcAdvancedCount = -1;
    for (AdvancedRow& row : mAdvanced) {
        TwkVariantClear(&row.value);
        row = AdvancedRow{};
    }
    Mixer m;
    LineInfo line;
    ControlInfo unused;
    std::vector<ControlInfo> all;
    findControl(m, mSrcInput, 0, &line, &unused, &all);
    if (all.empty())
        return;
    int rows = 0;
    for (size_t position = 0; position < all.size() && rows < 10; ++position) {
        const ControlInfo& c = all[position];
        // Controls with properties of their own and the level meters are left out; what remains is
        // shown by row.
        if (c.type == kTypeVolume || c.type == kTypeMute || c.type == kTypeSingleSelect ||
            c.type == kTypeMux || c.type == kTypeMultipleSelect || c.type == kTypeMixer ||
            c.type == kTypePeakMeter || c.type == kTypeSignedMeter || c.type == kTypeUnsignedMeter)
            continue;
        std::vector<int32_t> values;
        // The first control that cannot be read ends the scan; the rows before it are kept.
        if (!m.readValues(c, 1, &values) || values.empty())
            break;
        AdvancedRow& row = mAdvanced[rows];
        TwkVariantInit(&row.value);
        // Unsigned units (faders, bass, treble) share that bit: the whole field decides.
        if ((c.type & kUnitsMask) == kUnitsBoolean) {
            row.value.vt = TWK_VT_BOOL;
            row.value.u.boolVal = values[0] != 0 ? 1 : 0;
        } else {
            row.value.vt = TWK_VT_I4;
            row.value.u.lVal = values[0];
        }
        row.name = c.name.substr(0, 64);
        // The place in the full list and not among the rows shown, so WriteAdvancedControl can
        // find the same control again.
        row.position = static_cast<uint32_t>(position);
        ++rows;
    }
    mSrcAdvancedCount = static_cast<int16_t>(rows - 1);
}

bool CAudioRecord2::WriteAdvancedControl(int row)
{
    Mixer m;
    LineInfo line;
    ControlInfo unused;
    std::vector<ControlInfo> all;
    findControl(m, mSrcInput, 0, &line, &unused, &all);
    // The controls are listed afresh, and the list may be shorter than it was at the scan.
    if (mAdvanced[row].position >= all.size())
        return false;
    const ControlInfo& c = all[mAdvanced[row].position];
    std::vector<int32_t> values;
    // The present values are read first, because just the first is replaced and any others are
    // written back unchanged.
    if (!m.readValues(c, 1, &values) || values.empty())
        return false;
    const VARIANT& v = mAdvanced[row].value;
    int32_t value;
    // A switch or button takes the low 16 bits, so an integer of 65536 counts as 0. The 16-bit
    // member also reads a stored Boolean, as both share the union's storage.
    if ((c.type & kClassMask) == kClassSwitch || (c.type & kSubclassButton))
        value = static_cast<int16_t>(v.vt == TWK_VT_I4 ? static_cast<int16_t>(v.u.lVal) : v.u.iVal);
    else
        value = v.vt == TWK_VT_I2 || v.vt == TWK_VT_BOOL ? v.u.iVal : v.u.lVal;
    values[0] = value;
    return m.writeValues(c, 1, values);
}

HRESULT CAudioRecord2::get_srcInputCount(int16_t* value)
{
    return giveOut(value, mSrcInputCount);
}

HRESULT CAudioRecord2::get_srcInputName(std::string* value)
{
    return giveOut(value, (mSrcInput >= 0 && mSrcInput < 20 && mLines[mSrcInput].lineId >= 0)
                              ? mLines[mSrcInput].name
                              : std::string());
}

HRESULT CAudioRecord2::get_srcInput(int16_t* value)
{
    return giveOut(value, mSrcInput);
}

HRESULT CAudioRecord2::put_srcInput(int16_t value)
{
    // Above the last row the last one is taken; a negative number, also from a count of -1,
    // becomes 0.
    mSrcInput = std::min<int16_t>(value, mSrcInputCount);
    if (mSrcInput < 0)
        mSrcInput = 0;
    // Volume, selection and further controls all belong to the chosen source, so each is read
    // again after the change.
    ReadSourceVolume();
    VARIANT_BOOL unused;
    // Called for what it stores: put_srcSelect compares with the value refreshed here.
    get_srcSelect(&unused);
    ScanAdvancedControls();
    return TWK_S_OK;
}

HRESULT CAudioRecord2::get_srcVolumeEnabled(VARIANT_BOOL* value)
{
    return giveOut(value, mSrcVolumeEnabled);
}

HRESULT CAudioRecord2::get_srcVolume(int32_t* value)
{
    // Asks the mixer each time, so a change made elsewhere is seen; if the read fails, the last
    // known volume is returned.
    ReadSourceVolume();
    return giveOut(value, mSrcVolume);
}

HRESULT CAudioRecord2::put_srcVolume(int32_t value)
{
    // Brought into range first. The outcome of the write is not reported; a client can read the
    // volume back.
    mSrcVolume = std::clamp(value, 0, 65535);
    WriteSourceVolume();
    return TWK_S_OK;
}

HRESULT CAudioRecord2::get_srcVolumeBalanceEnabled(VARIANT_BOOL* value)
{
    return giveOut(value, mSrcVolumeBalanceEnabled);
}

HRESULT CAudioRecord2::get_srcVolumeBalance(int16_t* value)
{
    ReadSourceVolume();
    return giveOut(value, mSrcVolumeBalance);
}

HRESULT CAudioRecord2::put_srcVolumeBalance(int16_t value)
{
    mSrcVolumeBalance = std::clamp<int16_t>(value, 0, 100);
    WriteSourceVolume();
    return TWK_S_OK;
}

HRESULT CAudioRecord2::get_srcSelectEnabled(VARIANT_BOOL* value)
{
    return giveOut(value, mSrcSelectEnabled);
}

HRESULT CAudioRecord2::get_srcSelect(VARIANT_BOOL* value)
{
    mSrcSelect = TWK_FALSE;
    // One read fills both properties: the result says whether the source can be selected, and
    // mSrcSelect is set along the way.
    mSrcSelectEnabled = toBool(isTrue(mListSelect) ? ReadListSelect() : ReadMuteSelect());
    return giveOut(value, mSrcSelect);
}

HRESULT CAudioRecord2::put_srcSelect(VARIANT_BOOL value)
{
    value = normalised(value);
    // Compares with the stored state, not with the mixer, and writes nothing when they agree.
    if (value == mSrcSelect)
        return TWK_S_OK;
    mSrcSelect = value;
    if (isTrue(mListSelect))
        WriteListSelect();
    else
        WriteMuteSelect();
    return TWK_S_OK;
}

HRESULT CAudioRecord2::get_srcAdvancedCount(int16_t* value)
{
    return giveOut(value, mSrcAdvancedCount);
}

HRESULT CAudioRecord2::get_srcAdvancedName(int16_t index, std::string* value)
{
    // The count is the highest valid index, hence <=; at -1 no index passes.
    return giveOut(value, (index >= 0 && index <= mSrcAdvancedCount) ? mAdvanced[index].name : std::string());
}

HRESULT CAudioRecord2::get_srcAdvancedValue(int16_t index, VARIANT* value)
{
    if (!value)
        return TWK_E_POINTER;
    // An index out of range still succeeds and gives back an empty value.
    TwkVariantInit(value);
    if (index >= 0 && index <= mSrcAdvancedCount)
        *value = mAdvanced[index].value; // Boolean or integer: nothing to copy deeply
    return TWK_S_OK;
}

HRESULT CAudioRecord2::put_srcAdvancedValue(int16_t index, const VARIANT& value)
{
    if (index < 0 || index > mSrcAdvancedCount)
        return TWK_S_OK;
    VARIANT stored;
    TwkVariantInit(&stored);
    // Integers and floats are all stored as 32-bit integers, so a row holds either that or a
    // Boolean. A float is rounded, halves away from zero: 2.5 becomes 3.
    switch (value.vt) {
    case TWK_VT_BOOL:
        stored.vt = TWK_VT_BOOL, stored.u.boolVal = value.u.boolVal;
        break;
    case TWK_VT_I2:
        stored.vt = TWK_VT_I4, stored.u.lVal = value.u.iVal;
        break;
    case TWK_VT_I4:
        stored.vt = TWK_VT_I4, stored.u.lVal = value.u.lVal;
        break;
    case TWK_VT_R4:
        stored.vt = TWK_VT_I4, stored.u.lVal = static_cast<int32_t>(std::lround(value.u.fltVal));
        break;
    default:
        return TWK_S_OK; // nothing that converts to a control value
    }
    // Stored before the write, which takes its value from the row. If the mixer refuses it, the
    // row keeps the new value until the next scan.
    mAdvanced[index].value = stored;
    WriteAdvancedControl(index);
    return TWK_S_OK;
}

} // namespace tarnwick
