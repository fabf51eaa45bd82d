// The library's entry points: identifiers, variants, creation, the class
// factory, registration and the plain C functions. No exception leaves here.
#include "capture/CAudioRecord2.h"
#include "capture/Tarnwick.h"

#include "platform/os/RegistryStore.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <new>

using namespace tarnwick;

extern "C" {
// The numeric form that the code compares and passes. The registry uses the text forms kLibidText
// and kClsidText further down, so a change to this value or to CLSID_AudioRecord2 has to be made
// in both places.
const TwkGUID LIBID_TarnwickLib = {
    0xCF920683, 0x10C5, 0x4891, {0x89, 0x77, 0xE8, 0xCC, 0x3A, 0xD6, 0xC8, 0xA1}};
const TwkGUID CLSID_AudioRecord2 = {
    0x1D3DF09B, 0xAD1B, 0x4A02, {0x9E, 0xEF, 0x43, 0x8A, 0x81, 0x0E, 0xF9, 0xEE}};
const TwkGUID IID_IAudioRecord2 = {
    0x36F92ECD, 0xBD7D, 0x450F, {0xBF, 0xA9, 0xDB, 0x97, 0xC6, 0xD5, 0x63, 0xA9}};
const TwkGUID DIID__IAudioRecord2Events = {
    0x3A4122A4, 0xD561, 0x4EDD, {0xB9, 0x9F, 0x43, 0x8F, 0x9A, 0x1A, 0x1B, 0xBF}};
// From here to IID_IClassFactory the values are the standard COM ones. Clients compiled against
// COM definitions send exactly these bytes, so changing one makes that interface impossible to
// find.
const TwkGUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const TwkGUID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const TwkGUID IID_ISupportErrorInfo = {
    0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
const TwkGUID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const TwkGUID IID_IConnectionPoint = {
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const TwkGUID IID_IObjectSafety = {
    0xCB5BDC81, 0x93C1, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const TwkGUID IID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const TwkGUID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
}

namespace tarnwick {

int liveObjectCount();

// With an outer object only its IUnknown may be asked for: the object's own,
// which the outer object keeps and asks for the rest.
HRESULT createObject(IUnknown* outer, const GUID& iid, void** object)
{
    if (!object)
        return TWK_E_POINTER;
    *object = nullptr;
    // Refused before anything is allocated: an outer object that asked for, say, IID_IAudioRecord2
    // gets TWK_CLASS_E_NOAGGREGATION and a null pointer.
    if (outer && !(iid == IID_IUnknown))
        return TWK_CLASS_E_NOAGGREGATION;
    try {
        auto* created = new CAudioRecord2(outer);
        // Runs after the constructor has finished, as a separate step, and before any interface is
        // handed out. If it throws, the catch blocks below turn that into a code and *object is
        // still null.
        created->FinalConstruct();
        // Query and release go through the object's own IUnknown, so that with an outer object the
        // count that changes here is the object's and not the outer one's.
        IUnknown* inner = created->innerUnknown();
        const HRESULT hr = inner->QueryInterface(iid, object);
        // Gives up the creation reference. After a successful query the caller's reference keeps
        // the object alive; after a failed one this was the last, so the object goes away and no
        // separate cleanup path is needed.
        inner->Release();
        return hr;
    } catch (const std::bad_alloc&) {
        return TWK_E_OUTOFMEMORY;
    } catch (...) {
        return TWK_E_FAIL;
    }
}

namespace {

// A C sink behind the dispatch interface.
class CSink final : public AudioRecord2EventsSink {
public:
    // The callback structure is copied into mC, so the caller's own structure may go out of scope
    // after advising. What its context points to is not copied and has to stay valid as long as
    // events can arrive.
    explicit CSink(const AudioRecord2EventsC& c) : mC(c) {}
    // The address of the parameter serves as an array of one. It lives on this stack frame, so a
    // callback that wants the value later must copy it before returning; the same holds for Timer
    // and GainChange.
    void EndArrayRecord(int32_t nBlock) override { call(DISPID_EndArrayRecord, &nBlock, 1); }
    void Timer(int32_t s, int32_t l, int32_t r) override
    {
        // The values reach the callback in declaration order: Timer(5, 100, 90) arrives as args[0]
        // = 5, args[1] = 100, args[2] = 90 with a count of 3.
        const int32_t args[3] = {s, l, r};
        call(DISPID_Timer, args, 3);
    }
    void GainChange(int32_t v) override { call(DISPID_GainChange, &v, 1); }

private:
    void call(int32_t id, const int32_t* args, int32_t n)
    {
        if (mC.invoke)
            mC.invoke(mC.context, id, args, n);
    }
    AudioRecord2EventsC mC;
};

// Has a single static instance, gFactory, that lives as long as the library, so references to it
// are not counted. What a client can do to keep the library in use through the factory is
// LockServer.
class ClassFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(const GUID& iid, void** object) override
    {
        if (!object)
            return TWK_E_POINTER;
        *object = nullptr;
        // Both identifiers give the same pointer, which keeps the COM rule that an object has one
        // IUnknown identity. No AddRef is needed before returning, since the count is fixed.
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return TWK_S_OK;
        }
        return TWK_E_NOINTERFACE;
    }
    // The fixed results, 2 here and 1 from Release, tell a caller that the object still exists
    // after any release, so nobody takes a zero as the end of the factory.
    uint32_t AddRef() override { return 2; } // one static factory
    uint32_t Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** object) override
    {
        return createObject(outer, iid, object);
    }
    HRESULT LockServer(bool lock) override
    {
        // Locks add up and need matching unlocks: true, true, false leaves 1, and DllCanUnloadNow
        // still answers TWK_S_FALSE. The counter is atomic so that calls from different threads do
        // not lose a step.
        mLocks += lock ? 1 : -1;
        return TWK_S_OK;
    }
    std::atomic<int> mLocks{0};
};

ClassFactory gFactory;

// AudioRecord2 is just the C name for an IAudioRecord2 pointer. The cast adjusts no address, so it
// is right only for pointers that came from a query for IID_IAudioRecord2, as in
// AudioRecord2_Create; a pointer to another interface of the object must not be passed.
IAudioRecord2* asObject(AudioRecord2* o)
{
    return reinterpret_cast<IAudioRecord2*>(o);
}

// The object's connection point for its events, with a reference.
HRESULT eventsPoint(AudioRecord2* object, IConnectionPoint** point)
{
    void* container = nullptr;
    HRESULT hr = asObject(object)->QueryInterface(IID_IConnectionPointContainer, &container);
    if (hr != TWK_S_OK)
        return hr;
    hr = static_cast<IConnectionPointContainer*>(container)->FindConnectionPoint(DIID__IAudioRecord2Events,
                                                                                 point);
    // The container was needed only for the lookup. Its reference is dropped whether or not the
    // point was found, and the caller of eventsPoint then owns just the point and must release it
    // after TWK_S_OK.
    static_cast<IConnectionPointContainer*>(container)->Release();
    return hr;
}

// The copy comes from malloc because the C side gives it back through TwkFreeString, which calls
// free. The extra byte carries the terminator: "abc" takes 4 bytes. The result is null when memory
// runs out, and callers decide what that means.
char* copyString(const std::string& s)
{
    char* out = static_cast<char*>(std::malloc(s.size() + 1));
    if (out)
        std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

// Hands samples to C as a malloc block that the caller returns through TwkFreeArray. The count is
// in samples, not bytes: 480 samples give a count of 480 and a block of 960 bytes.
HRESULT copyArray(const std::vector<int16_t>& a, int16_t** data, int32_t* count)
{
    *data = nullptr;
    *count = static_cast<int32_t>(a.size());
    // An empty array is a success with a null pointer and a count of 0. Leaving early also avoids
    // malloc(0), whose result may be null and would then look like a lack of memory.
    if (a.empty())
        return TWK_S_OK;
    *data = static_cast<int16_t*>(std::malloc(a.size() * sizeof(int16_t)));
    // The count was already set above, so it goes back to 0 to keep pointer and count in agreement
    // when the allocation fails.
    if (!*data) {
        *count = 0;
        return TWK_E_OUTOFMEMORY;
    }
    std::memcpy(*data, a.data(), a.size() * sizeof(int16_t));
    return TWK_S_OK;
}

// Runs the body of a C function and turns exceptions into codes, since one must not unwind into a
// C caller. The body's own result passes through unchanged. Output parameters are not reset here,
// so after an exception they hold whatever the body had stored so far.
template <typename F> HRESULT guarded(F&& f)
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return TWK_E_OUTOFMEMORY;
    } catch (...) {
        return TWK_E_FAIL;
    }
}

std::string modulePath()
{
    Dl_info info{};
    // Looks up the loaded file that contains DllRegisterServer, which is this library itself and
    // not the program that loaded it. Any function defined in this library would serve as the
    // address.
    if (dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) && info.dli_fname) {
        char resolved[PATH_MAX];
        // Registration stores the path for later use by other processes, so links and relative
        // parts are resolved first. If that fails, the loader's own name for the file is used, and
        // if the lookup failed too, the bare library name. The array is copied into the returned
        // string before it goes out of scope.
        if (realpath(info.dli_fname, resolved))
            return resolved;
        return info.dli_fname;
    }
    return "libTarnwick.so";
}

// Text form of CLSID_AudioRecord2, used as a key name and as a value in the registry. Registering
// and unregistering both build their keys from it, so they reach the same entries.
constexpr const char* kClsidText = "{1D3DF09B-AD1B-4a02-9EEF-438A810EF9EE}";
constexpr const char* kLibidText = "{CF920683-10C5-4891-8977-E8CC3AD6C8A1}";
// Ends with a separator, so key names are appended to it directly.
constexpr const char* kClasses = "Software\\Classes\\";

} // namespace
} // namespace tarnwick

extern "C" {

// A variant has to pass through here or be zeroed some other way before its first TwkVariantClear,
// which otherwise would read a random type and could free a random pointer.
void TwkVariantInit(TwkVariant* v)
{
    if (v)
        std::memset(v, 0, sizeof *v);
}

// Frees what the variant owns according to its type; other types hold nothing to free. String and
// array memory must therefore come from malloc, as copyString and copyArray produce it.
void TwkVariantClear(TwkVariant* v)
{
    if (!v)
        return;
    if (v->vt == TWK_VT_BSTR)
        std::free(v->u.bstrVal);
    else if (v->vt == TWK_VT_ARRAY_I2)
        std::free(v->u.arrayI2.data);
    // Wiping the type and the pointer makes a second clear harmless and leaves the variant ready
    // for reuse.
    std::memset(v, 0, sizeof *v);
}

void TwkFreeString(char* text)
{
    std::free(text);
}

void TwkFreeArray(int16_t* data)
{
    std::free(data);
}

const char* TwkErrorText(TwkHRESULT code)
{
    return errorText(code);
}

// Gives the descriptor of the calling thread's current apartment, or -1 if it cannot be had. It
// belongs with TwkDispatchMessages, which works on the same apartment, so both should be called on
// the same thread.
int TwkMessageDescriptor(void)
{
    try {
        return Apartment::current()->descriptor();
    } catch (...) {
        return -1;
    }
}

int TwkDispatchMessages(int timeoutMs)
{
    try {
        return Apartment::current()->dispatch(timeoutMs);
    } catch (...) {
        // A failure is reported as 0, so a caller cannot tell it from a dispatch that returned 0.
        return 0;
    }
}

TwkHRESULT DllGetClassObject(const TwkGUID* clsid, const TwkGUID* iid, void** object)
{
    if (!object || !clsid || !iid)
        return TWK_E_POINTER;
    *object = nullptr;
    // There is one creatable class. Its identifier is checked before the factory is asked, so a
    // wrong class and a wrong interface give different codes: TWK_CLASS_E_CLASSNOTAVAILABLE here,
    // TWK_E_NOINTERFACE from the factory.
    if (!(*clsid == CLSID_AudioRecord2))
        return TWK_CLASS_E_CLASSNOTAVAILABLE;
    return gFactory.QueryInterface(*iid, object);
}

TwkHRESULT DllCanUnloadNow(void)
{
    // Both counts must be zero. A client that holds just the factory has to call LockServer(true)
    // to keep the library loaded, because the factory's AddRef changes no count.
    return (liveObjectCount() == 0 && gFactory.mLocks == 0) ? TWK_S_OK : TWK_S_FALSE;
}

TwkHRESULT DllRegisterServer(void)
{
    return guarded([] {
        using kzos::Hive;
        kzos::RegistryStore& store = kzos::RegistryStore::global();
        const std::string classes = kClasses;
        const std::string clsidKey = classes + "CLSID\\" + kClsidText;
        const std::string path = modulePath();
        // The class key is replaced whole.
        bool ok = store.deleteKey(Hive::Machine, clsidKey);
        // The store call stands before "&& ok" on purpose: with ok first, one failure would skip
        // the remaining writes. As written, all the entries are attempted and a single failure
        // still makes the final result TWK_E_FAIL. Entries that did succeed are not rolled back.
        ok =
            store.writeString(Hive::Machine, classes + "Tarnwick.AudioRecord2.2", "", "Tarnwick Class") && ok;
        ok = store.writeString(Hive::Machine, classes + "Tarnwick.AudioRecord2.2\\CLSID", "", kClsidText) &&
             ok;
        ok = store.writeString(Hive::Machine, classes + "Tarnwick.AudioRecord2", "", "Tarnwick Class") && ok;
        ok = store.writeString(Hive::Machine, classes + "Tarnwick.AudioRecord2\\CLSID", "", kClsidText) && ok;
        // Leads from the name without a version to the current one, so a client using the general
        // name can find out which version it gets.
        ok =
            store.writeString(Hive::Machine, classes + "Tarnwick.AudioRecord2\\CurVer", "", TWK_PROGID) && ok;
        ok = store.writeString(Hive::Machine, clsidKey, "", "Tarnwick Class") && ok;
        ok = store.writeString(Hive::Machine, clsidKey + "\\ProgID", "", TWK_PROGID) && ok;
        ok = store.writeString(Hive::Machine, clsidKey + "\\VersionIndependentProgID", "",
                               TWK_VERSION_INDEPENDENT_PROGID) &&
             ok;
        ok = store.createKey(Hive::Machine, clsidKey + "\\Programmable") && ok;
        // This value tells a client which file to load, so the library has to be registered again
        // after it is moved.
        ok = store.writeString(Hive::Machine, clsidKey + "\\InprocServer32", "", path) && ok;
        // Declares that an object is to be used on the thread that created it, which fits the
        // per-thread Apartment used by TwkMessageDescriptor and TwkDispatchMessages.
        ok = store.writeString(Hive::Machine, clsidKey + "\\InprocServer32", "ThreadingModel", "Apartment") &&
             ok;
        ok = store.writeString(Hive::Machine, clsidKey + "\\TypeLib", "", kLibidText) && ok;
        // The type library's own entry, as registering it would write.
        const std::string typeLib = classes + "TypeLib\\" + kLibidText + "\\2.0";
        ok = store.writeString(Hive::Machine, typeLib, "", "Tarnwick 2.0 Type Library") && ok;
        ok = store.writeString(Hive::Machine, typeLib + "\\0\\linux", "", path) && ok;
        return ok ? TWK_S_OK : TWK_E_FAIL;
    });
}

TwkHRESULT DllUnregisterServer(void)
{
    return guarded([] {
        using kzos::Hive;
        kzos::RegistryStore& store = kzos::RegistryStore::global();
        const std::string classes = kClasses;
        // Keys go in the same manner as they were written: each delete is attempted even if an
        // earlier one failed, and one failure makes the whole result TWK_E_FAIL.
        bool ok = store.deleteKey(Hive::Machine, classes + "Tarnwick.AudioRecord2.2");
        ok = store.deleteKey(Hive::Machine, classes + "Tarnwick.AudioRecord2") && ok;
        ok = store.deleteKey(Hive::Machine, classes + "CLSID\\" + kClsidText) && ok;
        // Names the library's key itself, one level above the "2.0" key that registration writes,
        // so that no empty parent is left behind.
        ok = store.deleteKey(Hive::Machine, classes + "TypeLib\\" + kLibidText) && ok;
        return ok ? TWK_S_OK : TWK_E_FAIL;
    });
}

TwkHRESULT AudioRecord2_Create(AudioRecord2** object)
{
    if (!object)
        return TWK_E_POINTER;
    // Collected in a local so that *object is written on failure too: if creation throws before
    // the query, out is still null and the caller sees null. On success the caller owns one
    // reference, to be given back with AudioRecord2_Release.
    void* out = nullptr;
    const HRESULT hr = createObject(nullptr, IID_IAudioRecord2, &out);
    *object = static_cast<AudioRecord2*>(out);
    return hr;
}

uint32_t AudioRecord2_AddRef(AudioRecord2* object)
{
    return object ? asObject(object)->AddRef() : 0;
}

uint32_t AudioRecord2_Release(AudioRecord2* object)
{
    if (!object)
        return 0;
    try {
        return asObject(object)->Release();
    } catch (...) {
        // An exception reads as 0, the same as a last release, and the caller should not use the
        // pointer again in either case.
        return 0;
    }
}

TwkHRESULT AudioRecord2_QueryInterface(AudioRecord2* object, const TwkGUID* iid, void** out)
{
    if (!object || !iid || !out)
        return TWK_E_POINTER;
    return guarded([&] { return asObject(object)->QueryInterface(*iid, out); });
}

TwkHRESULT AudioRecord2_Advise(AudioRecord2* object, const AudioRecord2EventsC* sink, uint32_t* cookie)
{
    // A sink without an invoke function is refused at once, since its events could go nowhere.
    if (!object || !sink || !sink->invoke || !cookie)
        return TWK_E_POINTER;
    return guarded([&] {
        IConnectionPoint* point = nullptr;
        HRESULT hr = eventsPoint(object, &point);
        if (hr != TWK_S_OK)
            return hr;
        auto* adapter = new CSink(*sink);
        hr = point->Advise(adapter, cookie);
        // Advise takes its own reference if it keeps the sink, so the creation reference is
        // dropped here. After success the connection alone keeps the adapter alive until Unadvise;
        // after a refusal the adapter is destroyed here.
        adapter->Release();
        point->Release();
        return hr;
    });
}

TwkHRESULT AudioRecord2_Unadvise(AudioRecord2* object, uint32_t cookie)
{
    if (!object)
        return TWK_E_POINTER;
    return guarded([&] {
        IConnectionPoint* point = nullptr;
        HRESULT hr = eventsPoint(object, &point);
        if (hr != TWK_S_OK)
            return hr;
        // The cookie is the number that AudioRecord2_Advise stored. Whether it is known is decided
        // by the connection point, and its answer is returned as it stands.
        hr = point->Unadvise(cookie);
        point->Release();
        return hr;
    });
}

TwkHRESULT AudioRecord2_GetIDOfName(AudioRecord2* object, const char* name, int32_t* dispid)
{
    if (!object || !name || !dispid)
        return TWK_E_POINTER;
    // The object's method takes an array of names and fills an array of identifiers. The addresses
    // of one name and one result, with a count of 1, serve as those arrays.
    return guarded([&] { return asObject(object)->GetIDsOfNames(IID_NULL, &name, 1, 0x400, dispid); });
}

TwkHRESULT AudioRecord2_Invoke(AudioRecord2* object, int32_t dispid, uint16_t flags, TwkVariant* args,
                               uint32_t argCount, TwkVariant* result)
{
    if (!object)
        return TWK_E_POINTER;
    return guarded(
        [&] { return asObject(object)->Invoke(dispid, IID_NULL, 0x400, flags, args, argCount, result); });
}

TwkHRESULT AudioRecord2_GetErrorInfo(TwkGUID* iid, char** source, char** description)
{
    return guarded([&] {
        ErrorInfo info;
        const HRESULT hr = takeErrorInfo(&info);
        // With no error to report, the outputs are left untouched, so a caller must look at the
        // result before reading or freeing any of them.
        if (hr != TWK_S_OK)
            return hr;
        // The three outputs are optional and independent: pass null for what is not wanted. The
        // strings are copies that the caller frees with TwkFreeString.
        if (iid)
            *iid = info.iid;
        if (source)
            *source = copyString(info.source);
        if (description)
            *description = copyString(info.description);
        return TWK_S_OK;
    });
}

// Expands to two statements, the second a return, so it must stand last in a function body and
// cannot follow an unbraced if. The enclosing function needs a parameter called object. Only that
// pointer is checked; other pointers in expr reach the method as given.
#define TWK_C_CALL(expr)                                                                                     \
    if (!object)                                                                                             \
        return TWK_E_POINTER;                                                                                \
    return guarded([&] { return asObject(object)->expr; })

TwkHRESULT AudioRecord2__OnTimer(AudioRecord2* object)
{
    TWK_C_CALL(_OnTimer());
}
TwkHRESULT AudioRecord2_RestartDevice(AudioRecord2* object)
{
    TWK_C_CALL(RestartDevice());
}
TwkHRESULT AudioRecord2_StartDevice(AudioRecord2* object)
{
    TWK_C_CALL(StartDevice());
}
TwkHRESULT AudioRecord2_StopDevice(AudioRecord2* object)
{
    TWK_C_CALL(StopDevice());
}

TwkHRESULT AudioRecord2_SetFormatArray(AudioRecord2* object, int32_t Frequency, int32_t nChannels)
{
    // The casts only change the type and check no range. A number that matches no named constant
    // still reaches SetFormatArray, which has to judge it.
    TWK_C_CALL(SetFormatArray(static_cast<FrequencyConstants>(Frequency),
                              static_cast<ChannelsConstants>(nChannels)));
}

TwkHRESULT AudioRecord2_ReceiveArray(AudioRecord2* object, int16_t** data, int32_t* count)
{
    if (!object || !data || !count)
        return TWK_E_POINTER;
    return guarded([&] {
        std::vector<int16_t> a;
        HRESULT hr = asObject(object)->ReceiveArray(&a);
        // Any code other than TWK_S_OK, including a success code such as TWK_S_FALSE, returns
        // before *data and *count are written. Callers should read and free them only after
        // TWK_S_OK.
        if (hr != TWK_S_OK)
            return hr;
        return copyArray(a, data, count);
    });
}

TwkHRESULT AudioRecord2_GetCurrentArray(AudioRecord2* object, int32_t nSamples, int16_t** data,
                                        int32_t* count)
{
    if (!object || !data || !count)
        return TWK_E_POINTER;
    return guarded([&] {
        std::vector<int16_t> a;
        // nSamples goes to the object unchecked, and the number of samples delivered is what
        // *count says, which callers should use instead of the number they asked for.
        HRESULT hr = asObject(object)->GetCurrentArray(nSamples, &a);
        if (hr != TWK_S_OK)
            return hr;
        return copyArray(a, data, count);
    });
}

TwkHRESULT AudioRecord2_SecToSamples(AudioRecord2* object, int32_t Millisec, int32_t* Samples)
{
    TWK_C_CALL(SecToSamples(Millisec, Samples));
}

TwkHRESULT AudioRecord2_SamplesToSec(AudioRecord2* object, int32_t Samples, int32_t* Millisec)
{
    TWK_C_CALL(SamplesToSec(Samples, Millisec));
}

// Pastes the name into both the C function and the method: TWK_C_GET(BufferSize, int32_t) defines
// AudioRecord2_get_BufferSize, which calls get_BufferSize(value). The type must be the one the
// method itself takes, since the pointer is passed straight through.
#define TWK_C_GET(name, type)                                                                                \
    TwkHRESULT AudioRecord2_get_##name(AudioRecord2* object, type* value)                                    \
    {                                                                                                        \
        TWK_C_CALL(get_##name(value));                                                                       \
    }
// For getters whose method writes an enumeration. A pointer to int32_t cannot stand in for a
// pointer to the enumeration, so the value goes through a local and is converted. The local starts
// at zero and is copied out even when the getter returns an error, so *value is then 0 unless the
// getter stored something.
#define TWK_C_GET_AS(name, type, inner)                                                                      \
    TwkHRESULT AudioRecord2_get_##name(AudioRecord2* object, type* value)                                    \
    {                                                                                                        \
        if (!object || !value)                                                                               \
            return TWK_E_POINTER;                                                                            \
        return guarded([&] {                                                                                 \
            inner v{};                                                                                       \
            HRESULT hr = asObject(object)->get_##name(&v);                                                   \
            *value = static_cast<type>(v);                                                                   \
            return hr;                                                                                       \
        });                                                                                                  \
    }
#define TWK_C_PUT(name, type)                                                                                \
    TwkHRESULT AudioRecord2_put_##name(AudioRecord2* object, type value)                                     \
    {                                                                                                        \
        TWK_C_CALL(put_##name(value));                                                                       \
    }
#define TWK_C_PROP(name, type) TWK_C_GET(name, type) TWK_C_PUT(name, type)

// The choice of macro decides what C callers may do: TWK_C_PROP gives a getter and a setter, while
// TWK_C_GET and TWK_C_GET_AS give a getter alone. The generated names are part of the exported
// interface, so renaming an entry breaks existing callers.
TWK_C_GET_AS(ArrayChannels, int32_t, ChannelsConstants)
TWK_C_GET_AS(ArrayFrequency, int32_t, FrequencyConstants)
TWK_C_GET(nSamplesCurrent, int32_t)
TWK_C_GET(nSamplesReceive, int32_t)
TWK_C_PROP(TimerEnabled, TwkBOOL)
TWK_C_PROP(TimerInterval, int16_t)
TWK_C_PROP(BufferSize, int32_t)
TWK_C_PROP(NotchFilterFrequency, float)
TWK_C_PROP(NotchFilterEnabled, TwkBOOL)
TWK_C_PROP(HighPassFilterEnabled, TwkBOOL)
TWK_C_PROP(LowPassFilterEnabled, TwkBOOL)
TWK_C_PROP(HighPassFilterFrequency, float)
TWK_C_PROP(LowPassFilterFrequency, float)
TWK_C_GET_AS(LastErrorNum, int32_t, ErrorConstants)
TWK_C_GET(devInputCount, int16_t)
TWK_C_PROP(devInput, int16_t)
TWK_C_GET(devSrcEnabled, TwkBOOL)
TWK_C_GET(srcInputCount, int16_t)
TWK_C_PROP(srcInput, int16_t)
TWK_C_GET(srcVolumeEnabled, TwkBOOL)
TWK_C_PROP(srcVolume, int32_t)
TWK_C_GET(srcVolumeBalanceEnabled, TwkBOOL)
TWK_C_PROP(srcVolumeBalance, int16_t)
TWK_C_GET(srcSelectEnabled, TwkBOOL)
TWK_C_PROP(srcSelect, TwkBOOL)
TWK_C_GET(srcAdvancedCount, int16_t)
TWK_C_PROP(AccuAttackTime, int32_t)
TWK_C_PROP(AccuAttackLevel, int32_t)
TWK_C_PROP(AccuReleaseTime, int32_t)
TWK_C_PROP(AccuReleaseLevel, int32_t)
TWK_C_PROP(AccuEnabled, TwkBOOL)
TWK_C_PROP(AGCLowLevel, int32_t)
TWK_C_PROP(AGCHighLevel, int32_t)
TWK_C_PROP(AGCAttackTime, int32_t)
TWK_C_PROP(AGCEnabled, TwkBOOL)

#define TWK_C_STRING(name)                                                                                   \
    TwkHRESULT AudioRecord2_get_##name(AudioRecord2* object, char** value)                                   \
    {                                                                                                        \
        if (!object || !value)                                                                               \
            return TWK_E_POINTER;                                                                            \
        return guarded([&] {                                                                                 \
            std::string s;                                                                                   \
            HRESULT hr = asObject(object)->get_##name(&s);                                                   \
            *value = copyString(s);                                                                          \
            return *value ? hr : TWK_E_OUTOFMEMORY;                                                          \
        });                                                                                                  \
    }
TWK_C_STRING(devInputName)
TWK_C_STRING(srcInputName)

TwkHRESULT AudioRecord2_get_srcAdvancedName(AudioRecord2* object, int16_t index, char** value)
{
    if (!object || !value)
        return TWK_E_POINTER;
    // The string is copied whatever the getter returned, so even with an error code *value can
    // hold an allocated string that the caller must free with TwkFreeString. A failed copy takes
    // precedence over the getter's code and leaves *value null.
    return guarded([&] {
        std::string s;
        HRESULT hr = asObject(object)->get_srcAdvancedName(index, &s);
        *value = copyString(s);
        return *value ? hr : TWK_E_OUTOFMEMORY;
    });
}

TwkHRESULT AudioRecord2_get_srcAdvancedValue(AudioRecord2* object, int16_t index, TwkVariant* value)
{
    TWK_C_CALL(get_srcAdvancedValue(index, value));
}

TwkHRESULT AudioRecord2_put_srcAdvancedValue(AudioRecord2* object, int16_t index, const TwkVariant* value)
{
    // Tested ahead of the macro, which checks object alone, because the call dereferences value to
    // pass it on.
    if (!value)
        return TWK_E_POINTER;
    TWK_C_CALL(put_srcAdvancedValue(index, *value));
}

} // extern "C"
