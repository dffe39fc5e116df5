#pragma once
// Whole-file replacement: the content goes to a temporary file in the destination folder,
// which is renamed over the destination only once it is completely written and closed.
#include <string>

namespace ae {

// False when the file cannot be written; the destination is then left as it was and the
// temporary file is removed.
bool WriteFileAtomically(const std::string& path, const std::string& content);

}  // namespace ae
