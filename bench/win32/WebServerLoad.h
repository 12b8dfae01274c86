// A busy web server's pattern, measured under Wine: a pool of single-threaded-apartment
// worker threads, one object per request made by ProgID, its names looked up once per
// request, a page of 50 tags registered and read, a few writes and an update poll, the page
// given back and the object released. Beside it, the same host calls made straight on the
// simulated host library, so the report can split a request into activation, host calls
// and the rest.
#pragma once

#include <vector>

namespace vantry::bench {

struct LoadFigures {
    int threads = 0;
    double requestsPerSecond = 0;   // all threads together
    double requestUs = 0;           // one request, wall time on its thread (mean)
    double activationUs = 0;        // of which CLSIDFromProgID + CoCreateInstance + Release
    double releaseUs = 0;           // of which the Release
    double getTagUs = 0;            // of which the 50 GetTag (mean)
    double heldFactoryRequestsPerSecond = 0;  // the same requests, each thread holding its factory
    double hostOnlyRequestsPerSecond = 0;  // the same host calls alone, all threads
    double hostUs = 0;              // one request's host calls alone, on its thread (mean)
    long failures = 0;              // failed HRESULTs or unexpected answers (must be 0)
};

// What one thread's activation of a class is made of, in microseconds: the COM runtime's
// registry lookups and the component's own construction and destruction.
struct ActivationParts {
    double progIdUs = 0;       // CLSIDFromProgID
    double classObjectUs = 0;  // CoGetClassObject + Release of the factory
    double componentUs = 0;    // the factory's CreateInstance + the object's Release
    double requestUs = 0;      // what a request pays: CLSIDFromProgID + CoCreateInstance + Release
};
// Timed in alternating rounds on this thread; `progId` names the class.
ActivationParts measureActivationParts(const wchar_t* progId);

// Activates `progId` `count` times on this thread as a request does (CLSIDFromProgID,
// CoCreateInstance, Release), between two named events opened by name, so that a trace of
// the wineserver's requests can be cut to exactly these activations.
void activateBetweenMarkers(const wchar_t* progId, int count);
// `count` whole requests on this thread between two marker events, likewise.
void requestsBetweenMarkers(int count, bool heldFactory);

// One load alone, for a profiler beside it: requests per second of `threads` threads.
enum class LoadKind { ByProgId, HeldFactory, HostOnly };
double requestsPerSecond(int threads, double seconds, LoadKind kind, void* hostlinkModule);

// Activations per second of `progId` by `threads` threads together, each as a request makes
// it (CLSIDFromProgID, CoCreateInstance, Release): the COM runtime's own ceiling for requests.
double activationsPerSecond(int threads, double seconds, const wchar_t* progId);

// Heap blocks of 64 bytes allocated and freed per second by `threads` threads together: how
// far the process heap itself lets threads that allocate go side by side.
double heapBlocksPerSecond(int threads, double seconds);

// BSTRs of 10 characters allocated and freed per second by `threads` threads together: the
// automation runtime's strings, which every text a member returns is.
double bstrsPerSecond(int threads, double seconds);

// Runs each thread count for `seconds`; `hostlinkModule` is the simulator's loaded copy.
std::vector<LoadFigures> measureWebServerLoad(const std::vector<int>& threadCounts, double seconds,
                                              void* hostlinkModule);

}  // namespace vantry::bench
