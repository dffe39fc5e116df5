#pragma once
// The few platform calls the suite needs outside the file writer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace ae {

// Folder of the running binary, with a trailing separator ("./" when unknown).
std::string ProgramFolder();

// The user may create files in the folder (write and search permission).
bool IsWritableFolder(const std::string& folder);

// Size of a regular file open as `file`; nothing for pipes, memory streams and the like.
std::optional<std::uint64_t> RegularFileSize(std::FILE* file);

// Zero-filled memory of its own mapping, in huge pages where the system offers them; null
// when there is none to be had. Released with ReleaseMemory.
void* ReserveMemory(std::size_t bytes);
void ReleaseMemory(void* p, std::size_t bytes);

}  // namespace ae
