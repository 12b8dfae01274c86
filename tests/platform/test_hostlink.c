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

EXPORT int16_t HOSTLINK_CALL hciintr(char *connect, int32_t connectLen, int16_t *mode, char *msg,
                                     int16_t *msgLen, int32_t node) {
    /* Echo what arrived, so the test sees every argument crossed the boundary intact. */
    int n = connectLen < 100 ? connectLen : 100;
    memcpy(msg, connect, (size_t)n);
    msg[n] = (char)('0' + *mode % 10);
    *msgLen = (int16_t)(n + 1);
    return (int16_t)(node + *mode);
}

EXPORT int16_t HOSTLINK_CALL hctintr(int32_t node) { return (int16_t)-node; }

EXPORT int16_t HOSTLINK_CALL hcgetre(int16_t *count, int16_t *handles, double *values,
                                     int32_t node) {
    for (int i = 0; i < *count; ++i) values[i] = handles[i] * 0.25 + node;
    return 0;
}
