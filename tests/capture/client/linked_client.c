/* A third-party client in C: built against the installed header and library
 * only, the way any program would use Tarnwick. Each check prints what failed;
 * the exit status is the number of failures. */
#define _POSIX_C_SOURCE 200809L
#include <Tarnwick.h>

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "client_check.h"

/* Every getter and out-pointer function refuses NULL alike. */
static void nullOutPointers(AudioRecord2* o)
{
    /* The calls run while the table is being initialised, so all results are in before the loop
       starts. C leaves the order of these calls open, and no row may depend on another. */
    struct {
        const char* name;
        TwkHRESULT hr;
    } cases[] = {
        {"get_ArrayChannels", AudioRecord2_get_ArrayChannels(o, NULL)},
        {"get_ArrayFrequency", AudioRecord2_get_ArrayFrequency(o, NULL)},
        {"get_nSamplesCurrent", AudioRecord2_get_nSamplesCurrent(o, NULL)},
        {"get_nSamplesReceive", AudioRecord2_get_nSamplesReceive(o, NULL)},
        {"get_TimerEnabled", AudioRecord2_get_TimerEnabled(o, NULL)},
        {"get_TimerInterval", AudioRecord2_get_TimerInterval(o, NULL)},
        {"get_BufferSize", AudioRecord2_get_BufferSize(o, NULL)},
        {"get_NotchFilterFrequency", AudioRecord2_get_NotchFilterFrequency(o, NULL)},
        {"get_LowPassFilterEnabled", AudioRecord2_get_LowPassFilterEnabled(o, NULL)},
        {"get_LastErrorNum", AudioRecord2_get_LastErrorNum(o, NULL)},
        {"get_devInputCount", AudioRecord2_get_devInputCount(o, NULL)},
        {"get_devInput", AudioRecord2_get_devInput(o, NULL)},
        {"get_srcInputCount", AudioRecord2_get_srcInputCount(o, NULL)},
        {"get_srcVolume", AudioRecord2_get_srcVolume(o, NULL)},
        {"get_srcVolumeBalance", AudioRecord2_get_srcVolumeBalance(o, NULL)},
        {"get_srcSelect", AudioRecord2_get_srcSelect(o, NULL)},
        {"get_srcAdvancedCount", AudioRecord2_get_srcAdvancedCount(o, NULL)},
        {"get_AccuAttackLevel", AudioRecord2_get_AccuAttackLevel(o, NULL)},
        {"get_AGCEnabled", AudioRecord2_get_AGCEnabled(o, NULL)},
        {"SecToSamples", AudioRecord2_SecToSamples(o, 1000, NULL)},
        {"SamplesToSec", AudioRecord2_SamplesToSec(o, 1000, NULL)},
        {"get_srcAdvancedValue", AudioRecord2_get_srcAdvancedValue(o, 0, NULL)},
        {"get_srcAdvancedName", AudioRecord2_get_srcAdvancedName(o, 0, NULL)},
        {"get_devInputName", AudioRecord2_get_devInputName(o, NULL)},
        {"ReceiveArray", AudioRecord2_ReceiveArray(o, NULL, NULL)},
        {"QueryInterface", AudioRecord2_QueryInterface(o, &IID_IAudioRecord2, NULL)},
        {"Advise", AudioRecord2_Advise(o, NULL, NULL)},
    };
    size_t i;
    uint32_t cookie = 0;
    /* A sink that exists but has no function to call. The cookie pointer is valid here, so the
       refusal can only come from the null invoke. */
    AudioRecord2EventsC noInvoke = {NULL, NULL};
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        CHECK(cases[i].hr == TWK_E_POINTER, "%s(NULL) gave 0x%08X", cases[i].name, (unsigned)cases[i].hr);
    CHECK(AudioRecord2_Advise(o, &noInvoke, &cookie) == TWK_E_POINTER, "Advise took a sink without invoke");
}

/* Booleans read back as TWK_TRUE or TWK_FALSE whatever was written. */
static void booleans(AudioRecord2* o)
{
    typedef TwkHRESULT (*Put)(AudioRecord2*, TwkBOOL);
    typedef TwkHRESULT (*Get)(AudioRecord2*, TwkBOOL*);
    /* Each row pairs the setter and getter of one property; their common signatures let one loop
       drive them all. */
    struct {
        const char* name;
        Put put;
        Get get;
    } cases[] = {
        {"TimerEnabled", AudioRecord2_put_TimerEnabled, AudioRecord2_get_TimerEnabled},
        {"NotchFilterEnabled", AudioRecord2_put_NotchFilterEnabled, AudioRecord2_get_NotchFilterEnabled},
        {"HighPassFilterEnabled", AudioRecord2_put_HighPassFilterEnabled,
         AudioRecord2_get_HighPassFilterEnabled},
        {"LowPassFilterEnabled", AudioRecord2_put_LowPassFilterEnabled,
         AudioRecord2_get_LowPassFilterEnabled},
        {"AccuEnabled", AudioRecord2_put_AccuEnabled, AudioRecord2_get_AccuEnabled},
        {"AGCEnabled", AudioRecord2_put_AGCEnabled, AudioRecord2_get_AGCEnabled},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        TwkBOOL v = 0;
        /* 5 is neither of the two constants, so a setter that stored the raw number would be
           caught when it is read back. */
        cases[i].put(o, 5);
        cases[i].get(o, &v);
        CHECK(v == TWK_TRUE, "%s written as 5 reads back %d", cases[i].name, v);
        /* Leaves each switch off for the checks that follow. That includes TimerEnabled, which
           ticksOnCreatingThread has to turn on again. */
        cases[i].put(o, TWK_FALSE);
    }
}

static void limitsAndTexts(AudioRecord2* o)
{
    int32_t size = 0;
    CHECK(AudioRecord2_put_BufferSize(o, 2000000000) == TWK_E_INVALIDARG, "a 2e9-frame block was taken");
    AudioRecord2_get_BufferSize(o, &size);
    /* 10000 is the size of a new object, which no earlier check changes. A refused size must leave
       it alone and not be cut down to the limit. */
    CHECK(size == 10000, "the refused size left %d", size);
    CHECK(AudioRecord2_put_BufferSize(o, TWK_MAX_BUFFER_SIZE) == TWK_S_OK, "the stated limit was refused");
    AudioRecord2_get_BufferSize(o, &size);
    CHECK(size == TWK_MAX_BUFFER_SIZE, "the limit reads back %d", size);
    /* Puts the initial block size back, so that the recording checks do not run with the largest
       block. */
    AudioRecord2_put_BufferSize(o, 10000);

    /* The type library's names and the TWK_ ones are the same values. */
    CHECK(AudioRecord2_SetFormatArray(o, FQ_8_KHZ, MONO) == TWK_S_OK, "8 kHz mono refused");
    {
        int32_t rate = 0, channels = 0;
        AudioRecord2_get_ArrayFrequency(o, &rate);
        AudioRecord2_get_ArrayChannels(o, &channels);
        CHECK(rate == TWK_FQ_8_KHZ && channels == TWK_MONO, "FQ_8_KHZ, MONO set %d Hz, %d channels", rate,
              channels);
    }
    /* This refusal also sets up the LastErrorNum check below. The text lookups in between take no
       object, so they leave its last error as it is. */
    CHECK(AudioRecord2_SetFormatArray(o, TWK_FQ_96_KHZ, TWK_STEREO) == TWK_E_FORMATNOTSUPPORT,
          "96 kHz taken");
    CHECK(strcmp(TwkErrorText(TWK_E_FORMATNOTSUPPORT), "Format is not supported.") == 0, "%s",
          TwkErrorText(TWK_E_FORMATNOTSUPPORT));
    CHECK(strcmp(TwkErrorText(TWK_E_BUSY), "Busy error.") == 0, "%s", TwkErrorText(TWK_E_BUSY));
    CHECK(strcmp(TwkErrorText(TWK_E_POINTER), "Invalid pointer.") == 0, "%s", TwkErrorText(TWK_E_POINTER));
    /* A caller can print the result for any code without testing it first, so an unlisted code
       needs some text too. */
    CHECK(TwkErrorText((TwkHRESULT)0x8123ABCD) != NULL, "no text for an unknown code");
    {
        int32_t code = 0;
        ErrorConstants named;
        AudioRecord2_get_LastErrorNum(o, &code);
        /* Going through the enumeration compares the code with the unprefixed name as well as with
           the TWK_ERR_ constant. */
        named = (ErrorConstants)code;
        CHECK(named == FORMATNOTSUPPORT && code == TWK_ERR_FORMATNOTSUPPORT, "LastErrorNum %d", code);
    }
    /* Replaces the 8 kHz mono set above with 44.1 kHz stereo before the later checks record. */
    AudioRecord2_SetFormatArray(o, FQ_44_KHZ, STEREO);
}

/* Devices are listed by description; plugins over other devices are not. */
static void deviceList(AudioRecord2* o)
{
    static const char* const plugins[] = {"Rate Converter", "JACK", "Open Sound System", "upmix", "downmix",
                                          "Speex",          "A52"};
    int16_t count = 0, i;
    size_t p;
    AudioRecord2_get_devInputCount(o, &count);
    /* Listed devices are numbered from 1 up to and including the count. Number 0 is the default
       device and is not part of the list. */
    for (i = 1; i <= count; ++i) {
        char* name = NULL;
        AudioRecord2_put_devInput(o, i);
        AudioRecord2_get_devInputName(o, &name);
        CHECK(name && *name, "device %d has no name", i);
        /* The test of name keeps strstr away from a null pointer when the getter gave nothing;
           that case has already been counted as a failure above. */
        for (p = 0; name && p < sizeof plugins / sizeof plugins[0]; ++p)
            CHECK(strstr(name, plugins[p]) == NULL, "device %d is the plugin \"%s\"", i, name);
        /* The caller owns the returned string and gives it back through the library's own
           function, after its last use in the messages above. */
        TwkFreeString(name);
    }
}

/* The counter is a plain int without a lock, because it is meant to be changed only while ticked()
   pumps messages on the thread that also reads it. */
struct Ticks {
    int timer;
};

static void onEvent(void* context, int32_t dispid, const int32_t* args, int32_t argCount)
{
    (void)args;
    (void)argCount;
    /* Events come with the type library's identifiers. */
    if (dispid == DISPID_Timer)
        ++((struct Ticks*)context)->timer;
}

static void* startFromOtherThread(void* object)
{
    /* Static, because the pointer is read after the thread has ended and its stack is gone.
       pthread_join makes the write visible to the reader; two such threads at once would share
       this one variable. */
    static TwkHRESULT hr;
    hr = AudioRecord2_StartDevice((AudioRecord2*)object);
    return &hr;
}

static double now(void)
{
    struct timespec t;
    /* The monotonic clock does not jump when the system time is set, so the deadline in ticked()
       keeps its length. */
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

/* Pumps the calling thread's messages until a tick came or 3 s passed. */
static int ticked(struct Ticks* ticks)
{
    const double end = now() + 3.0;
    /* Starts from zero, so that a tick counted after an earlier start cannot pass for one from the
       current start. */
    ticks->timer = 0;
    /* Events are delivered from inside this call, so a plain sleep here would wait out the whole
       time without seeing a tick. */
    while (ticks->timer == 0 && now() < end)
        TwkDispatchMessages(20);
    return ticks->timer > 0;
}

/* Ticks go to the creating thread even when another thread, since ended,
 * started the recording. */
static void ticksOnCreatingThread(AudioRecord2* o)
{
    struct Ticks ticks = {0};
    AudioRecord2EventsC sink;
    uint32_t cookie = 0;
    pthread_t thread;
    void* result = NULL;
    sink.context = &ticks;
    sink.invoke = onEvent;
    AudioRecord2_put_devInput(o, 0); /* the default device: the bed's tone */
    /* booleans() left the timer switched off; without this no tick would come at all. */
    AudioRecord2_put_TimerEnabled(o, TWK_TRUE);
    CHECK(AudioRecord2_Advise(o, &sink, &cookie) == TWK_S_OK, "Advise");
    pthread_create(&thread, NULL, startFromOtherThread, o);
    /* The starting thread has ended before the wait begins, so ticks that depended on that thread
       still running would not arrive. */
    pthread_join(thread, &result);
    CHECK(*(TwkHRESULT*)result == TWK_S_OK, "StartDevice from another thread gave 0x%08X",
          (unsigned)*(TwkHRESULT*)result);
    CHECK(ticked(&ticks), "no tick reached the creating thread after a start from another thread");
    AudioRecord2_StopDevice(o);
    CHECK(AudioRecord2_StartDevice(o) == TWK_S_OK, "second StartDevice");
    CHECK(ticked(&ticks), "no tick after starting again on the creating thread");
    AudioRecord2_StopDevice(o);
    /* The sink's context points at ticks on this stack frame, so the subscription has to end
       before the function returns. */
    AudioRecord2_Unadvise(o, cookie);
}

int main(void)
{
    AudioRecord2* o = NULL;
    if (AudioRecord2_Create(&o) != TWK_S_OK || !o) {
        printf("FAILED: no object\n");
        return 100;
    }
    nullOutPointers(o);
    booleans(o);
    limitsAndTexts(o);
    deviceList(o);
    /* Only the presence of the variable counts, not its value. Without it the recording checks are
       skipped and add no failure. */
    if (getenv("KZ_AUDIO_BED"))
        ticksOnCreatingThread(o);
    else
        printf("skipped the recording checks: no audio bed\n");
    /* This releases the reference from AudioRecord2_Create. It has to come before the unload
       check, which would otherwise still find a living object. */
    CHECK(AudioRecord2_Release(o) == 0, "references left");
    CHECK(DllCanUnloadNow() == TWK_S_OK, "objects left after the last release");
    return failures;
}
