/* The simulated host library's own control functions, for tests and for people who write
 * pages without a live plant. The host entry points themselves are those of hostlink.h.
 *
 * Connect string (hciintr): key=value pairs separated by ';', keys case-insensitive:
 *   plant=demo     the built-in plant (the only one, and the default)
 *   loops=N        control loops, 1 to 999 (default 40); five tags each:
 *                  <LOOP>.PV <LOOP>.SP <LOOP>.OP (numbers), <LOOP>.MODE, <LOOP>.DESC (text)
 *   seed=N         seed of the process noise, 0 to 4294967295 (default 1)
 *   scan=MS        plant scan period in milliseconds, 100 to 60000 (default 1000)
 *   desc=N         every <LOOP>.DESC value N characters long, 1 to 600, its description
 *                  repeated (default: the description as it is, about 20 to 30 characters)
 * Connections with the same settings share one plant, as pages of one real plant do.
 * The loops are named FIC101, TIC102, LIC103, PIC104, FIC105, ...
 * Every entry point may be called from any thread. GetLastComMsg gives the last message
 * that the calling thread's calls left. */
#ifndef HOSTSIM_H
#define HOSTSIM_H

#include <stdint.h>

#if defined(_WIN32)
#define HOSTSIM_API __declspec(dllimport)
#else
#define HOSTSIM_API
#endif
#ifdef HOSTSIM_BUILDING
#undef HOSTSIM_API
#if defined(_WIN32)
#define HOSTSIM_API __declspec(dllexport)
#else
#define HOSTSIM_API __attribute__((visibility("default")))
#endif
#endif

/* Statuses of the host entry points (0 is success). 257 and above are the library's own. */
#define HOSTSIM_NOT_CONNECTED     2   /* the node was not handed out or is not connected */
#define HOSTSIM_BAD_ARGUMENT      3   /* a null pointer, a negative length or a bad count */
#define HOSTSIM_BAD_HANDLE        5   /* no such handle on the connection */
#define HOSTSIM_BAD_TAG_ID        6   /* a tag identifier that this plant did not give out */
#define HOSTSIM_NOT_NUMERIC       8   /* a real value asked of a text tag */
#define HOSTSIM_WRITE_REFUSED     9   /* a move that the target tag does not accept */
#define HOSTSIM_BAD_CONNECT      10   /* the connect string was refused */
#define HOSTSIM_ALREADY_CONNECTED 11  /* hciintr on a node that is connected already */
#define HOSTSIM_USER_REFUSED     12   /* hcbeuser with a user name the host does not accept */
#define HOSTSIM_TOO_MANY_HANDLES 13   /* the connection holds the most handles it may */
#define HOSTSIM_LINK_DOWN       260   /* the node's link to the host is cut */
#define HOSTSIM_INTERNAL_ERROR  261   /* the library could not finish the call (out of memory) */

#ifdef __cplusplus
extern "C" {
#endif

/* Back to the state of a freshly loaded library: no nodes, no plants, no failures armed,
 * no calls counted, the clock running from 0, HSleep sleeping, 32 nodes. */
HOSTSIM_API void hostsim_reset(void);

/* How many nodes GetNodeNdx may hand out (1 to 256). Returns 0, or -1 for a bad count. */
HOSTSIM_API int hostsim_set_node_limit(int count);
/* Nodes handed out and not yet ended. */
HOSTSIM_API int hostsim_nodes_in_use(void);

/* Cut or restore the link of a node that is handed out. While cut, quick_get_block reports
 * the problem, WaitDone reports nothing and the calls that need the host fail with
 * HOSTSIM_LINK_DOWN. Returns 0, or -1 when the node is not in use. */
HOSTSIM_API int hostsim_cut_link(int32_t node);
HOSTSIM_API int hostsim_restore_link(int32_t node);

/* The next call of the named entry point (any node) returns `status` and does nothing else.
 * For GetNodeNdx the status is what it returns. Returns 0, or -1 for an unknown name. */
HOSTSIM_API int hostsim_fail_next(const char *entry, int16_t status);

/* The call of the named entry point after the next `passes` ones (any node) returns `status`
 * and does nothing else; hostsim_fail_next is this with 0 passes. One armed failure per entry
 * point: arming again replaces it. Returns 0, or -1 for an unknown name or negative passes. */
HOSTSIM_API int hostsim_fail_after(const char *entry, long passes, int16_t status);

/* A short answer: the successful call of hcgetas or hcgetre (any node) after the next `passes`
 * successful ones answers status 0 but delivers at most `values` values, 0 for none: hcgetas
 * returns that count and writes only those values and lengths; hcgetre lowers its count and
 * fills only that many values. One armed per entry point: arming again replaces it.
 * Returns 0, or -1 for another entry point, negative passes or a negative number of values. */
HOSTSIM_API int hostsim_short_after(const char *entry, long passes, int16_t values);
HOSTSIM_API int hostsim_short_next(const char *entry, int16_t values);

/* The next hchcrea call (any node) finds the tag identifiers of its batch from `position`
 * (1-based) on no longer in the plant, as after those tags were deleted at the host: their
 * handles are made but refer to nothing, and they are reported as problems. Returns 0, or -1
 * for a position below 1. */
HOSTSIM_API int hostsim_spoil_next_create(int16_t position);

/* The simulator's truth, for tests that check a component's answers against it. */
/* Handles that the node holds, or -1 when it is not in use. */
HOSTSIM_API int hostsim_handle_count(int32_t node);
/* The tag that handle `handle` (1-based) of `node` refers to: 1, with its name in `name` (NUL-
 * terminated, cut to `size` - 1 bytes); 0 when the handle refers to no tag (made from an
 * identifier the plant did not know); -1 when the node is not in use or has no such handle. */
HOSTSIM_API int hostsim_handle_tag(int32_t node, int16_t handle, char *name, int size);
/* The current value of the named tag in the plant of a connected `node`, the plant first run
 * up to the simulated clock: as hcgetas gives it in `text` (NUL-terminated, cut to `size` - 1
 * bytes) and, for a number tag, as hcgetre gives it in `number` (may be null). 1 for a number
 * tag, 0 for a text tag, -1 when the node is not connected or its plant has no such tag. */
HOSTSIM_API int hostsim_tag_value(int32_t node, const char *name, char *text, int size,
                                  double *number);

/* The simulated clock: runs with real time unless frozen; stepping moves it forward either
 * way (a negative step does nothing). */
HOSTSIM_API void hostsim_freeze_clock(int frozen);
HOSTSIM_API void hostsim_step_clock(int32_t milliseconds);
HOSTSIM_API int64_t hostsim_clock_ms(void);

/* Calls of the named entry point since the library was loaded or reset, or -1 for an
 * unknown name: how many host calls a page costs. */
HOSTSIM_API long hostsim_call_count(const char *entry);

/* Non-zero: HSleep returns at once instead of sleeping. */
HOSTSIM_API void hostsim_instant_sleep(int on);

#ifdef __cplusplus
}
#endif

#endif
