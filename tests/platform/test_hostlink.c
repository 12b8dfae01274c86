/* A host library with only a few entry points: enough to prove the loader's binding,
 * calling convention and missing-entry-point errors. */
#include <string.h>

#include "hostlink/hostlink.h"

#if defined(_WIN32)
#define EXPORT __declspec(dllexport)
#else
#define EXPORT __attribute__((visibility("default")))
#endif

EXPORT int16_t HOSTLINK_CALL GetNodeNdx(void) { return 42; }

EXPORT int16_t HOSTLINK_CALL hciintr(char *connect, int32_t connectLen, int32_t *mode, char *msg,
                                     int16_t *msgLen, int32_t node) {
    /* Echo what arrived, so the test sees every argument crossed the boundary intact. */
    int n = connectLen < 100 ? connectLen : 100;
    memcpy(msg, connect, (size_t)n);
    /* Read as 16 bits, as a library that takes the constant for a short would: the 32-bit
     * slot holding the value reads the same. */
    int16_t shortMode = *(const int16_t *)mode;
    msg[n] = (char)('0' + shortMode % 10);
    *msgLen = (int16_t)(n + 1);
    return (int16_t)(node + shortMode);
}

/* The pause arrives by reference: an address, not the number itself. */
EXPORT int16_t HOSTLINK_CALL HSleep(int32_t *milliseconds) { return (int16_t)(*milliseconds / 10); }

EXPORT int16_t HOSTLINK_CALL hctintr(int32_t node) { return (int16_t)-node; }

EXPORT int16_t HOSTLINK_CALL hcgetre(int16_t *count, int16_t *handles, double *values,
                                     int32_t node) {
    for (int i = 0; i < *count; ++i) values[i] = handles[i] * 0.25 + node;
    return 0;
}

/* The number of GetLastComMsg calls since this copy of the library was loaded: a count that
 * goes on across bindings shows that the library stayed loaded between them. Threads call it
 * at once, so each call adds atomically. */
static int16_t messageCalls;

EXPORT int16_t HOSTLINK_CALL GetLastComMsg(char *msg, int16_t *msgLen) {
    msg[0] = 'n';
    *msgLen = __atomic_add_fetch(&messageCalls, 1, __ATOMIC_SEQ_CST);
    return 0;
}
