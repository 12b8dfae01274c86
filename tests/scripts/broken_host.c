/* A host library that goes wrong in the two ways a real one can: it sets a negative message
 * length when it refuses a connection, and it lacks every entry point but the four that a
 * connection attempt needs. The error-number scripts load it as hostlink.dll. */
#include "hostlink/hostlink.h"

#define EXPORT __declspec(dllexport)

EXPORT int16_t HOSTLINK_CALL GetNodeNdx(void) { return 1; }

EXPORT int16_t HOSTLINK_CALL hciintr(char *connect, int32_t connectLen, int32_t *mode, char *msg, int16_t *msgLen,
                                     int32_t node) {
    (void)connect, (void)connectLen, (void)mode, (void)msg, (void)node;
    *msgLen = -1;
    return 7;
}

EXPORT int16_t HOSTLINK_CALL hchdele(int16_t *count, int32_t node) {
    (void)count, (void)node;
    return 0;
}

EXPORT int16_t HOSTLINK_CALL hctintr(int32_t node) {
    (void)node;
    return 0;
}
