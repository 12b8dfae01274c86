/* The host library's C ABI: every entry point the component calls.
 * Every entry point returns a 16-bit signed status (0 = success). Buffers belong to the
 * caller and have the fixed size that the comment names; the caller allocates one byte more
 * for a NUL, and the library writes no more than that size. The node is always last, by value. */
#ifndef VANTRY_HOSTLINK_H
#define VANTRY_HOSTLINK_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define HOSTLINK_CALL __stdcall
#else
#define HOSTLINK_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Laid out in columns, and kept so by the formatter: */
/* clang-format off */
int16_t HOSTLINK_CALL GetNodeNdx(void);
int16_t HOSTLINK_CALL hciintr(char *connect, int32_t connectLen, int32_t *mode /* 81 */,
                              char *msg /* 140 */, int16_t *msgLen, int32_t node);
int16_t HOSTLINK_CALL hcbeuser(char *domain, int32_t *domainLen, char *user, int32_t *userLen,
                               char *msg /* 140 */, int16_t *msgLen, int32_t node);
int16_t HOSTLINK_CALL hchdele(int16_t *count, int32_t node);
int16_t HOSTLINK_CALL hctintr(int32_t node);
int16_t HOSTLINK_CALL GetLastComMsg(char *msg /* 1000 */, int16_t *msgLen);
int16_t HOSTLINK_CALL hcnm2id(char *name, int16_t *nameLen, char *msg /* 255 */, int16_t *msgLen,
                              void *tagId /* 8 bytes */, int32_t node);
int16_t HOSTLINK_CALL hchcrea(int16_t *detail, int16_t *count, void *tagIds /* 8 bytes each */,
                              int16_t *uses, int16_t *extras, char *text /* "ABCDEFG" */,
                              int32_t *textLen /* 7 */, char *msg /* 255 */, int16_t *problems,
                              int16_t *statuses, int32_t node);
int16_t HOSTLINK_CALL hcgetas(int16_t *count, int32_t *bufSize /* 600 */, int16_t *handles,
                              int16_t *statuses, int16_t *returned, char *values /* bufSize */,
                              int16_t *lengths, int32_t node);
int16_t HOSTLINK_CALL hcgetre(int16_t *count, int16_t *handles, double *values, int32_t node);
int16_t HOSTLINK_CALL hcputas(int16_t *handle, int16_t *subHandle, char *value, int32_t *valueLen,
                              char *err /* 120 */, int16_t *errLen,
                              char *reply /* 120 */, int16_t *replyLen, int32_t node);
int16_t HOSTLINK_CALL ClearWaitTime(int32_t node);
int16_t HOSTLINK_CALL quick_get_block(int32_t node);
int16_t HOSTLINK_CALL SetWaitTime(int32_t node);
int16_t HOSTLINK_CALL WaitDone(int32_t node);
int16_t HOSTLINK_CALL hcqupdt(int16_t *maxCount, int16_t *count, int16_t *handles,
                              int16_t *scratch, int32_t node);
int16_t HOSTLINK_CALL ClearWaitDone(int32_t node);
int16_t HOSTLINK_CALL HSleep(int32_t *milliseconds /* 500 */);
int16_t HOSTLINK_CALL hchndnl(int16_t *handle, int16_t *subHandle, int16_t *direction,
                              char *choice /* 600 */, int16_t *choiceLen,
                              char *err /* 120 */, int16_t *errLen, int32_t node);
int16_t HOSTLINK_CALL hcientr(int16_t *handle, int16_t *subHandle, int16_t *number1,
                              char *prompt /* 80 */, int16_t *promptLen, int16_t *number2,
                              int32_t node);
int16_t HOSTLINK_CALL hcxdodo(int16_t *handle, int16_t *subHandle, char *err /* 255 */,
                              int16_t *errLen, char *reply /* 255 */, int16_t *replyLen,
                              char *third /* 255 */, int32_t *thirdLen, int32_t node);
int16_t HOSTLINK_CALL hcdmove(int16_t *detail, int16_t *count, void *tagIdPair /* 16 bytes */,
                              int32_t node);

#ifdef __cplusplus
}
#endif

#endif
/* clang-format on */
