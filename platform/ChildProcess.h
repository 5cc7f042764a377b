// ChildProcess: runs a helper program (the editor's file dialogs use
// zenity) with an argument vector, never through a shell, so no argument can
// change the command; its standard output is read back.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The full path of an executable of that name in a folder of PATH; empty
// when there is none (or the name holds a slash).
std::string FindProgramOnPath(const char* name);

// Runs program (a full path) with the arguments (argv[0] is the program's
// name), standard input from /dev/null, and waits for it. Collects at most
// maxOutput bytes of its standard output (the rest is read and dropped) into
// output. Returns false when it could not be started or did not exit
// normally; else true with its exit code in exitCode.
bool RunProgram(const std::string& program, const std::vector<std::string>& arguments, std::string& output,
                int& exitCode, size_t maxOutput = 64 * 1024);
