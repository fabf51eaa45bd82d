/* Tarnwick 2.0: the audio capture object AudioRecord2, for C and C++ clients.
 *
 * The object records 16-bit PCM from an ALSA capture device in blocks of
 * BufferSize frames, passes them through up to three filters, meters them,
 * gates them by voice, can steer the input volume, and works the mixer of the
 * device. Link with -lTarnwick; the library exports the C functions below and
 * nothing else. The C++ interface further down is a layer over the same object.
 *
 * Results. Every function returns a TwkHRESULT: TWK_S_OK (0) on success, a
 * negative TWK_E_... code on failure; TwkErrorText gives the text of any code.
 * A NULL object or out-pointer gives TWK_E_POINTER. Of the members only
 * StartDevice and SetFormatArray fail in normal use (with TWK_E_BUSY,
 * TWK_E_FORMATNOTSUPPORT, TWK_E_INPDRIVER or TWK_E_MEMORY); they also leave the
 * calling thread's error information (AudioRecord2_GetErrorInfo) and set
 * LastErrorNum. A write that cannot be carried out (while recording, an index
 * out of range, a missing mixer control) is ignored and returns TWK_S_OK.
 *
 * Booleans are TwkBOOL: TWK_TRUE (-1) and TWK_FALSE (0). A put takes any
 * non-zero value as TWK_TRUE; a get gives only those two values.
 *
 * Threads. The object belongs to the thread that created it. Its members are
 * meant to be called from that thread, one at a time, and take no lock. The
 * periodic tick (metering, gate, gain, block hand-over, position, events) runs
 * on the creating thread too, whichever thread started the recording: that
 * thread must dispatch its messages (TwkDispatchMessages, or its descriptor in
 * the thread's own poll loop). Events are called on it, during the tick.
 *
 * Recording. StartDevice opens the selected device and queues four blocks;
 * each completed block is announced by the event EndArrayRecord and fetched
 * with ReceiveArray (completed blocks wait until then, up to a minute of audio;
 * older ones are dropped). StopDevice stops the device; then call ReceiveArray
 * until it gives an empty array: it hands out the remaining complete blocks,
 * then the partly filled last one, and the empty array closes the device.
 * After the stop nSamplesCurrent gives every frame recorded, so once the
 * recording is drained nSamplesReceive equals it.
 *
 * Names. The names of the C interface begin with Twk, TWK_ or AudioRecord2_;
 * beside them stand the type library's own names of its enumerations and event
 * identifiers (FrequencyConstants, FQ_44_KHZ, STEREO, NOERRORS, DISPID_Timer,
 * ...): in C, and in C++ that takes the C interface alone, at file scope; with
 * the C++ interface, in namespace tarnwick instead. <scsi/scsi.h> defines BUSY
 * as a macro, so BUSY is never at file scope, and in namespace tarnwick only
 * when no macro BUSY is defined before this header; TWK_ERR_BUSY always is.
 *
 * C++. The C++ interface (namespace tarnwick, after the C functions) passes
 * std::string and std::vector, so it is there only for programs built with
 * libstdc++ and its C++11 string ABI, as the library is; the header stops any
 * other C++ build. A C++ program built otherwise (libc++,
 * -D_GLIBCXX_USE_CXX11_ABI=0, or libstdc++'s debug mode -D_GLIBCXX_DEBUG, whose
 * std::vector is another type) defines TARNWICK_C_ONLY before including this
 * header and uses the C functions, which any program can. */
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
extern "C" {
#endif

typedef int32_t TwkHRESULT;
typedef int16_t TwkBOOL;

#define TWK_TRUE ((TwkBOOL)-1)
#define TWK_FALSE ((TwkBOOL)0)

/* Success. */
#define TWK_S_OK ((TwkHRESULT)0)
#define TWK_S_FALSE ((TwkHRESULT)1) /* success, nothing done: no error information waiting */

/* General failures. */
#define TWK_E_NOTIMPL ((TwkHRESULT)0x80004001)
#define TWK_E_NOINTERFACE ((TwkHRESULT)0x80004002) /* the object does not offer that interface */
#define TWK_E_POINTER ((TwkHRESULT)0x80004003)     /* a NULL object, out-pointer or sink */
#define TWK_E_FAIL ((TwkHRESULT)0x80004005)
#define TWK_E_OUTOFMEMORY ((TwkHRESULT)0x8007000E)
#define TWK_E_INVALIDARG ((TwkHRESULT)0x80070057) /* a value beyond its stated limit */
#define TWK_CLASS_E_NOAGGREGATION ((TwkHRESULT)0x80040110)
#define TWK_CLASS_E_CLASSNOTAVAILABLE ((TwkHRESULT)0x80040111)
#define TWK_DISP_E_MEMBERNOTFOUND ((TwkHRESULT)0x80020003)
#define TWK_DISP_E_TYPEMISMATCH ((TwkHRESULT)0x80020005)
#define TWK_DISP_E_UNKNOWNNAME ((TwkHRESULT)0x80020006)
#define TWK_DISP_E_BADPARAMCOUNT ((TwkHRESULT)0x8002000E)
#define TWK_CONNECT_E_NOCONNECTION ((TwkHRESULT)0x80040200)  /* Unadvise: no such cookie */
#define TWK_CONNECT_E_CANNOTCONNECT ((TwkHRESULT)0x80040202) /* Advise: the sink is no event sink */

/* Failures of StartDevice and SetFormatArray: 0x80040300 + (-9 - error code). */
#define TWK_E_UNEXPECTED ((TwkHRESULT)0x80040300)
#define TWK_E_BUSY ((TwkHRESULT)0x80040301)   /* recording already */
#define TWK_E_MEMORY ((TwkHRESULT)0x80040302) /* a buffer could not be allocated */
#define TWK_E_FORMATFILE ((TwkHRESULT)0x80040303)
#define TWK_E_FORMATNOTSUPPORT ((TwkHRESULT)0x80040304) /* rate or channels refused */
#define TWK_E_OUTDRIVER ((TwkHRESULT)0x80040305)
#define TWK_E_INPDRIVER ((TwkHRESULT)0x80040306) /* the device did not open or start */
#define TWK_E_MIXERDRIVER ((TwkHRESULT)0x80040307)
#define TWK_E_ACMDRIVER ((TwkHRESULT)0x80040308)
#define TWK_E_FILEACCESS ((TwkHRESULT)0x80040309)
#define TWK_E_INVALIDOPERATION ((TwkHRESULT)0x8004030A)
#define TWK_E_INVALIDPARAM ((TwkHRESULT)0x8004030B)
#define TWK_E_ASPIDRIVER ((TwkHRESULT)0x8004030C)
#define TWK_E_CONTROLNOTINSTALLED ((TwkHRESULT)0x8004030D)
#define TWK_E_INDEXOUTOFRANGE ((TwkHRESULT)0x8004030E)
#define TWK_E_STREAM ((TwkHRESULT)0x8004030F)

/* The English text of a result code, such as "Busy error." for TWK_E_BUSY;
 * never NULL, owned by the library. */
TARNWICK_API const char* TwkErrorText(TwkHRESULT code);

/* Limits of the settings. */
#define TWK_MIN_BUFFER_SIZE 100     /* frames; smaller sizes are raised to it */
#define TWK_MAX_BUFFER_SIZE 4800000 /* frames (100 s at 48 kHz); larger ones give TWK_E_INVALIDARG */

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

/* The type library's names beside the TWK_ ones, as members of the same
 * enumerations (see Names above). */
#if !defined(__cplusplus) || defined(TARNWICK_C_ONLY)
#define TWK_TYPELIB_NAMES 1
#else
#define TWK_TYPELIB_NAMES 0
#endif

/* Sample rates (Hz) of SetFormatArray. 88200 and 96000 are listed by the type
 * library but refused with TWK_E_FORMATNOTSUPPORT. */
typedef enum TwkFrequency {
    TWK_FQ_96_KHZ = 96000,
    TWK_FQ_88_KHZ = 88200,
    TWK_FQ_48_KHZ = 48000,
    TWK_FQ_44_KHZ = 44100,
    TWK_FQ_32_KHZ = 32000,
    TWK_FQ_24_KHZ = 24000,
    TWK_FQ_22_KHZ = 22050,
    TWK_FQ_16_KHZ = 16000,
    TWK_FQ_12_KHZ = 12000,
    TWK_FQ_11_KHZ = 11025,
    TWK_FQ_8_KHZ = 8000,
    TWK_FQ_6_KHZ = 6000
#if TWK_TYPELIB_NAMES
    ,
    FQ_96_KHZ = TWK_FQ_96_KHZ,
    FQ_88_KHZ = TWK_FQ_88_KHZ,
    FQ_48_KHZ = TWK_FQ_48_KHZ,
    FQ_44_KHZ = TWK_FQ_44_KHZ,
    FQ_32_KHZ = TWK_FQ_32_KHZ,
    FQ_24_KHZ = TWK_FQ_24_KHZ,
    FQ_22_KHZ = TWK_FQ_22_KHZ,
    FQ_16_KHZ = TWK_FQ_16_KHZ,
    FQ_12_KHZ = TWK_FQ_12_KHZ,
    FQ_11_KHZ = TWK_FQ_11_KHZ,
    FQ_8_KHZ = TWK_FQ_8_KHZ,
    FQ_6_KHZ = TWK_FQ_6_KHZ
#endif
} TwkFrequency;

typedef enum TwkChannels {
    TWK_MONO = 1,
    TWK_STEREO = 2
#if TWK_TYPELIB_NAMES
    ,
    MONO = TWK_MONO,
    STEREO = TWK_STEREO
#endif
} TwkChannels;

/* The codes LastErrorNum gives. */
typedef enum TwkError {
    TWK_ERR_NOERRORS = 0,
    TWK_ERR_BUSY = -10,
    TWK_ERR_MEMORY = -11, /* also set, without failing, when a block could not be queued */
    TWK_ERR_FORMATFILE = -12,
    TWK_ERR_FORMATNOTSUPPORT = -13,
    TWK_ERR_OUTDRIVER = -14,
    TWK_ERR_INPDRIVER = -15,
    TWK_ERR_MIXERDRIVER = -16,
    TWK_ERR_ACMDRIVER = -17,
    TWK_ERR_FILEACCESS = -18,
    TWK_ERR_INVALIDOPERATION = -19,
    TWK_ERR_INVALIDPARAM = -20,
    TWK_ERR_ASPIDRIVER = -21,
    TWK_ERR_CONTROLNOTINSTALLED = -22,
    TWK_ERR_INDEXOUTOFRANGE = -23,
    TWK_ERR_STREAM = -24,
    TWK_ERR_UNEXPECTED = -40
#if TWK_TYPELIB_NAMES
    ,
    NOERRORS = TWK_ERR_NOERRORS,
    MEMORY = TWK_ERR_MEMORY,
    FORMATFILE = TWK_ERR_FORMATFILE,
    FORMATNOTSUPPORT = TWK_ERR_FORMATNOTSUPPORT,
    OUTDRIVER = TWK_ERR_OUTDRIVER,
    INPDRIVER = TWK_ERR_INPDRIVER,
    MIXERDRIVER = TWK_ERR_MIXERDRIVER,
    ACMDRIVER = TWK_ERR_ACMDRIVER,
    FILEACCESS = TWK_ERR_FILEACCESS,
    INVALIDOPERATION = TWK_ERR_INVALIDOPERATION,
    INVALIDPARAM = TWK_ERR_INVALIDPARAM,
    ASPIDRIVER = TWK_ERR_ASPIDRIVER,
    CONTROLNOTINSTALLED = TWK_ERR_CONTROLNOTINSTALLED,
    INDEXOUTOFRANGE = TWK_ERR_INDEXOUTOFRANGE,
    STREAM = TWK_ERR_STREAM,
    UNEXPECTED = TWK_ERR_UNEXPECTED
#endif
} TwkError;

#if TWK_TYPELIB_NAMES
typedef TwkFrequency FrequencyConstants;
typedef TwkChannels ChannelsConstants;
typedef TwkError ErrorConstants;
#endif

/* Dispatch identifiers of the events. */
enum {
    TWK_DISPID_EndArrayRecord = 1,
    TWK_DISPID_Timer = 2,
    TWK_DISPID_GainChange = 3
#if TWK_TYPELIB_NAMES
    ,
    DISPID_EndArrayRecord = TWK_DISPID_EndArrayRecord,
    DISPID_Timer = TWK_DISPID_Timer,
    DISPID_GainChange = TWK_DISPID_GainChange
#endif
};

#undef TWK_TYPELIB_NAMES

/* Variants: the few types the late-bound interface passes. Strings are UTF-8
 * and owned by the variant; TwkVariantClear frees them. */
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

/* IObjectSafety option bits. The object supports neither: it drives hardware
 * and is not meant for untrusted scripts. */
enum { TWK_INTERFACESAFE_FOR_UNTRUSTED_CALLER = 1, TWK_INTERFACESAFE_FOR_UNTRUSTED_DATA = 2 };

/* ------------------------------------------------------------------------ */
/* Ticks. A timer thread of the object posts each tick to the thread that
 * created the object, which runs it when it dispatches its messages: either
 * add TwkMessageDescriptor() to the thread's poll loop and call
 * TwkDispatchMessages(0) when it is readable, or wait in
 * TwkDispatchMessages(timeout). */

/* A descriptor of the calling thread that is readable while ticks wait for it. */
TARNWICK_API int TwkMessageDescriptor(void);
/* Runs the calling thread's waiting ticks; waits up to timeoutMs (0: do not
 * wait, negative: wait for ever) for the first. Gives the number run. */
TARNWICK_API int TwkDispatchMessages(int timeoutMs);

/* ------------------------------------------------------------------------ */
/* Library entry points. */
/* The class factory of CLSID_AudioRecord2. Its CreateInstance takes an outer
 * object to aggregate the new one: only IID_IUnknown may then be asked for (any
 * other gives TWK_CLASS_E_NOAGGREGATION); it is the object's own IUnknown, and
 * every other interface of the object counts and answers for the outer one. */
TARNWICK_API TwkHRESULT DllGetClassObject(const TwkGUID* clsid, const TwkGUID* iid, void** object);
/* TWK_S_OK when no object lives and the factory is not locked: the library
 * may then be unloaded with dlclose. TWK_S_FALSE otherwise. */
TARNWICK_API TwkHRESULT DllCanUnloadNow(void);
/* Write and remove the class's registration in the registry store. */
TARNWICK_API TwkHRESULT DllRegisterServer(void);
TARNWICK_API TwkHRESULT DllUnregisterServer(void);

/* ------------------------------------------------------------------------ */
/* Plain C access. An AudioRecord2 handle is the object's IAudioRecord2. */
typedef struct AudioRecord2 AudioRecord2;

/* A C event sink: invoke (required) is called on the object's thread with the
 * event's dispatch identifier and its arguments in declaration order:
 * EndArrayRecord(nBlock), Timer(CurrentSamples, LevelLeft, LevelRight),
 * GainChange(newVolume). */
typedef struct AudioRecord2EventsC {
    void* context;
    void (*invoke)(void* context, int32_t dispid, const int32_t* args, int32_t argCount);
} AudioRecord2EventsC;

/* Creates an object with one reference, on device 1 (the first capture device). */
TARNWICK_API TwkHRESULT AudioRecord2_Create(AudioRecord2** object);
TARNWICK_API uint32_t AudioRecord2_AddRef(AudioRecord2* object);
/* The last release stops a recording, closes the device and frees the object. */
TARNWICK_API uint32_t AudioRecord2_Release(AudioRecord2* object);
TARNWICK_API TwkHRESULT AudioRecord2_QueryInterface(AudioRecord2* object, const TwkGUID* iid, void** out);
/* Connects a C sink (the struct is copied); the cookie undoes it. */
TARNWICK_API TwkHRESULT AudioRecord2_Advise(AudioRecord2* object, const AudioRecord2EventsC* sink,
                                            uint32_t* cookie);
TARNWICK_API TwkHRESULT AudioRecord2_Unadvise(AudioRecord2* object, uint32_t cookie);
/* Late-bound access by dispatch identifier (see IDispatch::Invoke); names are
 * matched without regard to case. */
TARNWICK_API TwkHRESULT AudioRecord2_GetIDOfName(AudioRecord2* object, const char* name, int32_t* dispid);
TARNWICK_API TwkHRESULT AudioRecord2_Invoke(AudioRecord2* object, int32_t dispid, uint16_t flags,
                                            TwkVariant* args, uint32_t argCount, TwkVariant* result);
/* Takes the calling thread's error information, left by the last failing
 * StartDevice or SetFormatArray: TWK_S_OK, or TWK_S_FALSE when there is none.
 * Taking it clears it. Any pointer may be NULL; strings are freed with
 * TwkFreeString. */
TARNWICK_API TwkHRESULT AudioRecord2_GetErrorInfo(TwkGUID* iid, char** source, char** description);

/* The tick itself; run by the object's timer, not meant for clients. */
TARNWICK_API TwkHRESULT AudioRecord2__OnTimer(AudioRecord2* object);
/* While recording: StopDevice then StartDevice (blocks not yet received are
 * lost); otherwise nothing. */
TARNWICK_API TwkHRESULT AudioRecord2_RestartDevice(AudioRecord2* object);
/* Opens device devInput in the capture format and starts recording. Fails
 * with TWK_E_BUSY (recording), TWK_E_FORMATNOTSUPPORT (the device refused the
 * format), TWK_E_INPDRIVER (the device did not open or start) or TWK_E_MEMORY.
 * Blocks of a stopped recording that were not received are dropped. */
TARNWICK_API TwkHRESULT AudioRecord2_StartDevice(AudioRecord2* object);
/* Stops recording; see the draining above. */
TARNWICK_API TwkHRESULT AudioRecord2_StopDevice(AudioRecord2* object);
/* Frequency: 6000, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 or
 * 48000 Hz; nChannels 1 or 2. Default 44100 Hz, stereo; always 16-bit
 * little-endian samples, interleaved left first. Fails with TWK_E_BUSY while
 * recording and TWK_E_FORMATNOTSUPPORT for other values (format unchanged). */
TARNWICK_API TwkHRESULT AudioRecord2_SetFormatArray(AudioRecord2* object, int32_t Frequency,
                                                    int32_t nChannels);
/* The oldest completed block, filtered: count samples (frames x channels).
 * An empty array (data NULL, count 0) while none is complete. Arrays are
 * freed with TwkFreeArray. */
TARNWICK_API TwkHRESULT AudioRecord2_ReceiveArray(AudioRecord2* object, int16_t** data, int32_t* count);
/* Milliseconds to frames and back at the current rate, rounded to nearest;
 * -1 on overflow. */
TARNWICK_API TwkHRESULT AudioRecord2_SecToSamples(AudioRecord2* object, int32_t Millisec, int32_t* Samples);
TARNWICK_API TwkHRESULT AudioRecord2_SamplesToSec(AudioRecord2* object, int32_t Samples, int32_t* Millisec);
/* The newest nSamples 16-bit values (not frames), ending 500 ms behind the
 * recording position; empty before the first start, after a drained recording,
 * for nSamples <= 0 or for more than three seconds of audio. */
TARNWICK_API TwkHRESULT AudioRecord2_GetCurrentArray(AudioRecord2* object, int32_t nSamples, int16_t** data,
                                                     int32_t* count);

#define TWK_C_PROPERTY_GET(name, type)                                                                       \
    TARNWICK_API TwkHRESULT AudioRecord2_get_##name(AudioRecord2* object, type* value);
#define TWK_C_PROPERTY(name, type)                                                                           \
    TWK_C_PROPERTY_GET(name, type)                                                                           \
    TARNWICK_API TwkHRESULT AudioRecord2_put_##name(AudioRecord2* object, type value);

/* The capture format: TWK_MONO or TWK_STEREO (default), the rate in Hz (default 44100). */
TWK_C_PROPERTY_GET(ArrayChannels, int32_t)
TWK_C_PROPERTY_GET(ArrayFrequency, int32_t)
/* Frames recorded since StartDevice, and frames handed out by ReceiveArray;
 * low 32 bits. */
TWK_C_PROPERTY_GET(nSamplesCurrent, int32_t)
TWK_C_PROPERTY_GET(nSamplesReceive, int32_t)
/* Whether each tick fires Timer; default TWK_TRUE. */
TWK_C_PROPERTY(TimerEnabled, TwkBOOL)
/* Tick period in ms, 1 to 32767 (smaller values are ignored), default 50; a
 * running recording takes a new period at its next StartDevice. */
TWK_C_PROPERTY(TimerInterval, int16_t)
/* Frames per block, default 10000; TWK_MIN_BUFFER_SIZE to TWK_MAX_BUFFER_SIZE.
 * Ignored while recording. */
TWK_C_PROPERTY(BufferSize, int32_t)
/* Filters of ReceiveArray, each off by default: notch at 50 Hz, high-pass at
 * 400 Hz, low-pass at 4000 Hz (frequencies in Hz). */
TWK_C_PROPERTY(NotchFilterFrequency, float)
TWK_C_PROPERTY(NotchFilterEnabled, TwkBOOL)
TWK_C_PROPERTY(HighPassFilterEnabled, TwkBOOL)
TWK_C_PROPERTY(LowPassFilterEnabled, TwkBOOL)
TWK_C_PROPERTY(HighPassFilterFrequency, float)
TWK_C_PROPERTY(LowPassFilterFrequency, float)
/* A TwkError code: of the last StartDevice, StopDevice or SetFormatArray. */
TWK_C_PROPERTY_GET(LastErrorNum, int32_t)
/* Capture devices, counted when the object was created: 1 to devInputCount
 * are the devices that can record, by their description; 0 is the system's
 * default device. devInput (default 1) is ignored while recording;
 * devSrcEnabled tells whether it opened for 44100 Hz stereo. */
TWK_C_PROPERTY_GET(devInputCount, int16_t)
TWK_C_PROPERTY(devInput, int16_t)
TWK_C_PROPERTY_GET(devSrcEnabled, TwkBOOL)
/* Recording lines of the device's mixer: 0 to srcInputCount (-1: no mixer);
 * line 0 is the capture destination. srcVolume is in mixer units 0 to 65535,
 * srcVolumeBalance 0 (left) to 100 (right), 50 centred. srcSelect: whether the
 * line is chosen for recording. The Enabled flags tell whether the line has
 * that control. */
TWK_C_PROPERTY_GET(srcInputCount, int16_t)
TWK_C_PROPERTY(srcInput, int16_t)
TWK_C_PROPERTY_GET(srcVolumeEnabled, TwkBOOL)
TWK_C_PROPERTY(srcVolume, int32_t)
TWK_C_PROPERTY_GET(srcVolumeBalanceEnabled, TwkBOOL)
TWK_C_PROPERTY(srcVolumeBalance, int16_t)
TWK_C_PROPERTY_GET(srcSelectEnabled, TwkBOOL)
TWK_C_PROPERTY(srcSelect, TwkBOOL)
/* Further controls of the line: 0 to srcAdvancedCount (-1: none), at most 10. */
TWK_C_PROPERTY_GET(srcAdvancedCount, int16_t)
/* Voice gate (off by default): opens after AccuAttackTime ms (default 100) at
 * or above AccuAttackLevel, closes after AccuReleaseTime ms (default 300) at or
 * below AccuReleaseLevel; levels in dB below full scale, -90 to 0 (default
 * -40). While closed, completed blocks are dropped without an event. */
TWK_C_PROPERTY(AccuAttackTime, int32_t)
TWK_C_PROPERTY(AccuAttackLevel, int32_t)
TWK_C_PROPERTY(AccuReleaseTime, int32_t)
TWK_C_PROPERTY(AccuReleaseLevel, int32_t)
TWK_C_PROPERTY(AccuEnabled, TwkBOOL)
/* Automatic gain (off by default): raises the volume of the chosen lines
 * below AGCLowLevel (default -30 dB) and lowers it above AGCHighLevel (default
 * -10 dB), by about 10 per cent per AGCAttackTime ms (default 100, at least 1);
 * GainChange reports each volume written. */
TWK_C_PROPERTY(AGCLowLevel, int32_t)
TWK_C_PROPERTY(AGCHighLevel, int32_t)
TWK_C_PROPERTY(AGCAttackTime, int32_t)
TWK_C_PROPERTY(AGCEnabled, TwkBOOL)

/* Names, UTF-8; freed with TwkFreeString. An index outside the rows gives an
 * empty string (and an empty variant for the value). */
TARNWICK_API TwkHRESULT AudioRecord2_get_devInputName(AudioRecord2* object, char** value);
TARNWICK_API TwkHRESULT AudioRecord2_get_srcInputName(AudioRecord2* object, char** value);
TARNWICK_API TwkHRESULT AudioRecord2_get_srcAdvancedName(AudioRecord2* object, int16_t index, char** value);
/* A further control's value: TWK_VT_BOOL (1 = on) or TWK_VT_I4. */
TARNWICK_API TwkHRESULT AudioRecord2_get_srcAdvancedValue(AudioRecord2* object, int16_t index,
                                                          TwkVariant* value);
TARNWICK_API TwkHRESULT AudioRecord2_put_srcAdvancedValue(AudioRecord2* object, int16_t index,
                                                          const TwkVariant* value);

#undef TWK_C_PROPERTY
#undef TWK_C_PROPERTY_GET

#ifdef __cplusplus
} /* extern "C" */
#endif

#if defined(__cplusplus) && !defined(TARNWICK_C_ONLY)
/* ------------------------------------------------------------------------ */
/* C++. The interfaces below are the object's own, called through its virtual
 * table; they pass std::string and std::vector, so the client must use the
 * same C++ library as Tarnwick: libstdc++ with its C++11 string ABI. The check
 * below stops a build with another one (see C++ at the top). The helpers
 * after the interfaces are inline, over the C functions. */
#include <cstring>
#include <string>
#include <vector>

#if defined(_LIBCPP_VERSION) || (defined(_GLIBCXX_USE_CXX11_ABI) && !_GLIBCXX_USE_CXX11_ABI) ||              \
    defined(_GLIBCXX_DEBUG)
#error "Tarnwick's C++ interface needs libstdc++ with _GLIBCXX_USE_CXX11_ABI=1, without _GLIBCXX_DEBUG; else define TARNWICK_C_ONLY"
#endif

namespace tarnwick {

using HRESULT = TwkHRESULT;
using VARIANT_BOOL = TwkBOOL;
using GUID = TwkGUID;
using VARIANT = TwkVariant;

/* The type library's enumerations under their own names, inside the namespace. */
typedef enum FrequencyConstants {
    FQ_96_KHZ = TWK_FQ_96_KHZ,
    FQ_88_KHZ = TWK_FQ_88_KHZ,
    FQ_48_KHZ = TWK_FQ_48_KHZ,
    FQ_44_KHZ = TWK_FQ_44_KHZ,
    FQ_32_KHZ = TWK_FQ_32_KHZ,
    FQ_24_KHZ = TWK_FQ_24_KHZ,
    FQ_22_KHZ = TWK_FQ_22_KHZ,
    FQ_16_KHZ = TWK_FQ_16_KHZ,
    FQ_12_KHZ = TWK_FQ_12_KHZ,
    FQ_11_KHZ = TWK_FQ_11_KHZ,
    FQ_8_KHZ = TWK_FQ_8_KHZ,
    FQ_6_KHZ = TWK_FQ_6_KHZ
} FrequencyConstants;

typedef enum ChannelsConstants { MONO = TWK_MONO, STEREO = TWK_STEREO } ChannelsConstants;

typedef enum ErrorConstants {
    NOERRORS = TWK_ERR_NOERRORS,
#ifndef BUSY /* <scsi/scsi.h>'s macro */
    BUSY = TWK_ERR_BUSY,
#endif
    MEMORY = TWK_ERR_MEMORY,
    FORMATFILE = TWK_ERR_FORMATFILE,
    FORMATNOTSUPPORT = TWK_ERR_FORMATNOTSUPPORT,
    OUTDRIVER = TWK_ERR_OUTDRIVER,
    INPDRIVER = TWK_ERR_INPDRIVER,
    MIXERDRIVER = TWK_ERR_MIXERDRIVER,
    ACMDRIVER = TWK_ERR_ACMDRIVER,
    FILEACCESS = TWK_ERR_FILEACCESS,
    INVALIDOPERATION = TWK_ERR_INVALIDOPERATION,
    INVALIDPARAM = TWK_ERR_INVALIDPARAM,
    ASPIDRIVER = TWK_ERR_ASPIDRIVER,
    CONTROLNOTINSTALLED = TWK_ERR_CONTROLNOTINSTALLED,
    INDEXOUTOFRANGE = TWK_ERR_INDEXOUTOFRANGE,
    STREAM = TWK_ERR_STREAM,
    UNEXPECTED = TWK_ERR_UNEXPECTED
} ErrorConstants;

enum {
    DISPID_EndArrayRecord = TWK_DISPID_EndArrayRecord,
    DISPID_Timer = TWK_DISPID_Timer,
    DISPID_GainChange = TWK_DISPID_GainChange
};

inline bool operator==(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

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

// The members in slot order; units, ranges and failures as for the C functions.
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
// there is none. Taking it clears it.
inline HRESULT GetErrorInfo(ErrorInfo* info)
{
    char* source = nullptr;
    char* description = nullptr;
    GUID iid{};
    const HRESULT hr = AudioRecord2_GetErrorInfo(&iid, &source, &description);
    if (hr == TWK_S_OK && info) {
        info->iid = iid;
        info->source = source ? source : "";
        info->description = description ? description : "";
    }
    TwkFreeString(source);
    TwkFreeString(description);
    return hr;
}

// Creates an AudioRecord2 and returns the asked interface with one reference.
inline HRESULT CreateAudioRecord2(const GUID& iid, void** object)
{
    if (!object)
        return TWK_E_POINTER;
    *object = nullptr;
    AudioRecord2* created = nullptr;
    HRESULT hr = AudioRecord2_Create(&created);
    if (hr != TWK_S_OK)
        return hr;
    hr = AudioRecord2_QueryInterface(created, &iid, object);
    AudioRecord2_Release(created);
    return hr;
}

// A sink helper: derive, override the three events, Advise it. Made with one
// reference (the creator's); it deletes itself when the last goes.
class AudioRecord2EventsSink : public _IAudioRecord2Events {
public:
    AudioRecord2EventsSink() = default;
    virtual ~AudioRecord2EventsSink() = default;
    virtual void EndArrayRecord(int32_t /*nBlock*/) {}
    virtual void Timer(int32_t /*CurrentSamples*/, int32_t /*LevelLeft*/, int32_t /*LevelRight*/) {}
    virtual void GainChange(int32_t /*newVolume*/) {}

    HRESULT QueryInterface(const GUID& iid, void** object) override
    {
        if (!object)
            return TWK_E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__IAudioRecord2Events) {
            *object = static_cast<_IAudioRecord2Events*>(this);
            AddRef();
            return TWK_S_OK;
        }
        return TWK_E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++mRefs; }
    uint32_t Release() override
    {
        const uint32_t left = --mRefs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(uint32_t* count) override
    {
        if (!count)
            return TWK_E_POINTER;
        *count = 0;
        return TWK_S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, uint32_t, void**) override { return TWK_E_NOTIMPL; }
    HRESULT GetIDsOfNames(const GUID&, const char* const*, uint32_t, uint32_t, int32_t*) override
    {
        return TWK_DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(int32_t dispid, const GUID&, uint32_t, uint16_t, VARIANT* args, uint32_t argCount,
                   VARIANT*) override
    {
        if (argCount > 0 && !args)
            return TWK_E_POINTER;
        auto arg = [&](uint32_t declared) { return args[argCount - 1 - declared].u.lVal; };
        switch (dispid) {
        case DISPID_EndArrayRecord:
            if (argCount != 1)
                return TWK_DISP_E_BADPARAMCOUNT;
            EndArrayRecord(arg(0));
            return TWK_S_OK;
        case DISPID_Timer:
            if (argCount != 3)
                return TWK_DISP_E_BADPARAMCOUNT;
            Timer(arg(0), arg(1), arg(2));
            return TWK_S_OK;
        case DISPID_GainChange:
            if (argCount != 1)
                return TWK_DISP_E_BADPARAMCOUNT;
            GainChange(arg(0));
            return TWK_S_OK;
        default:
            return TWK_DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    uint32_t mRefs = 1;
};

} // namespace tarnwick
#endif /* the C++ interface */

#endif /* TARNWICK_H */
