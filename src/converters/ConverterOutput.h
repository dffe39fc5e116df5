#pragma once
// What both conversions share: the destination written through a temporary file, the
// source stream, and progress reported in bounded steps.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "datafiles/BlockIO.h"
#include "shell/UserPrompt.h"

namespace ae::conv {

// The source opened for binary reading; EDError "SrcOpenErr" when it cannot be opened.
class SourceStream {
public:
    explicit SourceStream(const std::string& path);
    ~SourceStream();
    SourceStream(const SourceStream&) = delete;
    SourceStream& operator=(const SourceStream&) = delete;
    std::FILE* get() const { return file_; }

private:
    std::FILE* file_ = nullptr;
};

// A temporary file beside the destination, renamed over it by Commit. Until then the
// destination is untouched; destroying an uncommitted file removes the temporary.
class DestinationFile {
public:
    explicit DestinationFile(const std::string& dest);  // EDError "DstOpenErr"
    ~DestinationFile();
    DestinationFile(const DestinationFile&) = delete;
    DestinationFile& operator=(const DestinationFile&) = delete;

    BlockIO& Writer() { return *io_; }
    // Writes out, closes and renames; EDError "DstWriteErr" when any write failed.
    void Commit();

private:
    // Hands the pages written so far to the disk every so often while the run goes on, so
    // that the rename does not wait for them all (ext4 writes out a file that replaces
    // another when it is renamed over it).
    class WriteBehind {
    public:
        explicit WriteBehind(int fd);
        ~WriteBehind();
        WriteBehind(const WriteBehind&) = delete;
        WriteBehind& operator=(const WriteBehind&) = delete;

    private:
        std::mutex mutex_;
        std::condition_variable wake_;
        bool stop_ = false;
        std::thread thread_;
    };

    void Discard();
    std::string dest_;
    std::string temp_;
    std::FILE* file_ = nullptr;
    std::optional<BlockIO> io_;
    std::optional<WriteBehind> writeBehind_;
};

// Reports progress about a thousand times over a run, not once per record; done and total
// count records or bytes.
class ProgressSteps {
public:
    ProgressSteps(Progress* progress, std::uint64_t total);
    void Advance(std::uint64_t n = 1) {
        done_ += n;
        if (done_ >= next_) Report();
    }
    void Finish();

private:
    void Report();
    Progress* progress_;
    std::uint64_t total_;
    std::uint64_t step_;
    std::uint64_t done_ = 0;
    std::uint64_t next_;
};

}  // namespace ae::conv
