// The capture object's shell: interfaces, defaults by dispatch identifier,
// errors, settings that are refused or limited, the C functions and the
// registration in the registry store.
#include "capture/CAudioRecord2.h"
#include "capture/CaptureMath.h"

#include "CaptureTestSupport.h"
#include "platform/os/RegistryStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

using namespace tarnwick;
using namespace capturetest;

namespace {

// Reads a property the late-bound way, by number. The variant is initialised first, so a call that
// fails leaves an empty one and not leftover bytes. The identifier is added to the failure message
// because many tests share this helper.
TwkVariant invokeGet(IAudioRecord2* o, int32_t dispid, std::vector<TwkVariant> args = {})
{
    TwkVariant result;
    TwkVariantInit(&result);
    EXPECT_EQ(o->Invoke(dispid, IID_NULL, 0x400, TWK_DISPATCH_PROPERTYGET, args.data(),
                        static_cast<uint32_t>(args.size()), &result),
              TWK_S_OK)
        << dispid;
    return result;
}

// The tag and the union member have to agree: vt tells the receiver that lVal is the member to
// read.
TwkVariant i4(int32_t v)
{
    TwkVariant r;
    TwkVariantInit(&r);
    r.vt = TWK_VT_I4;
    r.u.lVal = v;
    return r;
}

// Fetches the error record of the call just made. Use it before calling the object again, because
// a later success leaves no error information behind.
ErrorInfo takeError()
{
    ErrorInfo info;
    EXPECT_EQ(GetErrorInfo(&info), TWK_S_OK);
    return info;
}

} // namespace

TEST(AudioRecord2, AnswersItsSixInterfacesAndNothingElse)
{
    Ref<IAudioRecord2> o = create();
    // The object's own interface is in the list as well, so asking for what the caller already
    // holds has to work too.
    for (const GUID* iid : {&IID_IUnknown, &IID_IAudioRecord2, &IID_ISupportErrorInfo, &IID_IDispatch,
                            &IID_IConnectionPointContainer, &IID_IObjectSafety}) {
        void* p = nullptr;
        EXPECT_EQ(o->QueryInterface(*iid, &p), TWK_S_OK);
        ASSERT_NE(p, nullptr);
        // Each successful QueryInterface adds a reference that the caller owns. Without this
        // Release the object would outlive the test and upset the unload checks in later ones.
        static_cast<IUnknown*>(p)->Release();
    }
    // None of these belongs to the object itself: connection points are reached through their
    // container, the factory is a separate object, the events interface is implemented by the
    // client, and the last one names a class.
    for (const GUID* iid :
         {&IID_IConnectionPoint, &IID_IClassFactory, &DIID__IAudioRecord2Events, &CLSID_AudioRecord2}) {
        // Starts as a non-null value, so the null found afterwards proves that the failed call
        // cleared the pointer.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(o->QueryInterface(*iid, &p), TWK_E_NOINTERFACE);
        EXPECT_EQ(p, nullptr);
    }
    Ref<ISupportErrorInfo> info;
    ASSERT_EQ(o->QueryInterface(IID_ISupportErrorInfo, info.out()), TWK_S_OK);
    EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IAudioRecord2), TWK_S_OK);
    // TWK_S_FALSE is a success code meaning "no"; error information is promised for IAudioRecord2
    // alone of these two.
    EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IDispatch), TWK_S_FALSE);
}

TEST(AudioRecord2, DoesNotDeclareItselfSafeForUntrustedCallers)
{
    Ref<IAudioRecord2> o = create();
    Ref<IObjectSafety> safety;
    ASSERT_EQ(o->QueryInterface(IID_IObjectSafety, safety.out()), TWK_S_OK);
    // 99 is a marker: the zeros expected below must have been written by the call.
    uint32_t supported = 99, enabled = 99;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), TWK_S_OK);
    EXPECT_EQ(supported, 0u);
    EXPECT_EQ(enabled, 0u);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IClassFactory, &supported, &enabled), TWK_E_NOINTERFACE);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, nullptr, &enabled), TWK_E_POINTER);
    // The second argument selects options and the third gives their values. Selecting 3 and
    // setting 3 asks to enable something and fails; selecting 3 with value 0 switches it off,
    // which is already so, and succeeds. Selecting 4 fails even with value 0.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 3, 3), TWK_E_FAIL);
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 3, 0), TWK_S_OK);
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 4, 0), TWK_E_FAIL);
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IClassFactory, 1, 1), TWK_E_NOINTERFACE);
}

TEST(AudioRecord2, LateBoundDefaultsByDispatchIdentifier)
{
    Ref<IAudioRecord2> o = create();
    // One double column serves all the variant types. The expected numbers are whole and small
    // enough to be exact in float and double, so plain equality works; a true boolean is -1.
    struct Case {
        const char* name;
        int32_t dispid;
        uint16_t vt;
        double value;
    };
    const std::vector<Case> cases = {
        {"ArrayChannels", 15, TWK_VT_I4, 2},
        {"ArrayFrequency", 16, TWK_VT_I4, 44100},
        {"nSamplesCurrent", 21, TWK_VT_I4, 0},
        {"nSamplesReceive", 22, TWK_VT_I4, 0},
        {"TimerEnabled", 23, TWK_VT_BOOL, -1},
        {"TimerInterval", 24, TWK_VT_I2, 50},
        {"BufferSize", 25, TWK_VT_I4, 10000},
        {"NotchFilterFrequency", 26, TWK_VT_R4, 50},
        {"NotchFilterEnabled", 27, TWK_VT_BOOL, 0},
        {"HighPassFilterEnabled", 28, TWK_VT_BOOL, 0},
        {"LowPassFilterEnabled", 29, TWK_VT_BOOL, 0},
        {"HighPassFilterFrequency", 30, TWK_VT_R4, 400},
        {"LowPassFilterFrequency", 31, TWK_VT_R4, 4000},
        {"LastErrorNum", 32, TWK_VT_I4, 0},
        {"AccuAttackTime", 71, TWK_VT_I4, 100},
        {"AccuAttackLevel", 72, TWK_VT_I4, -40},
        {"AccuReleaseTime", 73, TWK_VT_I4, 300},
        {"AccuReleaseLevel", 74, TWK_VT_I4, -40},
        {"AccuEnabled", 75, TWK_VT_BOOL, 0},
        {"AGCLowLevel", 90, TWK_VT_I4, -30},
        {"AGCHighLevel", 91, TWK_VT_I4, -10},
        {"AGCAttackTime", 92, TWK_VT_I4, 100},
        {"AGCEnabled", 93, TWK_VT_BOOL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t dispid = 0;
        const char* name = c.name;
        // Looking the identifier up by name and then reading by the number in the table ties the
        // two together: a row passes only if both lead to the same property.
        EXPECT_EQ(o->GetIDsOfNames(IID_NULL, &name, 1, 0x400, &dispid), TWK_S_OK);
        EXPECT_EQ(dispid, c.dispid);
        TwkVariant v = invokeGet(o.get(), c.dispid);
        ASSERT_EQ(v.vt, c.vt);
        // Only the union member named by vt may be read, and the assertion above has settled which
        // one that is.
        const double got = v.vt == TWK_VT_I2     ? v.u.iVal
                           : v.vt == TWK_VT_BOOL ? v.u.boolVal
                           : v.vt == TWK_VT_R4   ? v.u.fltVal
                                                 : v.u.lVal;
        EXPECT_EQ(got, c.value);
    }
    const char* unknown = "NoSuchMember";
    int32_t dispid = 0;
    EXPECT_EQ(o->GetIDsOfNames(IID_NULL, &unknown, 1, 0x400, &dispid), TWK_DISP_E_UNKNOWNNAME);
    TwkVariant r;
    // Identifier 12 answers no method call, and the result is an error of its own, different from
    // the one for an unknown name.
    EXPECT_EQ(o->Invoke(12, IID_NULL, 0, TWK_DISPATCH_METHOD, nullptr, 0, &r), TWK_DISP_E_MEMBERNOTFOUND);

    // Methods by identifier: SecToSamples (7) and SetFormatArray (5) without arguments.
    TwkVariant ms = i4(1000);
    // At the default rate, 1000 ms come to 44100 samples. This has to run before the format is
    // changed below.
    EXPECT_EQ(o->Invoke(7, IID_NULL, 0, TWK_DISPATCH_METHOD, &ms, 1, &r), TWK_S_OK);
    EXPECT_EQ(r.u.lVal, 44100);
    // Moves away from the defaults first. Otherwise the call without arguments could do nothing
    // and the 44100 Hz and two channels below would still be found.
    o->SetFormatArray(FQ_8_KHZ, MONO);
    EXPECT_EQ(o->Invoke(5, IID_NULL, 0, TWK_DISPATCH_METHOD, nullptr, 0, &r), TWK_S_OK);
    EXPECT_EQ(invokeGet(o.get(), 16).u.lVal, 44100);
    EXPECT_EQ(invokeGet(o.get(), 15).u.lVal, 2);
    // A put by identifier.
    TwkVariant size = i4(50);
    // A size that is too small is raised, not refused: 50 is accepted with TWK_S_OK and reads back
    // as 100.
    EXPECT_EQ(o->Invoke(25, IID_NULL, 0, TWK_DISPATCH_PROPERTYPUT, &size, 1, nullptr), TWK_S_OK);
    EXPECT_EQ(invokeGet(o.get(), 25).u.lVal, 100) << "a block has at least 100 frames";
}

TEST(AudioRecord2, UnsupportedFormatsFailAndKeepTheFormat)
{
    Ref<IAudioRecord2> o = create();
    // A format other than the default, so that falling back to 44.1 kHz stereo after a refusal
    // would be noticed.
    ASSERT_EQ(o->SetFormatArray(FQ_22_KHZ, MONO), TWK_S_OK);
    struct Case {
        int32_t rate, channels;
    };
    // Each pair has exactly one bad half: 88200, 96000 and 44101 are bad rates with usable channel
    // counts, while 3 and 0 are bad channel counts with usable rates.
    for (const Case& c : {Case{88200, 2}, Case{96000, 1}, Case{44100, 3}, Case{44101, 2}, Case{8000, 0}}) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(o->SetFormatArray(static_cast<FrequencyConstants>(c.rate),
                                    static_cast<ChannelsConstants>(c.channels)),
                  static_cast<HRESULT>(0x80040304));
        // Taken before the getters below, since further calls on the object may replace the error
        // information.
        const ErrorInfo info = takeError();
        EXPECT_EQ(info.description, "Format is not supported.");
        EXPECT_EQ(info.source, "Tarnwick.AudioRecord2.2");
        EXPECT_TRUE(info.iid == IID_IAudioRecord2);
        ErrorConstants last{};
        o->get_LastErrorNum(&last);
        EXPECT_EQ(last, FORMATNOTSUPPORT);
        FrequencyConstants rate{};
        ChannelsConstants channels{};
        o->get_ArrayFrequency(&rate);
        o->get_ArrayChannels(&channels);
        EXPECT_EQ(rate, FQ_22_KHZ);
        EXPECT_EQ(channels, MONO);
    }
    // A good format after the failures has to clear both records of the error, the object's last
    // error number and the error information.
    EXPECT_EQ(o->SetFormatArray(FQ_48_KHZ, STEREO), TWK_S_OK);
    ErrorConstants last{};
    o->get_LastErrorNum(&last);
    EXPECT_EQ(last, NOERRORS);
    EXPECT_EQ(GetErrorInfo(nullptr), TWK_S_FALSE) << "success leaves no error information";
}

TEST(AudioRecord2, EveryErrorCodeHasItsResultAndText)
{
    struct Case {
        int32_t code;
        uint32_t hr;
        const char* text;
    };
    // The last row is a code outside the known range; it falls back to the same result and text as
    // UNEXPECTED.
    const std::vector<Case> cases = {
        {BUSY, 0x80040301, "Busy error."},
        {MEMORY, 0x80040302, "Exceeded available memory."},
        {INPDRIVER, 0x80040306, "Input Driver error."},
        {INVALIDPARAM, 0x8004030B, "Invalid parameter(argument)."},
        {CONTROLNOTINSTALLED, 0x8004030D, "Control(object) isn't installed."},
        {STREAM, 0x8004030F, "The stream is closed or unavailable."},
        {UNEXPECTED, 0x80040300, "Unexpected error."},
        {-99, 0x80040300, "Unexpected error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CAudioRecord2::ReportError(c.code), static_cast<HRESULT>(c.hr));
        EXPECT_EQ(takeError().description, c.text);
    }
    // The results follow the codes in step: -10 gives -9 + 10 = 1 and so 0x80040301, and -24 gives
    // 15 and so 0x8004030F. A new code inserted in the middle would shift the results that clients
    // compare with.
    for (int32_t code = -10; code >= -24; --code)
        EXPECT_EQ(static_cast<uint32_t>(CAudioRecord2::ReportError(code)), 0x80040300u + uint32_t(-9 - code));
    // Takes the record left by the loop, so that the last check shows only whether reporting
    // NOERRORS creates one.
    GetErrorInfo(nullptr);
    EXPECT_EQ(CAudioRecord2::ReportError(NOERRORS), TWK_S_OK);
    EXPECT_EQ(GetErrorInfo(nullptr), TWK_S_FALSE);
}

TEST(AudioRecord2, RefusedAndLimitedSettings)
{
    Ref<IAudioRecord2> o = create();
    int16_t interval = 0;
    // Zero and negative intervals are ignored, so the previous 50 stays. They are not pulled up to
    // some smallest value, unlike the levels further down.
    for (int16_t bad : {int16_t(0), int16_t(-20)}) {
        o->put_TimerInterval(bad);
        o->get_TimerInterval(&interval);
        EXPECT_EQ(interval, 50) << bad;
    }
    int32_t attack = 0;
    for (int32_t bad : {0, -100}) {
        o->put_AGCAttackTime(bad);
        o->get_AGCAttackTime(&attack);
        EXPECT_EQ(attack, 100) << bad;
    }
    // A usable value does get through, which shows that the setter did not simply ignore every
    // write above.
    o->put_TimerInterval(25);
    o->get_TimerInterval(&interval);
    EXPECT_EQ(interval, 25);

    int32_t level = 0;
    // Levels are limited, not refused: 5 becomes 4 and -100 becomes -99. A refusal would have left
    // the defaults of -40 and -30.
    o->put_AccuAttackLevel(5);
    o->get_AccuAttackLevel(&level);
    EXPECT_EQ(level, 4);
    o->put_AGCLowLevel(-100);
    o->get_AGCLowLevel(&level);
    EXPECT_EQ(level, -99);

    // Enabling the gate starts it closed; disabling opens it.
    auto* object = static_cast<CAudioRecord2*>(o.get());
    // A new object has the gate switched off, and a gate that is off counts as open.
    EXPECT_TRUE(object->gateOpen());
    o->put_AccuEnabled(TWK_TRUE);
    EXPECT_FALSE(object->gateOpen());
    o->put_AccuEnabled(TWK_FALSE);
    EXPECT_TRUE(object->gateOpen());

    int16_t dev = 0, count = 0;
    o->get_devInputCount(&count);
    // Beyond the end the last device is chosen, so the number reads back as the count. The check
    // relies on the machine listing fewer than 99 devices.
    o->put_devInput(99);
    o->get_devInput(&dev);
    EXPECT_EQ(dev, count);
    o->put_devInput(-5);
    o->get_devInput(&dev);
    EXPECT_EQ(dev, 0) << "below the list is the default device";
}

TEST(AudioRecord2, RecentAudioBeforeAnyRecordingIsEmpty)
{
    Ref<IAudioRecord2> o = create();
    // Filled beforehand, so that an empty result shows the call cleared the caller's array and did
    // not just leave it untouched.
    std::vector<int16_t> buffer = {1, 2, 3};
    EXPECT_EQ(o->GetCurrentArray(100, &buffer), TWK_S_OK);
    EXPECT_TRUE(buffer.empty());
    o->put_BufferSize(1000); // makes a history of 4000 + 80000 bytes of silence
    // The length counts 16-bit values, not frames: 100 asked for gives 100 elements, all zero
    // because nothing has been recorded.
    o->GetCurrentArray(100, &buffer);
    EXPECT_EQ(buffer, std::vector<int16_t>(100, 0));
    o->GetCurrentArray(-4, &buffer);
    EXPECT_TRUE(buffer.empty());
    // 1000000 values need 2000000 bytes, but the history has 84000, which is room for 42000
    // values. The answer is an empty array and not a shortened one.
    o->GetCurrentArray(1000000, &buffer);
    EXPECT_TRUE(buffer.empty()) << "more than the history holds";
    std::vector<int16_t> block = {5};
    // With no block recorded the call still succeeds, so callers have to look at the array's size
    // and not at the result alone.
    EXPECT_EQ(o->ReceiveArray(&block), TWK_S_OK);
    EXPECT_TRUE(block.empty());
}

TEST(AudioRecord2, RecentAudioLongerThanTheHistoryReadsSilenceBeyondIt)
{
    Ref<IAudioRecord2> o = create();
    // 100 stereo frames of 16 bits take 400 bytes, so the history has 80400 in all. The request
    // below is 19600 bytes longer than that.
    o->put_BufferSize(100); // a history of 400 + 80000 bytes
    auto* object = static_cast<CAudioRecord2*>(o.get());
    const int32_t bytes = 100000;
    // One extra byte on each side stays 'X' unless the copy writes outside its range. The 'X' in
    // between shows that the silence was really written and was not there already.
    std::vector<char> buffer(bytes + 2, 'X');
    // Unlike GetCurrentArray, which answers a request that is too long with an empty array, this
    // fills the whole length and returns it in full.
    EXPECT_EQ(object->CopyRecentAudio(buffer.data() + 1, bytes), bytes);
    EXPECT_EQ(buffer.front(), 'X');
    EXPECT_EQ(buffer.back(), 'X');
    EXPECT_TRUE(std::all_of(buffer.begin() + 1, buffer.end() - 1, [](char c) { return c == 0; }));
}

TEST(AudioRecord2, StoppingWhatNeverStartedIsHarmless)
{
    Ref<IAudioRecord2> o = create();
    // No device has been started, so each of these calls meets an object without a running
    // recording, and all of them must still report success.
    EXPECT_EQ(o->StopDevice(), TWK_S_OK);
    EXPECT_EQ(o->RestartDevice(), TWK_S_OK);
    EXPECT_EQ(o->_OnTimer(), TWK_S_OK);
    // Starts at -1 so that the 0 below is known to come from the getter.
    int32_t position = -1;
    o->get_nSamplesCurrent(&position);
    EXPECT_EQ(position, 0);
}

namespace {
struct CEvents {
    std::vector<int32_t> ids;
};
void onEvent(void* context, int32_t dispid, const int32_t*, int32_t)
{
    // The context is the pointer given in the sink, so the CEvents object has to live until
    // Unadvise.
    static_cast<CEvents*>(context)->ids.push_back(dispid);
}
} // namespace

TEST(AudioRecord2, PlainCFunctionsReachTheSameObject)
{
    AudioRecord2* o = nullptr;
    ASSERT_EQ(AudioRecord2_Create(&o), TWK_S_OK);
    EXPECT_EQ(AudioRecord2_put_BufferSize(o, 4800), TWK_S_OK);
    int32_t size = 0;
    AudioRecord2_get_BufferSize(o, &size);
    EXPECT_EQ(size, 4800);
    // The C function takes plain integers, so no cast to the enumerations is needed to pass an
    // unsupported rate.
    EXPECT_EQ(AudioRecord2_SetFormatArray(o, 96000, 2), static_cast<TwkHRESULT>(0x80040304));
    char* source = nullptr;
    char* text = nullptr;
    TwkGUID iid{};
    // Both strings belong to the caller afterwards and go back through TwkFreeString.
    ASSERT_EQ(AudioRecord2_GetErrorInfo(&iid, &source, &text), TWK_S_OK);
    EXPECT_STREQ(text, "Format is not supported.");
    EXPECT_STREQ(source, "Tarnwick.AudioRecord2.2");
    TwkFreeString(source);
    TwkFreeString(text);
    char* name = nullptr;
    // An index outside the list is no error here: the result is TWK_S_OK with an empty string,
    // which is freed like any other.
    ASSERT_EQ(AudioRecord2_get_srcAdvancedName(o, -1, &name), TWK_S_OK);
    EXPECT_STREQ(name, "");
    TwkFreeString(name);

    CEvents events;
    AudioRecord2EventsC sink{&events, &onEvent};
    uint32_t cookie = 0;
    ASSERT_EQ(AudioRecord2_Advise(o, &sink, &cookie), TWK_S_OK);
    // The first subscription gets 1, which sets it apart from the 0 that the variable starts with.
    EXPECT_EQ(cookie, 1u);
    EXPECT_EQ(AudioRecord2_Unadvise(o, cookie), TWK_S_OK);
    // The cookie is used up by the first Unadvise; a second one finds no connection and says so.
    EXPECT_EQ(AudioRecord2_Unadvise(o, cookie), TWK_CONNECT_E_NOCONNECTION);

    int32_t dispid = 0;
    // The member is written SamplesToSec elsewhere, so finding it in lower case shows that the
    // lookup ignores case.
    EXPECT_EQ(AudioRecord2_GetIDOfName(o, "samplestosec", &dispid), TWK_S_OK);
    EXPECT_EQ(dispid, 8);
    EXPECT_EQ(AudioRecord2_Release(o), 0u);
    // This looks at the whole module, so it also depends on earlier tests having released their
    // objects.
    EXPECT_EQ(DllCanUnloadNow(), TWK_S_OK);
}

// C linkage, because the function is written in C and its name carries no C++ decoration for the
// linker to match.
extern "C" int tarnwick_c_client(void);

TEST(AudioRecord2, AClientInCUsesTheHeaderAndThePlainFunctions)
{
    EXPECT_EQ(tarnwick_c_client(), 0);
}

TEST(AudioRecord2, ClassFactoryMakesObjectsAndCountsThemForUnloading)
{
    Ref<IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(&CLSID_AudioRecord2, &IID_IClassFactory, factory.out()), TWK_S_OK);
    void* p = nullptr;
    // A class identifier is expected first; an interface identifier in its place is refused as an
    // unknown class.
    EXPECT_EQ(DllGetClassObject(&IID_IAudioRecord2, &IID_IClassFactory, &p), TWK_CLASS_E_CLASSNOTAVAILABLE);
    Ref<IAudioRecord2> o;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IAudioRecord2, o.out()), TWK_S_OK);
    EXPECT_EQ(DllCanUnloadNow(), TWK_S_FALSE);
    // Dropping the only reference destroys the object. The factory is still held at the next line,
    // so a factory alone does not keep the module loaded.
    o.reset();
    EXPECT_EQ(DllCanUnloadNow(), TWK_S_OK);
    // A lock keeps the module loaded with no object alive. It has to be undone below, or the
    // unload checks in other tests would fail.
    factory->LockServer(true);
    EXPECT_EQ(DllCanUnloadNow(), TWK_S_FALSE);
    factory->LockServer(false);
}

namespace {
// An object that aggregates the capture object: it is its own IUnknown and
// hands every other interface out from the inner object.
struct Outer : IUnknown {
    // The 1 is the test's own reference. The count is only observed and never destroys anything,
    // so the test can follow each change to it.
    uint32_t refs = 1;
    // The inner object's own IUnknown, which does not pass its calls on to the outer object. It
    // has to be set before any interface other than IUnknown is asked for.
    IUnknown* inner = nullptr;
    HRESULT QueryInterface(const GUID& iid, void** object) override
    {
        // Answering this one itself gives the pair a single identity: whichever interface a client
        // starts from, asking for IUnknown leads to the same pointer.
        if (iid == IID_IUnknown) {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return TWK_S_OK;
        }
        return inner->QueryInterface(iid, object);
    }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; } // lives on the test's stack
};
} // namespace

TEST(AudioRecord2, AggregatedItsInterfacesAnswerForTheOuterObject)
{
    Ref<IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(&CLSID_AudioRecord2, &IID_IClassFactory, factory.out()), TWK_S_OK);
    Outer outer;
    void* p = nullptr;
    // The inner IUnknown is the only handle that controls the inner object's lifetime. Any other
    // interface would count on the outer object and leave nothing to release the inner one with.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IAudioRecord2, &p), TWK_CLASS_E_NOAGGREGATION)
        << "an outer object asks for the inner IUnknown first";
    EXPECT_EQ(p, nullptr);
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)),
              TWK_S_OK);
    // A reference back would form a cycle: the outer object owns the inner one, so neither count
    // could reach zero.
    EXPECT_EQ(outer.refs, 1u) << "the inner object holds no reference to the outer one";

    void* record = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_IAudioRecord2, &record), TWK_S_OK);
    // The void pointer may only be cast to the interface that was asked for, since other
    // interfaces can sit at other addresses in the object.
    auto* o = static_cast<IAudioRecord2*>(record);
    EXPECT_EQ(outer.refs, 2u) << "its interfaces count on the outer object";
    void* identity = nullptr;
    // The question goes in through the inner object's interface and must come back with the outer
    // object. It adds a reference, taking the count from 2 to 3.
    ASSERT_EQ(o->QueryInterface(IID_IUnknown, &identity), TWK_S_OK);
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    // Gives back the identity reference, so the count is 2 again.
    outer.Release();
    void* container = nullptr;
    // One interface of the inner object leads to another by way of the outer one; the reference
    // gained is released at once.
    ASSERT_EQ(o->QueryInterface(IID_IConnectionPointContainer, &container), TWK_S_OK);
    static_cast<IConnectionPointContainer*>(container)->Release();
    int32_t size = 0;
    EXPECT_EQ(o->get_BufferSize(&size), TWK_S_OK);
    EXPECT_EQ(size, 10000);
    // Returns the last interface reference. The count falls from 2 to 1, which shows that every
    // interface call counted on the outer object.
    o->Release();
    EXPECT_EQ(outer.refs, 1u);

    EXPECT_EQ(DllCanUnloadNow(), TWK_S_FALSE);
    // The inner object goes only now, after all its interfaces have been given back; until then it
    // kept the module loaded.
    outer.inner->Release(); // the outer object goes, and the inner one with it
    EXPECT_EQ(DllCanUnloadNow(), TWK_S_OK);
}

TEST(CaptureRegistration, WritesTheClassKeysAndRemovesThemAgain)
{
    using kzos::Hive;
    kzos::RegistryStore& store = kzos::RegistryStore::global();
    const std::string classes = "Software\\Classes\\";
    const std::string clsid = classes + "CLSID\\{1D3DF09B-AD1B-4a02-9EEF-438A810EF9EE}";
    // Planted to show that registering clears out the class key first and does not merely write
    // over it.
    store.writeString(Hive::Machine, clsid + "\\Stale", "", "from an older registration");
    // A neighbour under the same CLSID key. It must survive both registering and unregistering,
    // which catches a delete that reaches one level too high.
    store.writeString(Hive::Machine, classes + "CLSID\\{00000000-1111-2222-3333-444444444444}", "",
                      "other class");

    ASSERT_EQ(DllRegisterServer(), TWK_S_OK);
    struct Expect {
        std::string key, name, value;
    };
    // The rows form a closed chain: the plain name leads through CurVer to the versioned one, both
    // lead to the class identifier, and the class key names both again.
    const std::vector<Expect> expected = {
        {classes + "Tarnwick.AudioRecord2.2", "", "Tarnwick Class"},
        {classes + "Tarnwick.AudioRecord2.2\\CLSID", "", "{1D3DF09B-AD1B-4a02-9EEF-438A810EF9EE}"},
        {classes + "Tarnwick.AudioRecord2", "", "Tarnwick Class"},
        {classes + "Tarnwick.AudioRecord2\\CLSID", "", "{1D3DF09B-AD1B-4a02-9EEF-438A810EF9EE}"},
        {classes + "Tarnwick.AudioRecord2\\CurVer", "", "Tarnwick.AudioRecord2.2"},
        {clsid, "", "Tarnwick Class"},
        {clsid + "\\ProgID", "", "Tarnwick.AudioRecord2.2"},
        {clsid + "\\VersionIndependentProgID", "", "Tarnwick.AudioRecord2"},
        {clsid + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {clsid + "\\TypeLib", "", "{CF920683-10C5-4891-8977-E8CC3AD6C8A1}"},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.key + " " + e.name);
        // The placeholder makes an absent value fail with a readable message, and keeps it apart
        // from a value that exists but is empty.
        EXPECT_EQ(store.readString(Hive::Machine, e.key, e.name).value_or("<missing>"), e.value);
    }
    // This key is checked for its presence only, not for any value.
    EXPECT_TRUE(store.keyExists(Hive::Machine, clsid + "\\Programmable"));
    EXPECT_FALSE(store.keyExists(Hive::Machine, clsid + "\\Stale")) << "the class key is replaced whole";
    const std::string path = store.readString(Hive::Machine, clsid + "\\InprocServer32", "").value_or("");
    // The module that holds the class: this test links it in.
    char self[4096] = {};
    // The link is resolved to a full path, because that is the form the registration is expected
    // to store.
    ASSERT_NE(realpath("/proc/self/exe", self), nullptr);
    EXPECT_EQ(path, std::string(self));

    ASSERT_EQ(DllUnregisterServer(), TWK_S_OK);
    // Unregistering has to remove the class key and both names. A leftover name would point to a
    // class that no longer exists.
    EXPECT_FALSE(store.keyExists(Hive::Machine, clsid));
    EXPECT_FALSE(store.keyExists(Hive::Machine, classes + "Tarnwick.AudioRecord2"));
    EXPECT_FALSE(store.keyExists(Hive::Machine, classes + "Tarnwick.AudioRecord2.2"));
    EXPECT_TRUE(store.keyExists(Hive::Machine, classes + "CLSID")) << "the CLSID key itself stays";
    EXPECT_TRUE(store.keyExists(Hive::Machine, classes + "CLSID\\{00000000-1111-2222-3333-444444444444}"));
}

TEST(AudioRecord2, VoiceGateOpensAndClosesAfterItsTimesInTicks)
{
    Ref<IAudioRecord2> o = create();
    auto* object = static_cast<CAudioRecord2*>(o.get());
    // The tick counts come from the default times divided by the 50 ms timer interval: 100 / 50 =
    // 2 to open and 300 / 50 = 6 to close.
    o->put_AccuEnabled(TWK_TRUE); // opening and closing at -40 dBFS (50), 2 and 6 ticks
    struct Step {
        int32_t level;
        bool open;
    };
    // A level of exactly 50 counts towards opening while the gate is closed and towards closing
    // while it is open. After 51 restarts the count, the levels 50, 40, 0, 50, 50, 50 are the six
    // in a row that close it. The first 90 then counts one and the second opens it.
    const std::vector<Step> steps = {
        {50, false}, {49, false},             // a dip below the opening level restarts the count
        {50, false}, {60, true},              // the second tick in a row at or above it opens
        {50, true},  {50, true},  {51, true}, // above the closing level restarts the count
        {50, true},  {40, true},  {0, true},  {50, true}, {50, true}, {50, false}, // the sixth closes
        {90, false}, {90, true},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "tick " << i << " at " << steps[i].level);
        // Each call stands for one timer tick, so the gate is stepped without a device or any
        // waiting.
        object->updateGate(steps[i].level);
        EXPECT_EQ(object->gateOpen(), steps[i].open);
    }
    // 300 is the value already set, so it is the write itself and not a change that resets the
    // gate. Two loud ticks are then needed again.
    o->put_AccuReleaseTime(300); // any write closes the gate and counts anew
    EXPECT_FALSE(object->gateOpen());
    object->updateGate(90);
    EXPECT_FALSE(object->gateOpen());
    object->updateGate(90);
    EXPECT_TRUE(object->gateOpen());

    o->put_AccuEnabled(TWK_FALSE);
    // Ten silent ticks are more than the six that would close a gate that is switched on.
    for (int i = 0; i < 10; ++i)
        object->updateGate(0);
    EXPECT_TRUE(object->gateOpen()) << "a gate that is off stays open";
}
