// A C++ client built with libstdc++'s old string ABI: it cannot share
// std::string with the library, so it takes the C interface alone and keeps
// its own strings. Exit status: the number of failures.
#define TARNWICK_C_ONLY
#include <Tarnwick.h>

#include <string>

#include "client_check.h"

static_assert(sizeof(std::string) == sizeof(char*), "built with the old (reference-counted) string ABI");

namespace {

std::string taken(char* text)
{
    std::string s = text ? text : "";
    TwkFreeString(text);
    return s;
}

} // namespace

int main()
{
    AudioRecord2* o = nullptr;
    if (AudioRecord2_Create(&o) != TWK_S_OK || !o) {
        std::printf("FAILED: no object\n");
        return 100;
    }
    char* text = nullptr;
    CHECK(AudioRecord2_get_devInputName(o, &text) == TWK_S_OK, "devInputName");
    const std::string device = taken(text);
    CHECK(!device.empty(), "device 1 has no name");

    CHECK(AudioRecord2_SetFormatArray(o, FQ_48_KHZ, STEREO) == TWK_S_OK, "48 kHz stereo refused");
    int32_t rate = 0;
    AudioRecord2_get_ArrayFrequency(o, &rate);
    CHECK(rate == FQ_48_KHZ, "rate %d", rate);
    CHECK(AudioRecord2_SetFormatArray(o, FQ_96_KHZ, STEREO) == TWK_E_FORMATNOTSUPPORT, "96 kHz taken");
    CHECK(AudioRecord2_GetErrorInfo(nullptr, nullptr, &text) == TWK_S_OK, "no error information");
    const std::string description = taken(text);
    CHECK(description == "Format is not supported.", "error text \"%s\"", description.c_str());
    int32_t code = 0;
    AudioRecord2_get_LastErrorNum(o, &code);
    CHECK(code == FORMATNOTSUPPORT, "LastErrorNum %d", code);

    int32_t dispid = 0;
    const std::string member = "BufferSize";
    CHECK(AudioRecord2_GetIDOfName(o, member.c_str(), &dispid) == TWK_S_OK && dispid == 25,
          "%s is dispatch identifier %d", member.c_str(), dispid);

    CHECK(AudioRecord2_Release(o) == 0, "references left");
    return failures;
}
