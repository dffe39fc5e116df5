#include "base/Platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace ae {

std::string ProgramFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "./";
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

bool LoadModule(const std::string& path, std::string& error) {
    // Kept for the life of the process: its code may be running until the end.
    if (dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return true;
    const char* why = dlerror();
    error = why ? why : "unknown reason";
    return false;
}

std::optional<std::uint64_t> RegularFileSize(std::FILE* file) {
    struct stat st {};
    const int fd = file ? fileno(file) : -1;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

namespace {

constexpr std::size_t kHugePage = 2u << 20;

void* Map(std::size_t bytes, int extraFlags) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | extraFlags, -1, 0);
    if (p == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    if (bytes >= kHugePage) madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return p;
}

}  // namespace

void* ReserveMemory(std::size_t bytes) { return Map(bytes, 0); }

void* ReserveSparseMemory(std::size_t bytes) { return Map(bytes, MAP_NORESERVE); }

void ReleaseMemory(void* p, std::size_t bytes) {
    if (p) munmap(p, bytes);
}

std::size_t ShrinkMemory(void* p, std::size_t bytes, std::size_t keep) {
    if (!p || keep >= bytes) return bytes;
    // Whole huge pages from the start of the mapping; the tail is given back in whole pages.
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    std::uintptr_t end = (start + keep + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    end = (end + page - 1) & ~(page - 1);
    if (end >= start + bytes) return bytes;
    if (munmap(reinterpret_cast<void*>(end), start + bytes - end) != 0) return bytes;
    return end - start;
}

PagesAhead::PagesAhead(void* mapping, std::size_t bytes, std::size_t window)
    : base_(static_cast<char*>(mapping)), bytes_(bytes), window_(window) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (!base_ || window_ == 0 || bytes_ / 4 < window_) return;
    // On a single processor the helper would only take turns with the writer.
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) < 2) return;
    try {
        thread_ = std::thread([this, writer = CurrentProcessor()] {
            // Off the writer's processor, where a thread woken from its sleeps would return.
            const ProcessorAvoided away(writer);
            Run();
        });
    } catch (const std::system_error&) {  // no thread to be had: the writer touches the pages
    }
#endif
}

PagesAhead::~PagesAhead() {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void PagesAhead::Run() {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Up to the next huge page boundary a call; between calls the thread looks for the
    // writer's progress every half millisecond, in which a loader fills about a megabyte.
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto down = [](std::uintptr_t a, std::uintptr_t to) { return a & ~(to - 1); };
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(base_);
    const std::uintptr_t end = down(start + bytes_ + page - 1, page);
    std::uintptr_t done = start;
    std::unique_lock lock(mutex_);
    while (!stop_ && done < end) {
        const std::size_t reached = std::min(reached_.load(std::memory_order_relaxed), bytes_);
        done = std::max(done, down(start + reached, page));  // what the writer touched needs nothing
        const std::uintptr_t until = std::min(end, down(start + reached + window_ + page - 1, page));
        if (done >= until) {
            wake_.wait_for(lock, std::chrono::microseconds(500));
            continue;
        }
        lock.unlock();
        const std::uintptr_t to = std::min(until, down(done, kHugePage) + kHugePage);
        const bool made = madvise(reinterpret_cast<void*>(done), to - done, MADV_POPULATE_WRITE) == 0;
        lock.lock();
        if (!made) return;  // an older system, or no memory: the writer touches the pages
        done = to;
    }
#endif
}

int CurrentProcessor() {
#ifdef __linux__
    return ::sched_getcpu();
#else
    return -1;
#endif
}

ProcessorAvoided::ProcessorAvoided(int cpu) {
#ifdef __linux__
    static_assert(sizeof(cpu_set_t) <= sizeof before_);
    cpu_set_t set;
    if (cpu < 0 || cpu >= CPU_SETSIZE || ::sched_getaffinity(0, sizeof set, &set) != 0) return;
    if (!CPU_ISSET(cpu, &set) || CPU_COUNT(&set) < 2) return;
    std::memcpy(before_, &set, sizeof set);
    CPU_CLR(cpu, &set);
    moved_ = ::sched_setaffinity(0, sizeof set, &set) == 0;
#else
    (void)cpu;
#endif
}

ProcessorAvoided::~ProcessorAvoided() {
#ifdef __linux__
    if (!moved_) return;
    cpu_set_t set;
    std::memcpy(&set, before_, sizeof set);
    ::sched_setaffinity(0, sizeof set, &set);
#endif
}

void StartWriteOut(int fd) {
#ifdef __linux__
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
}

bool IsWritableFolder(const std::string& folder) {
    return !folder.empty() && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace ae
