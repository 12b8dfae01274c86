// Every key and value under a registry root, one line each, for comparing the registry
// before and after a step.
#pragma once

#include <windows.h>

#include <set>
#include <string>

namespace vantry::comtest {

// Lines "KEY" for each key and "KEY [NAME] = DATA" for each value ("@" names the default
// value; REG_SZ data as text, other types as their type number and bytes in hex), the paths
// relative to `root`.
std::set<std::wstring> registrySnapshot(HKEY root);

// The lines of `after` that `before` lacks.
std::set<std::wstring> linesAdded(const std::set<std::wstring>& before, const std::set<std::wstring>& after);

}  // namespace vantry::comtest
