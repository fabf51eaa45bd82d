/* A client written in C: the header must compile as C and the plain functions
 * must be enough to use the object. Returns 0 when everything held. */
#include "capture/Tarnwick.h"

#include <string.h>

int tarnwick_c_client(void)
{
    AudioRecord2* o = NULL;
    int32_t size = 0, samples = 0;
    int32_t count = -1;
    int16_t* data = NULL;
    char* text = NULL;
    int failures = 0;
    TwkVariant args[1];
    TwkVariant result;

    if (AudioRecord2_Create(&o) != TWK_S_OK || !o)
        return 100;
    if (AudioRecord2_put_BufferSize(o, 2000) != TWK_S_OK ||
        AudioRecord2_get_BufferSize(o, &size) != TWK_S_OK || size != 2000)
        ++failures;
    if (AudioRecord2_SetFormatArray(o, TWK_FQ_8_KHZ, TWK_MONO) != TWK_S_OK)
        ++failures;
    if (AudioRecord2_SecToSamples(o, 250, &samples) != TWK_S_OK || samples != 2000)
        ++failures;
    if (AudioRecord2_GetCurrentArray(o, 10, &data, &count) != TWK_S_OK || count != 10 || !data ||
        data[9] != 0)
        ++failures;
    TwkFreeArray(data);
    if (AudioRecord2_SetFormatArray(o, 96000, 2) != (TwkHRESULT)0x80040304)
        ++failures;
    if (AudioRecord2_GetErrorInfo(NULL, NULL, &text) != TWK_S_OK || !text ||
        strcmp(text, "Format is not supported.") != 0)
        ++failures;
    TwkFreeString(text);

    /* Late bound: BufferSize (25) read back by its dispatch identifier. */
    TwkVariantInit(&args[0]);
    TwkVariantInit(&result);
    if (AudioRecord2_Invoke(o, 25, TWK_DISPATCH_PROPERTYGET, args, 0, &result) != TWK_S_OK ||
        result.vt != TWK_VT_I4 || result.u.lVal != 2000)
        ++failures;
    TwkVariantClear(&result);

    if (AudioRecord2_Release(o) != 0)
        ++failures;
    return failures;
}
