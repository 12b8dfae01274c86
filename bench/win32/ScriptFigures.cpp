/*
 * Runs a script through cscript with its output and errors joined on one pipe, and turns what it
 * prints into a map of named numbers. The pipe is read to its end first, then the child is waited
 * for and its exit code taken, and only after that are the lines parsed.
 */
#include "ScriptFigures.h"

#include <windows.h>

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/win32/WinHandles.h"

namespace vantry::bench {
namespace {

using win32::UniqueHandle;

// Everything the child writes to its output, until it closes it.
std::string readAll(HANDLE pipe) {
    std::string output;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0) output.append(buffer, read);
    return output;
}

}  // namespace

std::map<std::string, double> runScriptFigures(const std::wstring& script, const std::wstring& folder) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
    UniqueHandle reader(readEnd), writer(writeEnd);
    ::SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writer.get();
    startup.hStdError = writer.get();
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    std::wstring command = L"cscript.exe //nologo \"" + script + L"\"";
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup,
                          &process))
        throw std::runtime_error("cannot start cscript");
    UniqueHandle child(process.hProcess), thread(process.hThread);
    writer.reset();  // the child holds the only write end: reading ends when it exits

    // Reading has to come before the wait: a child that fills the pipe blocks in its write and
    // would not exit while nobody empties it.
    const std::string output = readAll(reader.get());
    ::WaitForSingleObject(child.get(), INFINITE);
    // Starts at 1 so that a failed GetExitCodeProcess counts as a failed script.
    DWORD exitCode = 1;
    ::GetExitCodeProcess(child.get(), &exitCode);

    std::map<std::string, double> figures;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string tag, name;
        double value = 0;
        // "figure a.b 2.5" stores 2.5 under a.b, and a repeated name keeps the last value. "figure
        // a.b fast" fails at the number and goes to stderr.
        if (words >> tag >> name >> value && tag == "figure") {
            figures[name] = value;
        } else if (!line.empty()) {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    }
    if (exitCode != 0 || figures.empty()) throw std::runtime_error("the benchmark script failed");
    return figures;
}

}  // namespace vantry::bench
