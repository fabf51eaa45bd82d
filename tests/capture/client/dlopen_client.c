/* Loads the installed library by path, uses it, unloads it and loads it again,
 * as a host that loads components on demand does. Exit status: failures. */
#include <Tarnwick.h>

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "client_check.h"

/* Whether a mapping of the library is in this process. */
static int mapped(const char* path)
{
    char line[4096];
    int found = 0;
    FILE* maps = fopen("/proc/self/maps", "r");
    /* The -1 keeps an unreadable map apart from "not mapped": both callers compare with 0, so a
       failure to look counts as a failed check. */
    if (!maps)
        return -1;
    while (fgets(line, sizeof line, maps))
        if (strstr(line, path))
            found = 1;
    fclose(maps);
    return found;
}

typedef TwkHRESULT (*CreateFn)(AudioRecord2**);
typedef uint32_t (*ReleaseFn)(AudioRecord2*);
typedef TwkHRESULT (*BufferSizeFn)(AudioRecord2*, int32_t);
typedef TwkHRESULT (*GetBufferSizeFn)(AudioRecord2*, int32_t*);
typedef TwkHRESULT (*UnloadFn)(void);

static void useOnce(const char* path, int round)
{
    /* RTLD_NOW resolves the library's undefined functions here, so a missing dependency shows up
       as a dlopen error and not in a later call. RTLD_LOCAL keeps its symbols out of the global
       scope, which leaves dlsym on this handle as the way in. */
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    CreateFn create;
    ReleaseFn release;
    BufferSizeFn putSize;
    GetBufferSizeFn getSize;
    UnloadFn canUnload;
    AudioRecord2* o = NULL;
    int32_t size = 0;
    if (!lib) {
        printf("FAILED round %d: dlopen: %s\n", round, dlerror());
        ++failures;
        return;
    }
    create = (CreateFn)dlsym(lib, "AudioRecord2_Create");
    release = (ReleaseFn)dlsym(lib, "AudioRecord2_Release");
    putSize = (BufferSizeFn)dlsym(lib, "AudioRecord2_put_BufferSize");
    getSize = (GetBufferSizeFn)dlsym(lib, "AudioRecord2_get_BufferSize");
    canUnload = (UnloadFn)dlsym(lib, "DllCanUnloadNow");
    CHECK(create && release && putSize && getSize && canUnload, "round %d: entry points missing", round);
    /* The condition is tested again because these calls would otherwise go through null pointers.
       dlclose below runs either way. */
    if (create && release && putSize && getSize && canUnload) {
        CHECK(create(&o) == TWK_S_OK && o, "round %d: create", round);
        CHECK(canUnload() == TWK_S_FALSE, "round %d: unloadable while an object lives", round);
        putSize(o, 4000);
        getSize(o, &size);
        CHECK(size == 4000, "round %d: BufferSize %d", round, size);
        /* The object has to go before dlclose, which unmaps the code that its release runs. */
        CHECK(release(o) == 0, "round %d: release", round);
        CHECK(canUnload() == TWK_S_OK, "round %d: not unloadable after the last release", round);
    }
    CHECK(dlclose(lib) == 0, "round %d: dlclose: %s", round, dlerror());
    /* This also prepares the next round: only if the mapping is gone does the second dlopen load
       the library afresh instead of finding the first copy. */
    CHECK(mapped(path) == 0, "round %d: the library stays mapped after dlclose", round);
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        printf("usage: dlopen_client /path/to/libTarnwick.so.2\n");
        return 100;
    }
    CHECK(mapped(argv[1]) == 0, "mapped before the first dlopen");
    useOnce(argv[1], 1);
    useOnce(argv[1], 2);
    return failures;
}
