// The capture object AudioRecord2: device and block queue, tick, filters,
// meter, voice gate, automatic gain and mixer control.
#pragma once

#include "capture/CBlocksLine.h"
#include "capture/CFilter.h"
#include "capture/CTimer.h"
#include "capture/MixerDevice.h"
#include "capture/Tarnwick.h"
#include "capture/WaveIn.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

// Recording turns on CAudioRecord2, which receives finished device blocks through a static
// callback, keeps audio in a history buffer and hands it out through ReceiveArray and
// GetCurrentArray. A timer tick is the second path: it measures the two channel levels, and their
// mean feeds the voice gate and the gain control. Results reach clients as events fired by the
// embedded connection point. Counters declared atomic may be touched from more than one thread,
// while the remaining plain state relies on being used from one thread at a time.
class CAudioRecord2;
class GainWriter;

// The calling thread's error information, taken (the C entry point's work).
HRESULT takeErrorInfo(ErrorInfo* info);
// The text of a result code; never null.
const char* errorText(HRESULT code);

// The one connection point, for _IAudioRecord2Events; it also fires the events.
class CProxy_IAudioRecord2Events : public IConnectionPoint {
public:
    // Stores a back pointer without taking a reference. This object is a member of the recorder it
    // points to, so a counted reference would be a cycle that keeps the recorder alive for good.
    explicit CProxy_IAudioRecord2Events(CAudioRecord2* owner) : mOwner(owner) {}
    ~CProxy_IAudioRecord2Events();

    HRESULT QueryInterface(const GUID& iid, void** object) override;
    // The connection point is embedded in the recorder, so its lifetime is the recorder's.
    // Reaching a count of zero here must not delete this object by itself.
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT GetConnectionInterface(GUID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, uint32_t* cookie) override;
    HRESULT Unadvise(uint32_t cookie) override;

    HRESULT Fire_EndArrayRecord(int32_t nBlock);
    HRESULT Fire_Timer(int32_t CurrentSamples, int32_t LevelLeft, int32_t LevelRight);
    HRESULT Fire_GainChange(int32_t newVolume);

private:
    // The three Fire_ methods differ in event number and argument count: one value for a finished
    // block or a gain change, three for a tick. A sink may call back into Advise, which can grow
    // mSinks, so no iterator or reference into the vector may be held across a call to a sink.
    HRESULT fire(int32_t dispid, const int32_t* args, uint32_t count);
    CAudioRecord2* mOwner;
    std::vector<IDispatch*> mSinks; // empty slots stay, so cookies stay valid
};

// One set of IUnknown overrides here serves the four interface bases, which is how they share a
// single count. The class is final, so nothing further can override what the callbacks and the
// tick rely on.
class CAudioRecord2 final : public IAudioRecord2,
                            public ISupportErrorInfo,
                            public IConnectionPointContainer,
                            public IObjectSafety {
public:
    // outer: the controlling unknown when the object is aggregated, else null.
    explicit CAudioRecord2(IUnknown* outer = nullptr);
    // Must be defined where GainWriter is a complete type, because destroying the unique_ptr to it
    // needs the full class. Defaulting the destructor in this header, where only a forward
    // declaration is visible, would not compile.
    ~CAudioRecord2();
    HRESULT FinalConstruct();
    // The object's own IUnknown, which an aggregating object holds; it never
    // delegates. Without an outer object the interfaces answer the same.
    IUnknown* innerUnknown() { return &mInner; }

    // IUnknown (the interfaces share one count)
    HRESULT QueryInterface(const GUID& iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // IDispatch
    HRESULT GetTypeInfoCount(uint32_t* count) override;
    HRESULT GetTypeInfo(uint32_t index, uint32_t locale, void** typeInfo) override;
    HRESULT GetIDsOfNames(const GUID& iid, const char* const* names, uint32_t count, uint32_t locale,
                          int32_t* dispids) override;
    HRESULT Invoke(int32_t dispid, const GUID& iid, uint32_t locale, uint16_t flags, VARIANT* args,
                   uint32_t argCount, VARIANT* result) override;

    // IAudioRecord2
    HRESULT _OnTimer() override;
    HRESULT RestartDevice() override;
    HRESULT StartDevice() override;
    HRESULT StopDevice() override;
    // Default arguments bind to the static type of the call. A caller holding an IAudioRecord2
    // pointer gets the defaults declared there, not these, so the two declarations must agree.
    HRESULT SetFormatArray(FrequencyConstants Frequency = FQ_44_KHZ,
                           ChannelsConstants nChannels = STEREO) override;
    HRESULT ReceiveArray(std::vector<int16_t>* WavArray) override;
    // Takes milliseconds despite its name, and SamplesToSec likewise gives milliseconds back. At
    // 44100 Hz, 500 ms is 22050 samples of one channel.
    HRESULT SecToSamples(int32_t Millisec, int32_t* Samples) override;
    HRESULT SamplesToSec(int32_t Samples, int32_t* Millisec) override;
    HRESULT GetCurrentArray(int32_t nSamples, std::vector<int16_t>* Buffer) override;
    HRESULT get_ArrayChannels(ChannelsConstants* value) override;
    HRESULT get_ArrayFrequency(FrequencyConstants* value) override;
    HRESULT get_nSamplesCurrent(int32_t* value) override;
    HRESULT get_nSamplesReceive(int32_t* value) override;
    HRESULT get_TimerEnabled(VARIANT_BOOL* value) override;
    HRESULT put_TimerEnabled(VARIANT_BOOL value) override;
    HRESULT get_TimerInterval(int16_t* value) override;
    HRESULT put_TimerInterval(int16_t value) override;
    HRESULT get_BufferSize(int32_t* value) override;
    HRESULT put_BufferSize(int32_t value) override;
    HRESULT get_NotchFilterFrequency(float* value) override;
    HRESULT put_NotchFilterFrequency(float value) override;
    HRESULT get_NotchFilterEnabled(VARIANT_BOOL* value) override;
    HRESULT put_NotchFilterEnabled(VARIANT_BOOL value) override;
    HRESULT get_HighPassFilterEnabled(VARIANT_BOOL* value) override;
    HRESULT put_HighPassFilterEnabled(VARIANT_BOOL value) override;
    HRESULT get_LowPassFilterEnabled(VARIANT_BOOL* value) override;
    HRESULT put_LowPassFilterEnabled(VARIANT_BOOL value) override;
    HRESULT get_HighPassFilterFrequency(float* value) override;
    HRESULT put_HighPassFilterFrequency(float value) override;
    HRESULT get_LowPassFilterFrequency(float* value) override;
    HRESULT put_LowPassFilterFrequency(float value) override;
    HRESULT get_LastErrorNum(ErrorConstants* value) override;
    HRESULT get_devInputCount(int16_t* value) override;
    HRESULT get_devInputName(std::string* value) override;
    HRESULT get_devInput(int16_t* value) override;
    HRESULT put_devInput(int16_t value) override;
    HRESULT get_devSrcEnabled(VARIANT_BOOL* value) override;
    HRESULT get_srcInputCount(int16_t* value) override;
    HRESULT get_srcInputName(std::string* value) override;
    HRESULT get_srcInput(int16_t* value) override;
    HRESULT put_srcInput(int16_t value) override;
    HRESULT get_srcVolumeEnabled(VARIANT_BOOL* value) override;
    HRESULT get_srcVolume(int32_t* value) override;
    HRESULT put_srcVolume(int32_t value) override;
    HRESULT get_srcVolumeBalanceEnabled(VARIANT_BOOL* value) override;
    HRESULT get_srcVolumeBalance(int16_t* value) override;
    HRESULT put_srcVolumeBalance(int16_t value) override;
    HRESULT get_srcSelectEnabled(VARIANT_BOOL* value) override;
    HRESULT get_srcSelect(VARIANT_BOOL* value) override;
    HRESULT put_srcSelect(VARIANT_BOOL value) override;
    HRESULT get_srcAdvancedCount(int16_t* value) override;
    HRESULT get_srcAdvancedName(int16_t index, std::string* value) override;
    HRESULT get_srcAdvancedValue(int16_t index, VARIANT* value) override;
    HRESULT put_srcAdvancedValue(int16_t index, const VARIANT& value) override;
    HRESULT get_AccuAttackTime(int32_t* value) override;
    HRESULT put_AccuAttackTime(int32_t value) override;
    HRESULT get_AccuAttackLevel(int32_t* value) override;
    HRESULT put_AccuAttackLevel(int32_t value) override;
    HRESULT get_AccuReleaseTime(int32_t* value) override;
    HRESULT put_AccuReleaseTime(int32_t value) override;
    HRESULT get_AccuReleaseLevel(int32_t* value) override;
    HRESULT put_AccuReleaseLevel(int32_t value) override;
    HRESULT get_AccuEnabled(VARIANT_BOOL* value) override;
    HRESULT put_AccuEnabled(VARIANT_BOOL value) override;
    HRESULT get_AGCLowLevel(int32_t* value) override;
    HRESULT put_AGCLowLevel(int32_t value) override;
    HRESULT get_AGCHighLevel(int32_t* value) override;
    HRESULT put_AGCHighLevel(int32_t value) override;
    HRESULT get_AGCAttackTime(int32_t* value) override;
    HRESULT put_AGCAttackTime(int32_t value) override;
    HRESULT get_AGCEnabled(VARIANT_BOOL* value) override;
    HRESULT put_AGCEnabled(VARIANT_BOOL value) override;

    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(const GUID& iid) override;
    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(void** enumerator) override;
    HRESULT FindConnectionPoint(const GUID& iid, IConnectionPoint** point) override;
    // IObjectSafety
    HRESULT GetInterfaceSafetyOptions(const GUID& iid, uint32_t* supported, uint32_t* enabled) override;
    HRESULT SetInterfaceSafetyOptions(const GUID& iid, uint32_t mask, uint32_t options) override;

    // The filter chain of ReceiveArray: each channel of the interleaved samples
    // through its own filters.
    void FilterBlock(const int16_t* source, int16_t* destination, int32_t n);
    // Recent audio ending 500 ms before the recording position.
    int32_t CopyRecentAudio(char* destination, int32_t byteCount);
    // Completed blocks that wait for ReceiveArray; at most maxWaitingBlocks().
    int32_t waitingBlocks() const { return mWaiting; }
    int32_t maxWaitingBlocks() const;
    bool gateOpen() const { return mGateOpen; }
    // The voice gate's step of the tick, given the mean of the two levels.
    void updateGate(int32_t mean);
    // Whether the recording device is open (a stopped recording still draining).
    bool deviceOpen() const { return mDevice && mDevice->isOpen(); }

    // Being static, it has no access to mLastError. Code that wants LastErrorNum to show the
    // failure has to set that field separately.
    static HRESULT ReportError(int32_t code);

private:
    friend class CProxy_IAudioRecord2Events;
    // Static because the device takes a plain function; the void pointer instance carries the
    // recorder across. Work done here may run outside the client's thread, so it should keep to
    // the atomic members.
    static void WaveInProc(WaveInDevice* device, uint32_t message, void* instance, WaveHeader* header);

    HRESULT startDevice();
    HRESULT stopDevice(bool reportGains);
    void closeDevice();
    void QueueBlock();
    void DrainBlocks();
    void BlockStep();
    // Returns 64 bits although the device's raw position is kept in 32. At 44100 frames a second a
    // signed 32-bit count runs out after about 13.5 hours, and mLastRawPosition gives the previous
    // reading to compare with.
    int64_t ReadPosition();
    void freeHistory();
    // Takes 64 bits so that a large product of rate, channels and time arrives whole and can be
    // refused, since mHistorySize holds only 32 bits. The result must be checked before the
    // history is used.
    bool allocateHistory(int64_t bytes);
    void writeHistory(const char* data, uint32_t n);
    void readHistory(int64_t from, int64_t to, char* destination) const;
    // Filter coefficients depend on the sample rate as well as the cutoff, so a new format calls
    // for this just as a new frequency does.
    void setupFilters();
    void MeasureLevels(int32_t* left, int32_t* right);
    // Turns the gate times into whole ticks, so it has to run again when either a time or the
    // timer interval changes. With the defaults, 100 ms / 50 ms gives 2 attack ticks and 300 ms /
    // 50 ms gives 6 release ticks.
    void UpdateAccuTicks();
    void gainControl(int32_t mean);

    void ScanMixer();
    bool HasListSelect();
    bool ReadSourceVolume();
    bool WriteSourceVolume();
    bool ReadListSelect();
    bool WriteListSelect();
    bool ReadMuteSelect();
    bool WriteMuteSelect();
    void ScanAdvancedControls();
    bool WriteAdvancedControl(int row);
    bool openMixer(mixer::Mixer& m);
    // Passing null for all, the default, asks for the single control only. The row selects a
    // recording line, so it must lie within mLines.
    bool findControl(mixer::Mixer& m, int row, uint32_t wantedType, mixer::LineInfo* line,
                     mixer::ControlInfo* control, std::vector<mixer::ControlInfo>* all = nullptr);
    bool findListControl(mixer::Mixer& m, mixer::ControlInfo* control, int* matching,
                         std::vector<int32_t>* values);

    // The non-delegating IUnknown of the object.
    class Inner final : public IUnknown {
    public:
        explicit Inner(CAudioRecord2* owner) : mOwner(owner) {}
        HRESULT QueryInterface(const GUID& iid, void** object) override;
        uint32_t AddRef() override;
        uint32_t Release() override;

    private:
        CAudioRecord2* mOwner;
    };
    // Shared lookup behind the non-delegating QueryInterface. It must not forward to mOuter, or an
    // aggregating object asking for an interface would be sent back to itself.
    HRESULT innerQueryInterface(const GUID& iid, void** object);

    // Starts at 1, so the creator already owns a reference and must release it without a prior
    // AddRef.
    std::atomic<uint32_t> mRefs{1};
    IUnknown* mOuter = nullptr; // not held: the outer object holds us
    Inner mInner{this};
    CProxy_IAudioRecord2Events mConnectionPoint{this};
    uint32_t mSafetyOptions = 0;
    int32_t mLastError = NOERRORS;

    // Device, format and block queue
    WaveFormat mFormat;
    bool mRecording = false;
    std::unique_ptr<WaveInDevice> mDevice;
    // Non-owning; mDevice owns the device. Unlike the unique_ptr, this pointer can be read on one
    // thread while another replaces it.
    std::atomic<WaveInDevice*> mDeviceHandle{nullptr};
    bool mPolling = false;
    // Atomic, whereas mWaiting is a plain integer. Moving an update of mWaiting into the device
    // callback would be a data race.
    std::atomic<int32_t> mPendingBlocks{0};
    std::atomic<int32_t> mBlockNumber{0};
    int32_t mBufferSize = 10000;
    std::vector<char> mHistory;
    int32_t mHistorySize = 0;
    int32_t mHistoryStart = 0;
    std::vector<int16_t> mScratch1, mScratch2;
    int64_t mRecordingPosition = 0;
    int64_t mReceivedFrames = 0;
    int32_t mLastRawPosition = 0;
    // At 44100 Hz stereo with 16-bit samples, 500 ms is 22050 frames, or 88200 bytes of history.
    int32_t mLagMs = 500;
    // A plain flag can detect re-entry on the same thread, such as a client calling back from an
    // event, but it does not exclude a second thread.
    bool mBusy = false;
    bool mPositionGuard = false;
    CBlocksLine mBlocks;
    int32_t mWaiting = 0;

    // Timer
    VARIANT_BOOL mTimerEnabled = TWK_TRUE;
    int16_t mTimerInterval = 50;
    // The creating thread's queue: ticks go there whoever starts the recording.
    std::shared_ptr<Apartment> mApartment = Apartment::current();
    // Declared after mApartment, so it is built later and destroyed earlier than the queue its
    // ticks go to.
    CTimer mTimer;

    // Filters, one per channel
    CFilter mNotch[2], mHighPass[2], mLowPass[2];
    // With both pass filters on, the defaults leave roughly the band from 400 to 4000 Hz.
    float mNotchFrequency = 50.0f, mHighPassFrequency = 400.0f, mLowPassFrequency = 4000.0f;
    float mNotchQuality = 100, mHighPassQuality = 100, mLowPassQuality = 100;
    VARIANT_BOOL mNotchEnabled = TWK_FALSE, mHighPassEnabled = TWK_FALSE, mLowPassEnabled = TWK_FALSE;
    // Float working buffers kept as members, so their storage can be reused from block to block.
    std::vector<float> mFilterWork[2], mFilterScratch;

    // Meter, gate, gain
    int32_t mPrevLeft = 0, mPrevRight = 0;
    double mDecay = 0;
    int32_t mMeterDecayMs = 100;
    VARIANT_BOOL mAccuEnabled = TWK_FALSE;
    bool mGateOpen = true;
    // Both levels start at 50, so by default only the tick counts separate opening from closing.
    // These are compared with the mean of the two channels, so one loud and one silent channel
    // count as half.
    int32_t mAccuAttackLevel = 50, mAccuReleaseLevel = 50;
    int32_t mAccuAttackTime = 100, mAccuReleaseTime = 300;
    int32_t mAttackTicks = 2, mReleaseTicks = 6, mAttackCounter = 0, mReleaseCounter = 0;
    VARIANT_BOOL mAGCEnabled = TWK_FALSE;
    // The defaults leave a span of 20 between the low and high levels. Setting them equal would
    // remove that span.
    int32_t mAGCHighLevel = 80, mAGCLowLevel = 60, mAGCAttackTime = 100;
    double mGainStep = 5.0;

    // Device selection and mixer
    std::vector<wavein::DeviceInfo> mDevices;
    int16_t mDevInputCount = 0;
    int16_t mDevInput = 1;
    std::string mDevInputName;
    VARIANT_BOOL mDevSrcEnabled = TWK_FALSE;
    // -1 means no mixer, since 0 is a valid mixer number.
    int16_t mMixerNumber = -1;
    mixer::MixerInfo mMixerInfo; // the matched mixer, as it was listed
    // The automatic gain's passes over the lines, off the client's thread,
    // while it runs in a recording.
    std::unique_ptr<GainWriter> mGainWriter;
    // Held through a device selection's mixer scan.
    std::unique_ptr<mixer::MixerSession> mScanSession;
    struct RecordingLine {
        std::string name;
        // Wider than a 32-bit line identifier, so -1 cannot collide with a real one.
        int64_t lineId = -1;
        uint32_t componentType = 0;
    };
    // Fixed capacity: a scan must stop at 20 lines, and a row used as an index must stay from 0 to
    // 19.
    RecordingLine mLines[20];
    // Starts at -1 rather than 0, which keeps the initial state distinct from a scan that found no
    // lines.
    int16_t mSrcInputCount = -1;
    int16_t mSrcInput = 0;
    int32_t mSrcVolume = 0;
    int16_t mSrcVolumeBalance = 50;
    VARIANT_BOOL mSrcVolumeEnabled = TWK_FALSE, mSrcVolumeBalanceEnabled = TWK_FALSE;
    VARIANT_BOOL mListSelect = TWK_FALSE;
    VARIANT_BOOL mSrcSelect = TWK_FALSE, mSrcSelectEnabled = TWK_FALSE;
    struct AdvancedRow {
        std::string name;
        // The braces zero the value, so a row that has not been filled holds no stray type or
        // pointer.
        VARIANT value{};
        uint32_t position = 0;
    };
    // Room for ten controls, so valid rows run from 0 to 9.
    AdvancedRow mAdvanced[10];
    int16_t mSrcAdvancedCount = -1;
};

} // namespace tarnwick
