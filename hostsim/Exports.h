// The host entry points, declared for export: the library builds with hidden symbols, and
// only the entry points of hostlink.h and the hostsim_* functions leave it. (On Windows the
// .def file lists them.)
#pragma once

#if !defined(_WIN32)
#pragma GCC visibility push(default)
#endif
#include "hostlink/hostlink.h"
#if !defined(_WIN32)
#pragma GCC visibility pop
#endif
