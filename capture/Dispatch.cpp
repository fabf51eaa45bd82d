// Late-bound access to AudioRecord2 by dispatch identifier and by name.
#include "capture/CAudioRecord2.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace tarnwick {

namespace {

// Lets a caller reach the members of CAudioRecord2 by name or number instead of through typed
// calls. GetIDsOfNames looks a name up in kMembers; Invoke switches on the number, converts the
// VARIANT arguments, calls the typed member and packs its output into result. The member's own
// HRESULT is handed back unchanged. The numbers in the table and the case labels must agree, as
// nothing ties them together at compile time. The conversion helpers report a bad type by
// returning false, which Invoke turns into a type mismatch.
struct Member {
    const char* name;
    int32_t dispid;
};

// A new member needs an entry here and a case in Invoke. The lookup ignores case and runs to the
// end of the table, so names must differ by more than case; of two equal ones the later would win.
constexpr Member kMembers[] = {
    {"_OnTimer", 1},
    {"RestartDevice", 2},
    {"StartDevice", 3},
    {"StopDevice", 4},
    {"SetFormatArray", 5},
    {"ReceiveArray", 6},
    {"SecToSamples", 7},
    {"SamplesToSec", 8},
    {"GetCurrentArray", 9},
    {"ArrayChannels", 15},
    {"ArrayFrequency", 16},
    {"nSamplesCurrent", 21},
    {"nSamplesReceive", 22},
    {"TimerEnabled", 23},
    {"TimerInterval", 24},
    {"BufferSize", 25},
    {"NotchFilterFrequency", 26},
    {"NotchFilterEnabled", 27},
    {"HighPassFilterEnabled", 28},
    {"LowPassFilterEnabled", 29},
    {"HighPassFilterFrequency", 30},
    {"LowPassFilterFrequency", 31},
    {"LastErrorNum", 32},
    {"devInputCount", 40},
    {"devInputName", 41},
    {"devInput", 42},
    {"devSrcEnabled", 43},
    {"srcInputCount", 50},
    {"srcInputName", 51},
    {"srcInput", 52},
    {"srcVolumeEnabled", 53},
    {"srcVolume", 54},
    {"srcVolumeBalanceEnabled", 55},
    {"srcVolumeBalance", 56},
    {"srcSelectEnabled", 57},
    {"srcSelect", 58},
    {"srcAdvancedCount", 59},
    {"srcAdvancedName", 60},
    {"srcAdvancedValue", 61},
    {"AccuAttackTime", 71},
    {"AccuAttackLevel", 72},
    {"AccuReleaseTime", 73},
    {"AccuReleaseLevel", 74},
    {"AccuEnabled", 75},
    {"AGCLowLevel", 90},
    {"AGCHighLevel", 91},
    {"AGCAttackTime", 92},
    {"AGCEnabled", 93},
};

// Accepts the two integer types, BOOL and R4. Everything else is refused, EMPTY included, so
// callers with optional arguments must test for EMPTY first. On failure *out is left untouched.
bool toInt(const VARIANT& v, int32_t* out)
{
    switch (v.vt) {
    case TWK_VT_I2:
        *out = v.u.iVal;
        return true;
    case TWK_VT_BOOL:
        *out = v.u.boolVal;
        return true;
    case TWK_VT_I4:
        *out = v.u.lVal;
        return true;
    case TWK_VT_R4:
        // 2147483520 is the largest float below 2^31, so whatever passes fits an int32_t after
        // rounding; NaN and infinities are refused. lround takes halves away from zero: 2.5
        // becomes 3.
        if (!std::isfinite(v.u.fltVal) || std::fabs(v.u.fltVal) > 2147483520.0f)
            return false;
        *out = static_cast<int32_t>(std::lround(v.u.fltVal));
        return true;
    default:
        return false;
    }
}

// An R4 passes through unchecked, even NaN or infinity, so range checks are up to the receiver.
// Other types go through toInt; integers beyond 2^24 may lose their last digits, as 16777217
// becomes 16777216.
bool toFloat(const VARIANT& v, float* out)
{
    int32_t i;
    if (v.vt == TWK_VT_R4) {
        *out = v.u.fltVal;
        return true;
    }
    if (!toInt(v, &i))
        return false;
    *out = static_cast<float>(i);
    return true;
}

// Like the other setters, does nothing when the caller wants no result. The tag and its union
// field are written together, because a reader picks the field by vt.
void setI4(VARIANT* r, int32_t v)
{
    if (r)
        r->vt = TWK_VT_I4, r->u.lVal = v;
}

void setI2(VARIANT* r, int16_t v)
{
    if (r)
        r->vt = TWK_VT_I2, r->u.iVal = v;
}

void setBool(VARIANT* r, VARIANT_BOOL v)
{
    if (r)
        r->vt = TWK_VT_BOOL, r->u.boolVal = v;
}

void setR4(VARIANT* r, float v)
{
    if (r)
        r->vt = TWK_VT_R4, r->u.fltVal = v;
}

// Stores a malloc copy with its terminator, so the result outlives s; whoever holds the VARIANT
// has to release it.
void setString(VARIANT* r, const std::string& s)
{
    if (!r)
        return;
    r->vt = TWK_VT_BSTR;
    r->u.bstrVal = static_cast<char*>(std::malloc(s.size() + 1));
    // If the allocation fails, the tag falls back to EMPTY, so no BSTR with a null pointer gets
    // out.
    if (r->u.bstrVal)
        std::memcpy(r->u.bstrVal, s.c_str(), s.size() + 1);
    else
        r->vt = TWK_VT_EMPTY;
}

// Copies the samples into a malloc buffer that passes to the holder of the VARIANT. An empty
// vector gives an array with count 0 and null data, which a reader can tell from the EMPTY left by
// a failed allocation.
void setArray(VARIANT* r, const std::vector<int16_t>& a)
{
    if (!r)
        return;
    r->vt = TWK_VT_ARRAY_I2;
    r->u.arrayI2.count = static_cast<int32_t>(a.size());
    r->u.arrayI2.data = nullptr;
    if (!a.empty()) {
        r->u.arrayI2.data = static_cast<int16_t*>(std::malloc(a.size() * sizeof(int16_t)));
        if (!r->u.arrayI2.data) {
            r->vt = TWK_VT_EMPTY;
            return;
        }
        std::memcpy(r->u.arrayI2.data, a.data(), a.size() * sizeof(int16_t));
    }
}

} // namespace

// A count of zero tells the caller that there is no type information to ask for.
HRESULT CAudioRecord2::GetTypeInfoCount(uint32_t* count)
{
    if (!count)
        return TWK_E_POINTER;
    *count = 0; // the header is the type library
    return TWK_S_OK;
}

HRESULT CAudioRecord2::GetTypeInfo(uint32_t, uint32_t, void** typeInfo)
{
    // Cleared so that a caller who ignores the error doesn't go on with a stale pointer.
    if (typeInfo)
        *typeInfo = nullptr;
    return TWK_E_NOTIMPL;
}

// Resolves names[0] as the member. Further names would be those of its arguments, which the table
// doesn't hold, so asking for them yields an error even when the member is found: "SecToSamples"
// plus one more name gives 7 and -1 with the unknown-name code.
HRESULT CAudioRecord2::GetIDsOfNames(const GUID&, const char* const* names, uint32_t count, uint32_t,
                                     int32_t* dispids)
{
    if (!names || !dispids || count < 1)
        return TWK_E_POINTER;
    HRESULT hr = TWK_S_OK;
    // Filled in first, so that each entry has a defined value whatever the lookup finds.
    for (uint32_t i = 0; i < count; ++i)
        dispids[i] = -1;
    bool found = false;
    for (const Member& m : kMembers)
        if (names[0] && strcasecmp(names[0], m.name) == 0) {
            dispids[0] = m.dispid;
            found = true;
        }
    if (!found || count > 1)
        hr = TWK_DISP_E_UNKNOWNNAME;
    return hr;
}

// Runs one member by its identifier. Conversion failures and wrong counts return before the member
// is called, so a rejected call changes nothing in the object.
HRESULT CAudioRecord2::Invoke(int32_t dispid, const GUID&, uint32_t, uint16_t flags, VARIANT* args,
                              uint32_t argCount, VARIANT* result)
{
    // Done before the first check, so that every error return below leaves a defined result.
    if (result)
        TwkVariantInit(result);
    if (argCount > 0 && !args)
        return TWK_E_POINTER;
    // Arguments arrive last first; arg(0) is the first declared one.
    auto arg = [&](uint32_t declared) -> const VARIANT& { return args[argCount - 1 - declared]; };
    const bool get = flags & TWK_DISPATCH_PROPERTYGET;
    // Only this flag picks a branch: a property call without it is a read, and the plain methods
    // run whatever the flags say.
    const bool put = flags & TWK_DISPATCH_PROPERTYPUT;
    const bool method = flags & TWK_DISPATCH_METHOD;
    // Shared by the cases and macros below as targets for converted arguments; j starts at 0 so
    // that a failed conversion call still has a defined value to store.
    int32_t i = 0, j = 0;
    float f = 0;

// Demands an exact count. The expansion is a bare if whose return is closed by the semicolon at
// the place of use, so it must not stand directly before an else.
#define TWK_NEED(n)                                                                                          \
    if (argCount != (n))                                                                                     \
    return TWK_DISP_E_BADPARAMCOUNT
// Expands to a whole case for a readable and writable property. Both branches return, so no break
// is needed. Name is pasted onto get_ and put_, so it has to match the typed members exactly. On a
// read, v starts at zero and is stored even if the getter fails.
#define TWK_INT_PROP(id, Name, type, setter)                                                                 \
    case id:                                                                                                 \
        if (put) {                                                                                           \
            TWK_NEED(1);                                                                                     \
            if (!toInt(args[0], &i))                                                                         \
                return TWK_DISP_E_TYPEMISMATCH;                                                              \
            return put_##Name(static_cast<type>(i));                                                         \
        } else {                                                                                             \
            type v{};                                                                                        \
            HRESULT hr = get_##Name(&v);                                                                     \
            setter(result, v);                                                                               \
            return hr;                                                                                       \
        }
// Same pattern for float properties. toFloat also takes integers, so an I4 of 1000 sets 1000.0.
#define TWK_FLOAT_PROP(id, Name)                                                                             \
    case id:                                                                                                 \
        if (put) {                                                                                           \
            TWK_NEED(1);                                                                                     \
            if (!toFloat(args[0], &f))                                                                       \
                return TWK_DISP_E_TYPEMISMATCH;                                                              \
            return put_##Name(f);                                                                            \
        } else {                                                                                             \
            float v = 0;                                                                                     \
            HRESULT hr = get_##Name(&v);                                                                     \
            setR4(result, v);                                                                                \
            return hr;                                                                                       \
        }
// A put is refused before the getter runs. The braces give v and hr a scope of their own; without
// them later case labels would jump past their initialisation, which C++ forbids.
#define TWK_GET_ONLY(id, Name, type, setter)                                                                 \
    case id: {                                                                                               \
        if (put)                                                                                             \
            return TWK_DISP_E_MEMBERNOTFOUND;                                                                \
        type v{};                                                                                            \
        HRESULT hr = get_##Name(&v);                                                                         \
        setter(result, v);                                                                                   \
        return hr;                                                                                           \
    }

    // The first four methods take no arguments and don't look at any passed; result stays as
    // initialised.
    switch (dispid) {
    case 1:
        return _OnTimer();
    case 2:
        return RestartDevice();
    case 3:
        return StartDevice();
    case 4:
        return StopDevice();
    case 5: {
        if (argCount > 2)
            return TWK_DISP_E_BADPARAMCOUNT;
        // Defaults for arguments that are missing or EMPTY. With a single argument of 22050, the
        // rate changes and the channels stay STEREO.
        int32_t rate = FQ_44_KHZ, channels = STEREO;
        // The EMPTY test must come before toInt, which would refuse it as a mismatch. Evaluation
        // stops at the count, so arg isn't indexed beyond args.
        if (argCount >= 1 && arg(0).vt != TWK_VT_EMPTY && !toInt(arg(0), &rate))
            return TWK_DISP_E_TYPEMISMATCH;
        if (argCount >= 2 && arg(1).vt != TWK_VT_EMPTY && !toInt(arg(1), &channels))
            return TWK_DISP_E_TYPEMISMATCH;
        return SetFormatArray(static_cast<FrequencyConstants>(rate),
                              static_cast<ChannelsConstants>(channels));
    }
    case 6: {
        std::vector<int16_t> a;
        // The array is stored whatever hr says; if the call leaves the vector empty, the caller
        // gets an array of count 0.
        HRESULT hr = ReceiveArray(&a);
        setArray(result, a);
        return hr;
    }
    case 7:
    case 8: {
        TWK_NEED(1);
        if (!toInt(arg(0), &i))
            return TWK_DISP_E_TYPEMISMATCH;
        // Both conversions share the argument check and differ only in direction.
        HRESULT hr = dispid == 7 ? SecToSamples(i, &j) : SamplesToSec(i, &j);
        setI4(result, j);
        return hr;
    }
    case 9: {
        TWK_NEED(1);
        if (!toInt(arg(0), &i))
            return TWK_DISP_E_TYPEMISMATCH;
        // Local to the case: setArray makes its own copy, so the vector can go at the return.
        std::vector<int16_t> a;
        HRESULT hr = GetCurrentArray(i, &a);
        setArray(result, a);
        return hr;
    }
    case 15: {
        ChannelsConstants v{};
        HRESULT hr = get_ArrayChannels(&v);
        // The enumerator goes out as a plain I4, since a VARIANT has no tag for the enum.
        setI4(result, v);
        return hr;
    }
    case 16: {
        FrequencyConstants v{};
        HRESULT hr = get_ArrayFrequency(&v);
        setI4(result, v);
        return hr;
    }
        // Each line expands to a complete case, hence no semicolon or break. The type must suit
        // both the getter's out parameter and the setter's value.
        TWK_GET_ONLY(21, nSamplesCurrent, int32_t, setI4)
        TWK_GET_ONLY(22, nSamplesReceive, int32_t, setI4)
        TWK_INT_PROP(23, TimerEnabled, VARIANT_BOOL, setBool)
        TWK_INT_PROP(24, TimerInterval, int16_t, setI2)
        TWK_INT_PROP(25, BufferSize, int32_t, setI4)
        TWK_FLOAT_PROP(26, NotchFilterFrequency)
        TWK_INT_PROP(27, NotchFilterEnabled, VARIANT_BOOL, setBool)
        TWK_INT_PROP(28, HighPassFilterEnabled, VARIANT_BOOL, setBool)
        TWK_INT_PROP(29, LowPassFilterEnabled, VARIANT_BOOL, setBool)
        TWK_FLOAT_PROP(30, HighPassFilterFrequency)
        TWK_FLOAT_PROP(31, LowPassFilterFrequency)
    case 32: {
        ErrorConstants v{};
        HRESULT hr = get_LastErrorNum(&v);
        setI4(result, v);
        return hr;
    }
        TWK_GET_ONLY(40, devInputCount, int16_t, setI2)
        TWK_GET_ONLY(41, devInputName, std::string, setString)
        TWK_INT_PROP(42, devInput, int16_t, setI2)
        TWK_GET_ONLY(43, devSrcEnabled, VARIANT_BOOL, setBool)
        TWK_GET_ONLY(50, srcInputCount, int16_t, setI2)
        TWK_GET_ONLY(51, srcInputName, std::string, setString)
        TWK_INT_PROP(52, srcInput, int16_t, setI2)
        TWK_GET_ONLY(53, srcVolumeEnabled, VARIANT_BOOL, setBool)
        TWK_INT_PROP(54, srcVolume, int32_t, setI4)
        TWK_GET_ONLY(55, srcVolumeBalanceEnabled, VARIANT_BOOL, setBool)
        TWK_INT_PROP(56, srcVolumeBalance, int16_t, setI2)
        TWK_GET_ONLY(57, srcSelectEnabled, VARIANT_BOOL, setBool)
        TWK_INT_PROP(58, srcSelect, VARIANT_BOOL, setBool)
        TWK_GET_ONLY(59, srcAdvancedCount, int16_t, setI2)
    case 60: {
        // A put is refused whatever its argument count; a read needs exactly one argument, the
        // index.
        if (put || argCount != 1)
            return put ? TWK_DISP_E_MEMBERNOTFOUND : TWK_DISP_E_BADPARAMCOUNT;
        if (!toInt(arg(0), &i))
            return TWK_DISP_E_TYPEMISMATCH;
        std::string name;
        HRESULT hr = get_srcAdvancedName(static_cast<int16_t>(i), &name);
        // The name is stored only for an index in this range; otherwise result stays as
        // initialised and hr alone tells the outcome.
        if (i >= 0 && i <= mSrcAdvancedCount)
            setString(result, name);
        return hr;
    }
    case 61: {
        if (put) {
            // Dispatch order: the value first, then the index.
            TWK_NEED(2);
            // Setting index 2 to 5 arrives as args[0] = 5 and args[1] = 2. Only the index is
            // converted here; the value goes on as a VARIANT.
            if (!toInt(args[1], &i))
                return TWK_DISP_E_TYPEMISMATCH;
            return put_srcAdvancedValue(static_cast<int16_t>(i), args[0]);
        }
        // A read carries the index alone, so it needs one argument where the put needs two.
        TWK_NEED(1);
        if (!toInt(arg(0), &i))
            return TWK_DISP_E_TYPEMISMATCH;
        VARIANT v;
        HRESULT hr = get_srcAdvancedValue(static_cast<int16_t>(i), &v);
        // The value already is a VARIANT, so no setter is used and the null test stands here
        // instead.
        if (result)
            *result = v;
        return hr;
    }
        TWK_INT_PROP(71, AccuAttackTime, int32_t, setI4)
        TWK_INT_PROP(72, AccuAttackLevel, int32_t, setI4)
        TWK_INT_PROP(73, AccuReleaseTime, int32_t, setI4)
        TWK_INT_PROP(74, AccuReleaseLevel, int32_t, setI4)
        TWK_INT_PROP(75, AccuEnabled, VARIANT_BOOL, setBool)
        TWK_INT_PROP(90, AGCLowLevel, int32_t, setI4)
        TWK_INT_PROP(91, AGCHighLevel, int32_t, setI4)
        TWK_INT_PROP(92, AGCAttackTime, int32_t, setI4)
        TWK_INT_PROP(93, AGCEnabled, VARIANT_BOOL, setBool)
    default:
        // Takes the gaps in the numbering, such as 10 to 14, and the -1 that GetIDsOfNames gives
        // for a name it can't resolve.
        return TWK_DISP_E_MEMBERNOTFOUND;
    }
    (void)get;
    (void)method;
#undef TWK_NEED
#undef TWK_INT_PROP
#undef TWK_FLOAT_PROP
#undef TWK_GET_ONLY
}

} // namespace tarnwick
