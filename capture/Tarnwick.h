/* Tarnwick 2.0: the audio capture object AudioRecord2, usable from C and C++.
 * This header is the library's type library: identifiers, enumerations, the
 * interfaces in slot order and plain C entry points for every member. */
#ifndef TARNWICK_H
#define TARNWICK_H

#include <stdint.h>

#define TARNWICK_VERSION_MAJOR 2
#define TARNWICK_VERSION_MINOR 0

#if defined(__GNUC__)
#define TARNWICK_API __attribute__((visibility("default")))
#else
#define TARNWICK_API
#endif

#ifdef __cplusplus
#include <string>
#include <vector>
extern "C" {
#endif

typedef int32_t TwkHRESULT;
typedef int16_t TwkBOOL; /* VARIANT_BOOL: True = -1, False = 0 */

#define TWK_TRUE ((TwkBOOL)-1)
#define TWK_FALSE ((TwkBOOL)0)

#define TWK_S_OK ((TwkHRESULT)0)
#define TWK_S_FALSE ((TwkHRESULT)1)
#define TWK_E_NOTIMPL ((TwkHRESULT)0x80004001)
#define TWK_E_NOINTERFACE ((TwkHRESULT)0x80004002)
#define TWK_E_POINTER ((TwkHRESULT)0x80004003)
#define TWK_E_FAIL ((TwkHRESULT)0x80004005)
#define TWK_E_OUTOFMEMORY ((TwkHRESULT)0x8007000E)
#define TWK_E_INVALIDARG ((TwkHRESULT)0x80070057)
#define TWK_CLASS_E_NOAGGREGATION ((TwkHRESULT)0x80040110)
#define TWK_CLASS_E_CLASSNOTAVAILABLE ((TwkHRESULT)0x80040111)
#define TWK_DISP_E_MEMBERNOTFOUND ((TwkHRESULT)0x80020003)
#define TWK_DISP_E_UNKNOWNNAME ((TwkHRESULT)0x80020006)
#define TWK_DISP_E_TYPEMISMATCH ((TwkHRESULT)0x80020005)
#define TWK_DISP_E_BADPARAMCOUNT ((TwkHRESULT)0x8002000E)
#define TWK_CONNECT_E_NOCONNECTION ((TwkHRESULT)0x80040200)

typedef struct TwkGUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} TwkGUID;

/* Identifiers of the type library TarnwickLib 2.0. */
TARNWICK_API extern const TwkGUID LIBID_TarnwickLib;         /* {CF920683-10C5-4891-8977-E8CC3AD6C8A1} */
TARNWICK_API extern const TwkGUID CLSID_AudioRecord2;        /* {1D3DF09B-AD1B-4A02-9EEF-438A810EF9EE} */
TARNWICK_API extern const TwkGUID IID_IAudioRecord2;         /* {36F92ECD-BD7D-450F-BFA9-DB97C6D563A9} */
TARNWICK_API extern const TwkGUID DIID__IAudioRecord2Events; /* {3A4122A4-D561-4EDD-B99F-438F9A1A1BBF} */
TARNWICK_API extern const TwkGUID IID_IUnknown;
TARNWICK_API extern const TwkGUID IID_IDispatch;
TARNWICK_API extern const TwkGUID IID_ISupportErrorInfo;
TARNWICK_API extern const TwkGUID IID_IConnectionPointContainer;
TARNWICK_API extern const TwkGUID IID_IConnectionPoint;
TARNWICK_API extern const TwkGUID IID_IObjectSafety;
TARNWICK_API extern const TwkGUID IID_IClassFactory;
TARNWICK_API extern const TwkGUID IID_NULL;

#define TWK_PROGID "Tarnwick.AudioRecord2.2"
#define TWK_VERSION_INDEPENDENT_PROGID "Tarnwick.AudioRecord2"

/* Variants: the few types the interface passes. Strings are UTF-8 and owned by
 * the variant; TwkVariantClear frees them. */
enum {
    TWK_VT_EMPTY = 0,
    TWK_VT_I2 = 2,
    TWK_VT_I4 = 3,
    TWK_VT_R4 = 4,
    TWK_VT_BSTR = 8,
    TWK_VT_BOOL = 11,
    TWK_VT_ARRAY_I2 = 0x2002
};

typedef struct TwkVariant {
    uint16_t vt;
    union {
        int16_t iVal;
        int32_t lVal;
        float fltVal;
        TwkBOOL boolVal;
        char* bstrVal;
        struct {
            int16_t* data;
            int32_t count;
        } arrayI2;
    } u;
} TwkVariant;

TARNWICK_API void TwkVariantInit(TwkVariant* v);
TARNWICK_API void TwkVariantClear(TwkVariant* v);
TARNWICK_API void TwkFreeString(char* text);
TARNWICK_API void TwkFreeArray(int16_t* data);

/* IDispatch::Invoke flags. */
enum { TWK_DISPATCH_METHOD = 1, TWK_DISPATCH_PROPERTYGET = 2, TWK_DISPATCH_PROPERTYPUT = 4 };

/* IObjectSafety option bits. */
enum { TWK_INTERFACESAFE_FOR_UNTRUSTED_CALLER = 1, TWK_INTERFACESAFE_FOR_UNTRUSTED_DATA = 2 };

/* Enumerations of the type library. In C++ they live in namespace tarnwick. */
#ifdef __cplusplus
}
namespace tarnwick {
#endif

typedef enum FrequencyConstants {
    FQ_96_KHZ = 96000,
    FQ_88_KHZ = 88200,
    FQ_48_KHZ = 48000,
    FQ_44_KHZ = 44100,
    FQ_32_KHZ = 32000,
    FQ_24_KHZ = 24000,
    FQ_22_KHZ = 22050,
    FQ_16_KHZ = 16000,
    FQ_12_KHZ = 12000,
    FQ_11_KHZ = 11025,
    FQ_8_KHZ = 8000,
    FQ_6_KHZ = 6000
} FrequencyConstants;

typedef enum ChannelsConstants { MONO = 1, STEREO = 2 } ChannelsConstants;

typedef enum ErrorConstants {
    NOERRORS = 0,
    BUSY = -10,
    MEMORY = -11,
    FORMATFILE = -12,
    FORMATNOTSUPPORT = -13,
    OUTDRIVER = -14,
    INPDRIVER = -15,
    MIXERDRIVER = -16,
    ACMDRIVER = -17,
    FILEACCESS = -18,
    INVALIDOPERATION = -19,
    INVALIDPARAM = -20,
    ASPIDRIVER = -21,
    CONTROLNOTINSTALLED = -22,
    INDEXOUTOFRANGE = -23,
    STREAM = -24,
    UNEXPECTED = -40
} ErrorConstants;

/* Dispatch identifiers of the events of _IAudioRecord2Events. */
enum { DISPID_EndArrayRecord = 1, DISPID_Timer = 2, DISPID_GainChange = 3 };

#ifdef __cplusplus
} /* namespace tarnwick */

/* ------------------------------------------------------------------------ */
/* C++ interfaces, in slot order. */
namespace tarnwick {

using HRESULT = TwkHRESULT;
using VARIANT_BOOL = TwkBOOL;
using GUID = TwkGUID;
using VARIANT = TwkVariant;

bool operator==(const GUID& a, const GUID& b);

class IUnknown {
public:
    virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

class IDispatch : public IUnknown {
public:
    virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(uint32_t index, uint32_t locale, void** typeInfo) = 0;
    // Names are matched without regard to case.
    virtual HRESULT GetIDsOfNames(const GUID& iid, const char* const* names, uint32_t count, uint32_t locale,
                                  int32_t* dispids) = 0;
    // args in dispatch order: the last argument first. result may be null.
    virtual HRESULT Invoke(int32_t dispid, const GUID& iid, uint32_t locale, uint16_t flags, VARIANT* args,
                           uint32_t argCount, VARIANT* result) = 0;

protected:
    ~IDispatch() = default;
};

class IAudioRecord2 : public IDispatch {
public:
    virtual HRESULT _OnTimer() = 0;
    virtual HRESULT RestartDevice() = 0;
    virtual HRESULT StartDevice() = 0;
    virtual HRESULT StopDevice() = 0;
    virtual HRESULT SetFormatArray(FrequencyConstants Frequency = FQ_44_KHZ,
                                   ChannelsConstants nChannels = STEREO) = 0;
    virtual HRESULT ReceiveArray(std::vector<int16_t>* WavArray) = 0;
    virtual HRESULT SecToSamples(int32_t Millisec, int32_t* Samples) = 0;
    virtual HRESULT SamplesToSec(int32_t Samples, int32_t* Millisec) = 0;
    virtual HRESULT GetCurrentArray(int32_t nSamples, std::vector<int16_t>* Buffer) = 0;
    virtual HRESULT get_ArrayChannels(ChannelsConstants* value) = 0;
    virtual HRESULT get_ArrayFrequency(FrequencyConstants* value) = 0;
    virtual HRESULT get_nSamplesCurrent(int32_t* value) = 0;
    virtual HRESULT get_nSamplesReceive(int32_t* value) = 0;
    virtual HRESULT get_TimerEnabled(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_TimerEnabled(VARIANT_BOOL value) = 0;
    virtual HRESULT get_TimerInterval(int16_t* value) = 0;
    virtual HRESULT put_TimerInterval(int16_t value) = 0;
    virtual HRESULT get_BufferSize(int32_t* value) = 0;
    virtual HRESULT put_BufferSize(int32_t value) = 0;
    virtual HRESULT get_NotchFilterFrequency(float* value) = 0;
    virtual HRESULT put_NotchFilterFrequency(float value) = 0;
    virtual HRESULT get_NotchFilterEnabled(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_NotchFilterEnabled(VARIANT_BOOL value) = 0;
    virtual HRESULT get_HighPassFilterEnabled(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_HighPassFilterEnabled(VARIANT_BOOL value) = 0;
    virtual HRESULT get_LowPassFilterEnabled(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_LowPassFilterEnabled(VARIANT_BOOL value) = 0;
    virtual HRESULT get_HighPassFilterFrequency(float* value) = 0;
    virtual HRESULT put_HighPassFilterFrequency(float value) = 0;
    virtual HRESULT get_LowPassFilterFrequency(float* value) = 0;
    virtual HRESULT put_LowPassFilterFrequency(float value) = 0;
    virtual HRESULT get_LastErrorNum(ErrorConstants* value) = 0;
    virtual HRESULT get_devInputCount(int16_t* value) = 0;
    virtual HRESULT get_devInputName(std::string* value) = 0;
    virtual HRESULT get_devInput(int16_t* value) = 0;
    virtual HRESULT put_devInput(int16_t value) = 0;
    virtual HRESULT get_devSrcEnabled(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_srcInputCount(int16_t* value) = 0;
    virtual HRESULT get_srcInputName(std::string* value) = 0;
    virtual HRESULT get_srcInput(int16_t* value) = 0;
    virtual HRESULT put_srcInput(int16_t value) = 0;
    virtual HRESULT get_srcVolumeEnabled(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_srcVolume(int32_t* value) = 0;
    virtual HRESULT put_srcVolume(int32_t value) = 0;
    virtual HRESULT get_srcVolumeBalanceEnabled(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_srcVolumeBalance(int16_t* value) = 0;
    virtual HRESULT put_srcVolumeBalance(int16_t value) = 0;
    virtual HRESULT get_srcSelectEnabled(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_srcSelect(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_srcSelect(VARIANT_BOOL value) = 0;
    virtual HRESULT get_srcAdvancedCount(int16_t* value) = 0;
    virtual HRESULT get_srcAdvancedName(int16_t index, std::string* value) = 0;
    virtual HRESULT get_srcAdvancedValue(int16_t index, VARIANT* value) = 0;
    virtual HRESULT put_srcAdvancedValue(int16_t index, const VARIANT& value) = 0;
    virtual HRESULT get_AccuAttackTime(int32_t* value) = 0;
    virtual HRESULT put_AccuAttackTime(int32_t value) = 0;
    virtual HRESULT get_AccuAttackLevel(int32_t* value) = 0;
    virtual HRESULT put_AccuAttackLevel(int32_t value) = 0;
    virtual HRESULT get_AccuReleaseTime(int32_t* value) = 0;
    virtual HRESULT put_AccuReleaseTime(int32_t value) = 0;
    virtual HRESULT get_AccuReleaseLevel(int32_t* value) = 0;
    virtual HRESULT put_AccuReleaseLevel(int32_t value) = 0;
    virtual HRESULT get_AccuEnabled(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_AccuEnabled(VARIANT_BOOL value) = 0;
    virtual HRESULT get_AGCLowLevel(int32_t* value) = 0;
    virtual HRESULT put_AGCLowLevel(int32_t value) = 0;
    virtual HRESULT get_AGCHighLevel(int32_t* value) = 0;
    virtual HRESULT put_AGCHighLevel(int32_t value) = 0;
    virtual HRESULT get_AGCAttackTime(int32_t* value) = 0;
    virtual HRESULT put_AGCAttackTime(int32_t value) = 0;
    virtual HRESULT get_AGCEnabled(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_AGCEnabled(VARIANT_BOOL value) = 0;

protected:
    ~IAudioRecord2() = default;
};

// The source interface a client implements and advises. It is dispatch-only:
// the object calls Invoke with DISPID_EndArrayRecord, DISPID_Timer or
// DISPID_GainChange and the arguments as VT_I4 variants in dispatch order.
class _IAudioRecord2Events : public IDispatch {
protected:
    ~_IAudioRecord2Events() = default;
};

class IConnectionPointContainer;

class IConnectionPoint : public IUnknown {
public:
    virtual HRESULT GetConnectionInterface(GUID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    // sink must answer DIID__IAudioRecord2Events or IID_IDispatch.
    virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;

protected:
    ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
public:
    virtual HRESULT EnumConnectionPoints(void** enumerator) = 0;
    virtual HRESULT FindConnectionPoint(const GUID& iid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

class ISupportErrorInfo : public IUnknown {
public:
    virtual HRESULT InterfaceSupportsErrorInfo(const GUID& iid) = 0;

protected:
    ~ISupportErrorInfo() = default;
};

class IObjectSafety : public IUnknown {
public:
    virtual HRESULT GetInterfaceSafetyOptions(const GUID& iid, uint32_t* supported, uint32_t* enabled) = 0;
    virtual HRESULT SetInterfaceSafetyOptions(const GUID& iid, uint32_t mask, uint32_t options) = 0;

protected:
    ~IObjectSafety() = default;
};

class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** object) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

// The error information a failing member left for the calling thread.
struct ErrorInfo {
    GUID iid{};
    std::string source;
    std::string description;
};

// Takes the calling thread's current error information (S_OK), or S_FALSE when
// there is none. Like the system's GetErrorInfo, taking it clears it.
TARNWICK_API HRESULT GetErrorInfo(ErrorInfo* info);

// Creates an AudioRecord2 and returns the asked interface with one reference.
TARNWICK_API HRESULT CreateAudioRecord2(const GUID& iid, void** object);

// A sink helper: derive, override the three events, Advise it.
class TARNWICK_API AudioRecord2EventsSink : public _IAudioRecord2Events {
public:
    AudioRecord2EventsSink() = default;
    virtual ~AudioRecord2EventsSink() = default;
    virtual void EndArrayRecord(int32_t /*nBlock*/) {}
    virtual void Timer(int32_t /*CurrentSamples*/, int32_t /*LevelLeft*/, int32_t /*LevelRight*/) {}
    virtual void GainChange(int32_t /*newVolume*/) {}

    HRESULT QueryInterface(const GUID& iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT GetTypeInfoCount(uint32_t* count) override;
    HRESULT GetTypeInfo(uint32_t, uint32_t, void**) override;
    HRESULT GetIDsOfNames(const GUID&, const char* const*, uint32_t, uint32_t, int32_t*) override;
    HRESULT Invoke(int32_t dispid, const GUID& iid, uint32_t locale, uint16_t flags, VARIANT* args,
                   uint32_t argCount, VARIANT* result) override;

private:
    uint32_t mRefs = 1; // the creator's reference; the sink deletes itself at 0
};

} // namespace tarnwick

extern "C" {
#endif /* __cplusplus */

/* ------------------------------------------------------------------------ */
/* Ticks. The object's timer thread never runs the tick itself: it hands it to
 * the thread that created the object, which runs it when it dispatches its
 * messages. A client either adds the descriptor below to its own poll loop and
 * calls TwkDispatchMessages(0) when it is readable, or calls
 * TwkDispatchMessages with a timeout as its wait. Events fire on that thread. */

/* A descriptor that is readable while ticks wait for the calling thread. */
TARNWICK_API int TwkMessageDescriptor(void);
/* Runs the calling thread's waiting ticks; waits up to timeoutMs (0: do not
 * wait, negative: wait for ever) for the first. Gives the number run. */
TARNWICK_API int TwkDispatchMessages(int timeoutMs);

/* ------------------------------------------------------------------------ */
/* Library entry points. */
TARNWICK_API TwkHRESULT DllGetClassObject(const TwkGUID* clsid, const TwkGUID* iid, void** object);
TARNWICK_API TwkHRESULT DllCanUnloadNow(void);
/* Write and remove the class's registration in the registry store. */
TARNWICK_API TwkHRESULT DllRegisterServer(void);
TARNWICK_API TwkHRESULT DllUnregisterServer(void);

/* ------------------------------------------------------------------------ */
/* Plain C access. An AudioRecord2 handle is the object's IAudioRecord2. */
typedef struct AudioRecord2 AudioRecord2;

/* A C event sink: invoke is called on the object's thread with the event's
 * dispatch identifier and its arguments in declaration order. */
typedef struct AudioRecord2EventsC {
    void* context;
    void (*invoke)(void* context, int32_t dispid, const int32_t* args, int32_t argCount);
} AudioRecord2EventsC;

TARNWICK_API TwkHRESULT AudioRecord2_Create(AudioRecord2** object);
TARNWICK_API uint32_t AudioRecord2_AddRef(AudioRecord2* object);
TARNWICK_API uint32_t AudioRecord2_Release(AudioRecord2* object);
TARNWICK_API TwkHRESULT AudioRecord2_QueryInterface(AudioRecord2* object, const TwkGUID* iid, void** out);
/* Connects a C sink (the struct is copied); the cookie undoes it. */
TARNWICK_API TwkHRESULT AudioRecord2_Advise(AudioRecord2* object, const AudioRecord2EventsC* sink,
                                            uint32_t* cookie);
TARNWICK_API TwkHRESULT AudioRecord2_Unadvise(AudioRecord2* object, uint32_t cookie);
/* Late-bound access by dispatch identifier (see IDispatch::Invoke). */
TARNWICK_API TwkHRESULT AudioRecord2_GetIDOfName(AudioRecord2* object, const char* name, int32_t* dispid);
TARNWICK_API TwkHRESULT AudioRecord2_Invoke(AudioRecord2* object, int32_t dispid, uint16_t flags,
                                            TwkVariant* args, uint32_t argCount, TwkVariant* result);
/* The calling thread's error information; the strings are freed with TwkFreeString. */
TARNWICK_API TwkHRESULT AudioRecord2_GetErrorInfo(TwkGUID* iid, char** source, char** description);

TARNWICK_API TwkHRESULT AudioRecord2__OnTimer(AudioRecord2* object);
TARNWICK_API TwkHRESULT AudioRecord2_RestartDevice(AudioRecord2* object);
TARNWICK_API TwkHRESULT AudioRecord2_StartDevice(AudioRecord2* object);
TARNWICK_API TwkHRESULT AudioRecord2_StopDevice(AudioRecord2* object);
TARNWICK_API TwkHRESULT AudioRecord2_SetFormatArray(AudioRecord2* object, int32_t Frequency,
                                                    int32_t nChannels);
/* Arrays are freed with TwkFreeArray. */
TARNWICK_API TwkHRESULT AudioRecord2_ReceiveArray(AudioRecord2* object, int16_t** data, int32_t* count);
TARNWICK_API TwkHRESULT AudioRecord2_SecToSamples(AudioRecord2* object, int32_t Millisec, int32_t* Samples);
TARNWICK_API TwkHRESULT AudioRecord2_SamplesToSec(AudioRecord2* object, int32_t Samples, int32_t* Millisec);
TARNWICK_API TwkHRESULT AudioRecord2_GetCurrentArray(AudioRecord2* object, int32_t nSamples, int16_t** data,
                                                     int32_t* count);

#define TWK_C_PROPERTY_GET(name, type)                                                                       \
    TARNWICK_API TwkHRESULT AudioRecord2_get_##name(AudioRecord2* object, type* value);
#define TWK_C_PROPERTY(name, type)                                                                           \
    TWK_C_PROPERTY_GET(name, type)                                                                           \
    TARNWICK_API TwkHRESULT AudioRecord2_put_##name(AudioRecord2* object, type value);

TWK_C_PROPERTY_GET(ArrayChannels, int32_t)
TWK_C_PROPERTY_GET(ArrayFrequency, int32_t)
TWK_C_PROPERTY_GET(nSamplesCurrent, int32_t)
TWK_C_PROPERTY_GET(nSamplesReceive, int32_t)
TWK_C_PROPERTY(TimerEnabled, TwkBOOL)
TWK_C_PROPERTY(TimerInterval, int16_t)
TWK_C_PROPERTY(BufferSize, int32_t)
TWK_C_PROPERTY(NotchFilterFrequency, float)
TWK_C_PROPERTY(NotchFilterEnabled, TwkBOOL)
TWK_C_PROPERTY(HighPassFilterEnabled, TwkBOOL)
TWK_C_PROPERTY(LowPassFilterEnabled, TwkBOOL)
TWK_C_PROPERTY(HighPassFilterFrequency, float)
TWK_C_PROPERTY(LowPassFilterFrequency, float)
TWK_C_PROPERTY_GET(LastErrorNum, int32_t)
TWK_C_PROPERTY_GET(devInputCount, int16_t)
TWK_C_PROPERTY(devInput, int16_t)
TWK_C_PROPERTY_GET(devSrcEnabled, TwkBOOL)
TWK_C_PROPERTY_GET(srcInputCount, int16_t)
TWK_C_PROPERTY(srcInput, int16_t)
TWK_C_PROPERTY_GET(srcVolumeEnabled, TwkBOOL)
TWK_C_PROPERTY(srcVolume, int32_t)
TWK_C_PROPERTY_GET(srcVolumeBalanceEnabled, TwkBOOL)
TWK_C_PROPERTY(srcVolumeBalance, int16_t)
TWK_C_PROPERTY_GET(srcSelectEnabled, TwkBOOL)
TWK_C_PROPERTY(srcSelect, TwkBOOL)
TWK_C_PROPERTY_GET(srcAdvancedCount, int16_t)
TWK_C_PROPERTY(AccuAttackTime, int32_t)
TWK_C_PROPERTY(AccuAttackLevel, int32_t)
TWK_C_PROPERTY(AccuReleaseTime, int32_t)
TWK_C_PROPERTY(AccuReleaseLevel, int32_t)
TWK_C_PROPERTY(AccuEnabled, TwkBOOL)
TWK_C_PROPERTY(AGCLowLevel, int32_t)
TWK_C_PROPERTY(AGCHighLevel, int32_t)
TWK_C_PROPERTY(AGCAttackTime, int32_t)
TWK_C_PROPERTY(AGCEnabled, TwkBOOL)

/* Strings are freed with TwkFreeString. */
TARNWICK_API TwkHRESULT AudioRecord2_get_devInputName(AudioRecord2* object, char** value);
TARNWICK_API TwkHRESULT AudioRecord2_get_srcInputName(AudioRecord2* object, char** value);
TARNWICK_API TwkHRESULT AudioRecord2_get_srcAdvancedName(AudioRecord2* object, int16_t index, char** value);
TARNWICK_API TwkHRESULT AudioRecord2_get_srcAdvancedValue(AudioRecord2* object, int16_t index,
                                                          TwkVariant* value);
TARNWICK_API TwkHRESULT AudioRecord2_put_srcAdvancedValue(AudioRecord2* object, int16_t index,
                                                          const TwkVariant* value);

#undef TWK_C_PROPERTY
#undef TWK_C_PROPERTY_GET

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TARNWICK_H */
