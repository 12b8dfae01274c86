// Every entry point of the host library, listed once. Each row gives the name, the parameter
// list, the argument list that passes those parameters on, and the node it reaches (0 for the
// entry points that take none). The C declarations in hostlink.h stay written out: they are
// the library's contract, and the loaded binding checks each row against its declaration.
//
//   #define ROW(name, params, args, node) ...
//   VANTRY_HOST_ENTRIES(ROW)
#pragma once

#include <cstdint>

// Laid out in columns, and kept so by the formatter:
// clang-format off
#define VANTRY_HOST_ENTRIES(X)                                                                  \
    X(GetNodeNdx, (), (), 0)                                                                    \
    X(hciintr,                                                                                  \
      (char* connect, int32_t connectLen, int32_t* mode, char* msg, int16_t* msgLen,            \
       int32_t node),                                                                           \
      (connect, connectLen, mode, msg, msgLen, node), node)                                     \
    X(hcbeuser,                                                                                 \
      (char* domain, int32_t* domainLen, char* user, int32_t* userLen, char* msg,               \
       int16_t* msgLen, int32_t node),                                                          \
      (domain, domainLen, user, userLen, msg, msgLen, node), node)                              \
    X(hchdele, (int16_t* count, int32_t node), (count, node), node)                             \
    X(hctintr, (int32_t node), (node), node)                                                    \
    X(GetLastComMsg, (char* msg, int16_t* msgLen), (msg, msgLen), 0)                            \
    X(hcnm2id,                                                                                  \
      (char* name, int16_t* nameLen, char* msg, int16_t* msgLen, void* tagId, int32_t node),    \
      (name, nameLen, msg, msgLen, tagId, node), node)                                          \
    X(hchcrea,                                                                                  \
      (int16_t* detail, int16_t* count, void* tagIds, int16_t* uses, int16_t* extras,           \
       char* text, int32_t* textLen, char* msg, int16_t* problems, int16_t* statuses,           \
       int32_t node),                                                                           \
      (detail, count, tagIds, uses, extras, text, textLen, msg, problems, statuses, node),      \
      node)                                                                                     \
    X(hcgetas,                                                                                  \
      (int16_t* count, int32_t* bufSize, int16_t* handles, int16_t* statuses,                   \
       int16_t* returned, char* values, int16_t* lengths, int32_t node),                        \
      (count, bufSize, handles, statuses, returned, values, lengths, node), node)               \
    X(hcgetre, (int16_t* count, int16_t* handles, double* values, int32_t node),                \
      (count, handles, values, node), node)                                                     \
    X(hcputas,                                                                                  \
      (int16_t* handle, int16_t* subHandle, char* value, int32_t* valueLen, char* err,          \
       int16_t* errLen, char* reply, int16_t* replyLen, int32_t node),                          \
      (handle, subHandle, value, valueLen, err, errLen, reply, replyLen, node), node)           \
    X(ClearWaitTime, (int32_t node), (node), node)                                              \
    X(quick_get_block, (int32_t node), (node), node)                                            \
    X(SetWaitTime, (int32_t node), (node), node)                                                \
    X(WaitDone, (int32_t node), (node), node)                                                   \
    X(hcqupdt,                                                                                  \
      (int16_t* maxCount, int16_t* count, int16_t* handles, int16_t* scratch, int32_t node),    \
      (maxCount, count, handles, scratch, node), node)                                          \
    X(ClearWaitDone, (int32_t node), (node), node)                                              \
    X(HSleep, (int32_t* milliseconds), (milliseconds), 0)                                       \
    X(hchndnl,                                                                                  \
      (int16_t* handle, int16_t* subHandle, int16_t* direction, char* choice,                   \
       int16_t* choiceLen, char* err, int16_t* errLen, int32_t node),                           \
      (handle, subHandle, direction, choice, choiceLen, err, errLen, node), node)               \
    X(hcientr,                                                                                  \
      (int16_t* handle, int16_t* subHandle, int16_t* number1, char* prompt,                     \
       int16_t* promptLen, int16_t* number2, int32_t node),                                     \
      (handle, subHandle, number1, prompt, promptLen, number2, node), node)                     \
    X(hcxdodo,                                                                                  \
      (int16_t* handle, int16_t* subHandle, char* err, int16_t* errLen, char* reply,            \
       int16_t* replyLen, char* third, int32_t* thirdLen, int32_t node),                        \
      (handle, subHandle, err, errLen, reply, replyLen, third, thirdLen, node), node)           \
    X(hcdmove, (int16_t* detail, int16_t* count, void* tagIdPair, int32_t node),                \
      (detail, count, tagIdPair, node), node)

// The declaration of a row as an override, for a class that writes its own definitions.
#define VANTRY_HOST_OVERRIDE(name, params, args, node) int16_t name params override;
// clang-format on
