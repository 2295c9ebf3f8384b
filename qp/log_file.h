#pragma once
// Log and dump files of fixed names in the working directory. Anyone who can
// write there could plant a symbolic link (or a hard link, or a FIFO) under
// such a name, so these files are opened without following a link and used
// only when what the name holds is a regular file of one link; otherwise
// nothing is written and the caller goes on without the file.
#include <cstdio>
#include <string>

namespace QoMathLA {

// Creates or empties the file for writing; null when it cannot be used.
std::FILE* openLogFile(const char* name);

// Writes text as the whole content of the file; false when it could not.
bool writeLogFile(const char* name, const std::string& text);

} // namespace QoMathLA
