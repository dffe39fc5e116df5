#pragma once
// The few platform calls the suite needs outside the file writer.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace ae {

// Folder of the running binary, with a trailing separator ("./" when unknown).
std::string ProgramFolder();

// Loads the shared module at `path` with all its symbols bound now (its initialisers run);
// false with the loader's reason in `error` when it cannot.
bool LoadModule(const std::string& path, std::string& error);

// The user may create files in the folder (write and search permission).
bool IsWritableFolder(const std::string& folder);

// Size of a regular file open as `file`; nothing for pipes, memory streams and the like.
std::optional<std::uint64_t> RegularFileSize(std::FILE* file);

// Zero-filled memory of its own mapping, in huge pages where the system offers them; null
// when there is none to be had. Released with ReleaseMemory.
void* ReserveMemory(std::size_t bytes);
// The same without committing memory up front: only the pages written to take memory, so the
// mapping may be sized by an upper bound. Null when there is no such address space.
void* ReserveSparseMemory(std::size_t bytes);
void ReleaseMemory(void* p, std::size_t bytes);
// Gives back the pages of a mapping past its first `keep` bytes (rounded up to a huge page,
// so that none is split) and returns the bytes the mapping still spans.
std::size_t ShrinkMemory(void* p, std::size_t bytes, std::size_t keep);

// While it lives, a thread of its own makes the pages of a fresh mapping present ahead of one
// writer that fills it from its start, at most `window` bytes past what the writer has
// reached. The system clears a fresh page at its first touch; done ahead, that leaves the
// writer's path. No thread for a mapping of less than four windows, for a writer that may run
// on one processor only, nor where the system cannot make pages present; the writer then
// touches them itself, as without the helper.
class PagesAhead {
public:
    PagesAhead(void* mapping, std::size_t bytes, std::size_t window);
    ~PagesAhead();  // waits for the thread
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;
    // The writer has filled the mapping's first `bytes`.
    void Reached(std::size_t bytes) { reached_.store(bytes, std::memory_order_relaxed); }

private:
    void Run();
    char* base_;
    std::size_t bytes_, window_;
    std::atomic<std::size_t> reached_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

// The processor the calling thread is running on; -1 where the system does not tell.
int CurrentProcessor();
// While it lives, keeps the calling thread off processor `cpu` where it may run on others;
// then the thread has its processors back (ended on the thread that made it). A thread started
// beside a busy starter is put on the starter's processor and waits there for the starter's
// time slice to end (milliseconds): the starter moving away lets it run at once.
class ProcessorAvoided {
public:
    explicit ProcessorAvoided(int cpu);
    ~ProcessorAvoided();
    ProcessorAvoided(const ProcessorAvoided&) = delete;
    ProcessorAvoided& operator=(const ProcessorAvoided&) = delete;

private:
    alignas(8) unsigned char before_[128] = {};  // the thread's processors before (a cpu_set_t)
    bool moved_ = false;
};

// Starts writing an open file's changed pages to the disk without waiting for them, so that
// a later sync has less left to do; nothing where the system has no such call.
void StartWriteOut(int fd);

}  // namespace ae
