/* The checks of the C clients: each failure prints where and what, and counts. */
#ifndef CLIENT_CHECK_H
#define CLIENT_CHECK_H

#include <stdio.h>

/* Static, so each source file that includes this header keeps its own count, starting at zero. */
static int failures = 0;

/* Evaluates cond once and carries on after a failure, so later checks still run. The arguments
   after cond are required, since they become a printf call of their own: a format first, then its
   values, without a closing newline. */
#define CHECK(cond, ...)                                                                                     \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            ++failures;                                                                                      \
            printf("FAILED %s:%d: ", __FILE__, __LINE__);                                                    \
            printf(__VA_ARGS__);                                                                             \
            printf("\n");                                                                                    \
        }                                                                                                    \
    } while (0)

#endif
