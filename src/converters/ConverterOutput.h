#pragma once
// What both conversions share: the destination written through a temporary file, the
// source stream, and progress reported in bounded steps.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "base/AtomicFile.h"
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

// The destination written through an AtomicFile, its pages handed to the disk while the run
// goes on. Until Commit the destination is untouched; an uncommitted file is removed.
class DestinationFile {
public:
    explicit DestinationFile(const std::string& dest);  // EDError "DstOpenErr"
    DestinationFile(const DestinationFile&) = delete;
    DestinationFile& operator=(const DestinationFile&) = delete;

    BlockIO& Writer() { return *io_; }
    // Writes out, syncs and renames; EDError "DstWriteErr" when any write failed.
    void Commit();

private:
    AtomicFile file_;
    std::optional<BlockIO> io_;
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
