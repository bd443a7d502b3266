// Starting other programs. The program runs on its own: in the folder it lies
// in, in a process group of its own (a signal to the client's group does not
// reach it), and its end is collected off the caller's thread so it leaves no
// zombie behind.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts the program file at path (a Linux path) with the arguments. False
// when the file is not a regular file or the program cannot start. Nothing
// waits for the program beyond its start.
bool StartProgram(const std::string& path, const std::vector<std::string>& arguments);

}  // namespace platform
