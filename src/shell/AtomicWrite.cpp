#include "shell/AtomicWrite.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace ae {

bool WriteFileAtomically(const std::string& path, const std::string& content) {
    // A name no other writer of the same destination uses at the same time.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string temp = path + ".tmp" + std::to_string(stamp);
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = content.empty() || std::fwrite(content.data(), 1, content.size(), f) == content.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(temp, path, ec);
        ok = !ec;
    }
    if (!ok) std::filesystem::remove(temp, ec);
    return ok;
}

}  // namespace ae
