/* A host library that writes past a buffer: a small healthy host whose armed entry point,
 * on its next call, writes a number of bytes past the end of one of its buffers, the end as
 * the entry point's contract sizes it. Armed by overrun_arm, or by the connect string
 * ("overrun=ENTRY/BUFFER/BYTES", so that a script can arm it too); a buffer is numbered by its
 * place among the entry point's buffers, from 0. overrun_calls counts every host call. */
#include <stdio.h>
#include <string.h>

#include "hostlink/hostlink.h"

/* Stands in for the host behind a client under test, answering with fixed or counted values and
   planting one stray write on request. The armed entry, buffer number and byte count are
   file-level state shared by all nodes, so arming has to come before the call that is to overrun.
   An entry point that takes buffers counts the call, writes its answer, then hands the buffers one
   by one to the shared check, which writes past the end of the one that matches. Connecting reads
   its arming text before its own buffers are checked, so that same call can already overrun. */
#define EXPORT __declspec(dllexport)

static char armedEntry[32];
/* Buffers are numbered from 0, so -1 matches none and means nothing is armed. */
static int armedBuffer = -1;
static int armedBytes = 0;
static long calls = 0;
static int16_t nextNode = 0;
static int32_t nextTagId = 0;

/* There is room for one arming only: a new one replaces whatever was pending. The byte count must
   not be negative, because it is later converted to size_t. */
EXPORT void overrun_arm(const char *entry, int buffer, int bytes) {
    snprintf(armedEntry, sizeof armedEntry, "%s", entry);
    armedBuffer = buffer;
    armedBytes = bytes;
}

EXPORT long overrun_calls(void) { return calls; }

/* After an entry point has filled buffer `index` of `size` bytes: the overrun, when armed. */
static void after(const char *entry, int index, void *buffer, size_t size) {
    if (armedBuffer != index || strcmp(armedEntry, entry) != 0) return;
    /* The first byte written is the one just after the buffer: with size 1000 and 4 bytes armed,
       offsets 1000 to 1003 become 0xCC and the buffer's own contents stay intact. */
    memset((char *)buffer + size, 0xCC, (size_t)armedBytes);
    /* Disarming here makes the overrun happen once; later calls of the same entry point stay
       within bounds until it is armed again. */
    armedBuffer = -1;
}

static void writeText(char *buffer, size_t size, int16_t *length, const char *text) {
    /* Text longer than the buffer is cut to fit. No terminator is written, so the caller has to go
       by the length. */
    size_t n = strlen(text) < size ? strlen(text) : size;
    memcpy(buffer, text, n);
    *length = (int16_t)n;
}

static void armFromConnectString(const char *connect, int32_t length) {
    char text[200] = "";
    char entry[32] = "";
    int buffer = 0, bytes = 0;
    const char *found;
    /* The connect text comes with a length and need not end in a zero. Copying at most 199 bytes
       into the zeroed 200 keeps a terminator for strstr and sscanf. */
    memcpy(text, connect, (size_t)(length < 199 ? length : 199));
    found = strstr(text, "overrun=");
    /* All three fields must parse, or the present arming stays as it was. "overrun=hcgetas/1/2"
       arms two bytes past the statuses of hcgetas. */
    if (found && sscanf(found, "overrun=%31[^/]/%d/%d", entry, &buffer, &bytes) == 3)
        overrun_arm(entry, buffer, bytes);
}

EXPORT int16_t HOSTLINK_CALL GetNodeNdx(void) {
    ++calls;
    /* Nodes run from 1 to 30000 and then start again at 1 (30000 % 30000 + 1), so a node is always
       positive and fits in 16 bits. */
    nextNode = (int16_t)(nextNode % 30000 + 1);
    return nextNode;
}

EXPORT int16_t HOSTLINK_CALL hciintr(char *connect, int32_t connectLen, int32_t *mode, char *msg,
                                     int16_t *msgLen, int32_t node) {
    (void)mode, (void)node;
    ++calls;
    armFromConnectString(connect, connectLen);
    *msgLen = 0;
    after("hciintr", 0, connect, (size_t)connectLen);
    after("hciintr", 1, msg, 140);
    return 0;
}

EXPORT int16_t HOSTLINK_CALL hcbeuser(char *domain, int32_t *domainLen, char *user, int32_t *userLen,
                                      char *msg, int16_t *msgLen, int32_t node) {
    (void)node;
    ++calls;
    *msgLen = 0;
    /* Both lengths are left as the caller passed them, so they still give the buffer sizes here. */
    after("hcbeuser", 0, domain, (size_t)*domainLen);
    after("hcbeuser", 1, user, (size_t)*userLen);
    after("hcbeuser", 2, msg, 140);
    return 0;
}

EXPORT int16_t HOSTLINK_CALL hchdele(int16_t *count, int32_t node) {
    (void)count, (void)node;
    ++calls;
    return 0;
}

EXPORT int16_t HOSTLINK_CALL hctintr(int32_t node) {
    (void)node;
    ++calls;
    return 0;
}

EXPORT int16_t HOSTLINK_CALL GetLastComMsg(char *msg, int16_t *msgLen) {
    ++calls;
    writeText(msg, 1000, msgLen, "link healthy");
    after("GetLastComMsg", 0, msg, 1000);
    return 0;
}

EXPORT int16_t HOSTLINK_CALL hcnm2id(char *name, int16_t *nameLen, char *msg, int16_t *msgLen,
                                     void *tagId, int32_t node) {
    /* An id is 8 bytes, a running number followed by zero: the first is {1, 0}. The name is not
       looked at, so asking twice for one name gives two ids. */
    int32_t id[2] = {++nextTagId, 0};
    (void)node;
    ++calls;
    memcpy(tagId, id, sizeof id);
    *msgLen = 0;
    after("hcnm2id", 0, name, (size_t)*nameLen);
    after("hcnm2id", 1, msg, 255);
    after("hcnm2id", 2, tagId, 8);
    return 0;
}

EXPORT int16_t HOSTLINK_CALL hchcrea(int16_t *detail, int16_t *count, void *tagIds, int16_t *uses,
                                     int16_t *extras, char *text, int32_t *textLen, char *msg,
                                     int16_t *problems, int16_t *statuses, int32_t node) {
    (void)detail, (void)tagIds, (void)uses, (void)extras, (void)node;
    ++calls;
    for (int i = 0; i < *count; ++i) statuses[i] = 0;
    *problems = 0;
    after("hchcrea", 0, text, (size_t)*textLen);
    after("hchcrea", 1, msg, 255);
    /* Sized by the number of tags: 3 tags make 6 bytes, and the overrun would start at byte 6. */
    after("hchcrea", 2, statuses, (size_t)*count * sizeof(int16_t));
    return 0;
}

/* The value of handle h is "V<h>". */
EXPORT int16_t HOSTLINK_CALL hcgetas(int16_t *count, int32_t *bufSize, int16_t *handles,
                                     int16_t *statuses, int16_t *returned, char *values,
                                     int16_t *lengths, int32_t node) {
    int used = 0;
    (void)node;
    ++calls;
    *returned = 0;
    for (int i = 0; i < *count; ++i) {
        char value[16];
        int n = snprintf(value, sizeof value, "V%d", handles[i]);
        /* Values are packed with no separator, so handles 1 and 12 give "V1V12" with lengths 2 and
           3. A value that does not fit whole ends the loop: with 4 bytes of room only "V1" is
           returned, and the later statuses and lengths are not written. */
        if (used + n > *bufSize) break;
        memcpy(values + used, value, (size_t)n);
        used += n;
        lengths[i] = (int16_t)n;
        statuses[i] = 0;
        ++*returned;
    }
    /* Measured from the full buffer size, not from the bytes used, so unused room at the end is
       not counted as overrun. */
    after("hcgetas", 0, values, (size_t)*bufSize);
    after("hcgetas", 1, statuses, (size_t)*count * sizeof(int16_t));
    after("hcgetas", 2, lengths, (size_t)*count * sizeof(int16_t));
    return 0;
}

/* The value of handle h is h + 0.5. */
EXPORT int16_t HOSTLINK_CALL hcgetre(int16_t *count, int16_t *handles, double *values, int32_t node) {
    (void)node;
    ++calls;
    for (int i = 0; i < *count; ++i) values[i] = handles[i] + 0.5;
    after("hcgetre", 0, values, (size_t)*count * sizeof(double));
    return 0;
}

EXPORT int16_t HOSTLINK_CALL hcputas(int16_t *handle, int16_t *subHandle, char *value,
                                     int32_t *valueLen, char *err, int16_t *errLen, char *reply,
                                     int16_t *replyLen, int32_t node) {
    (void)handle, (void)subHandle, (void)node;
    ++calls;
    *errLen = 0;
    writeText(reply, 120, replyLen, "OK");
    after("hcputas", 0, value, (size_t)*valueLen);
    after("hcputas", 1, err, 120);
    after("hcputas", 2, reply, 120);
    return 0;
}

EXPORT int16_t HOSTLINK_CALL ClearWaitTime(int32_t node) {
    (void)node;
    ++calls;
    return 0;
}

EXPORT int16_t HOSTLINK_CALL quick_get_block(int32_t node) {
    (void)node;
    ++calls;
    return 0;
}

EXPORT int16_t HOSTLINK_CALL SetWaitTime(int32_t node) {
    (void)node;
    ++calls;
    return 0;
}

/* Handle 1 has always just changed. */
EXPORT int16_t HOSTLINK_CALL WaitDone(int32_t node) {
    (void)node;
    ++calls;
    return 1;
}

EXPORT int16_t HOSTLINK_CALL hcqupdt(int16_t *maxCount, int16_t *count, int16_t *handles,
                                     int16_t *scratch, int32_t node) {
    (void)node;
    ++calls;
    handles[0] = 1;
    *count = 1;
    /* Both arrays are sized by the capacity the caller gave, not by the single handle reported: a
       capacity of 10 puts the end at byte 20. */
    after("hcqupdt", 0, handles, (size_t)*maxCount * sizeof(int16_t));
    after("hcqupdt", 1, scratch, (size_t)*maxCount * sizeof(int16_t));
    return 0;
}

EXPORT int16_t HOSTLINK_CALL ClearWaitDone(int32_t node) {
    (void)node;
    ++calls;
    return 0;
}

EXPORT int16_t HOSTLINK_CALL HSleep(int32_t *milliseconds) {
    (void)milliseconds;
    /* Returns at once whatever time is asked for, so a caller's waits cost nothing. */
    ++calls;
    return 0;
}

EXPORT int16_t HOSTLINK_CALL hchndnl(int16_t *handle, int16_t *subHandle, int16_t *direction,
                                     char *choice, int16_t *choiceLen, char *err, int16_t *errLen,
                                     int32_t node) {
    (void)handle, (void)subHandle, (void)direction, (void)node;
    ++calls;
    writeText(choice, 600, choiceLen, "AUTO");
    *errLen = 0;
    after("hchndnl", 0, choice, 600);
    after("hchndnl", 1, err, 120);
    return 0;
}

EXPORT int16_t HOSTLINK_CALL hcientr(int16_t *handle, int16_t *subHandle, int16_t *number1,
                                     char *prompt, int16_t *promptLen, int16_t *number2,
                                     int32_t node) {
    (void)handle, (void)subHandle, (void)node;
    ++calls;
    *number1 = 1;
    *number2 = 2;
    writeText(prompt, 80, promptLen, "SP");
    after("hcientr", 0, prompt, 80);
    return 0;
}

EXPORT int16_t HOSTLINK_CALL hcxdodo(int16_t *handle, int16_t *subHandle, char *err,
                                     int16_t *errLen, char *reply, int16_t *replyLen, char *third,
                                     int32_t *thirdLen, int32_t node) {
    (void)handle, (void)subHandle, (void)node;
    ++calls;
    *errLen = 0;
    writeText(reply, 255, replyLen, "DONE");
    *thirdLen = 0;
    after("hcxdodo", 0, err, 255);
    after("hcxdodo", 1, reply, 255);
    /* The size is fixed at 255 because the third length is an output, already set to 0 above. */
    after("hcxdodo", 2, third, 255);
    return 0;
}

EXPORT int16_t HOSTLINK_CALL hcdmove(int16_t *detail, int16_t *count, void *tagIdPair,
                                     int32_t node) {
    (void)detail, (void)count, (void)node;
    ++calls;
    /* 16 bytes hold two ids of the 8-byte size that hcnm2id writes. */
    after("hcdmove", 0, tagIdPair, 16);
    return 0;
}
