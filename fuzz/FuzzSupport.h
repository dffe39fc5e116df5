#pragma once
// What the fuzz targets share: a scratch folder for the files a target reads and writes, and
// the language file of the source tree, so that messages are looked up as in the programs.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/LangText.h"

namespace ae::fuzz {

// One folder per fuzzing process, in memory where the system offers it; removed at exit.
inline const std::filesystem::path& Scratch() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/ae-fuzz-XXXXXX");
        if (!mkdtemp(pattern.data())) std::abort();
        SetLanguageFilePath(AE_SOURCE_DIR "/lang/LMWIN_EN.ini");
        static const std::filesystem::path made = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return made;
    }();
    return dir;
}

inline std::string ScratchFile(const std::string& name) { return (Scratch() / name).string(); }

// Writes bytes to a scratch file and returns its path.
inline std::string WriteScratch(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = ScratchFile(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

// The whole content of a file as text.
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A broken promise of the code under test: libFuzzer keeps the input that caused it.
[[noreturn]] inline void Finding(const char* what) {
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

}  // namespace ae::fuzz
