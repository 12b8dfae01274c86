// Runs a benchmark script with the system's script host and collects the figures it prints.
#pragma once

#include <map>
#include <string>

namespace vantry::bench {

// `cscript //nologo SCRIPT`, started in `folder` (where the component's loader also finds
// hostlink.dll). Every "figure NAME VALUE" line of its output as NAME -> VALUE; any other
// line is passed on to stderr. Throws std::runtime_error when the script fails.
std::map<std::string, double> runScriptFigures(const std::wstring& script, const std::wstring& folder);

}  // namespace vantry::bench
