#pragma once
// Opening a file for binary reading only when it is a regular file: a named pipe, a device
// or a folder is refused before a byte is read (opening a pipe would wait for a writer).
#include <cstdio>
#include <string>

namespace ae {

enum class OpenProblem {
    None,
    Missing,     // no such file
    NotRegular,  // a folder, a named pipe, a device, a socket
    NoAccess,    // no read permission
    Other,
};

// The open stream, or null with the reason in `problem`.
std::FILE* OpenRegularFile(const std::string& path, OpenProblem& problem);

}  // namespace ae
