#include "converters/ConverterOutput.h"

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <random>

#ifdef __linux__
#include <fcntl.h>
#endif

#include "converters/DispWriter.h"
#include "datafiles/RegularFile.h"
#include "shell/LangText.h"

namespace ae::conv {

namespace fs = std::filesystem;

SourceStream::SourceStream(const std::string& path) {
    OpenProblem problem = OpenProblem::None;
    file_ = OpenRegularFile(path, problem);
    if (problem == OpenProblem::NotRegular) throw EDError(LangFormat("StrDataFileNotRegular", path));
    if (!file_) throw EDError(LangText("SrcOpenErr"));
}

SourceStream::~SourceStream() {
    if (file_) std::fclose(file_);
}

DestinationFile::DestinationFile(const std::string& dest) : dest_(dest) {
    std::error_code ec;
    const fs::path target(dest);
    // An existing destination that cannot be written (read-only, a folder) is refused
    // before anything is created; opening it for update changes nothing in it.
    if (fs::exists(target, ec)) {
        std::FILE* probe = std::fopen(dest.c_str(), "r+b");
        if (!probe) throw EDError(LangText("DstOpenErr"));
        std::fclose(probe);
    }
    fs::path folder = target.parent_path();
    const std::string name = target.filename().string();
    std::random_device rd;
    for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
        const std::string suffix = std::to_string(rd()) + std::to_string(attempt);
        temp_ = (folder / ("." + name + ".part" + suffix)).string();
        file_ = std::fopen(temp_.c_str(), "wbx");
    }
    if (!file_) throw EDError(LangText("DstOpenErr"));
    io_.emplace(file_);
    writeBehind_.emplace(fileno(file_));
}

DestinationFile::WriteBehind::WriteBehind([[maybe_unused]] int fd) {
#ifdef __linux__
    thread_ = std::thread([this, fd] {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; })) {
            lock.unlock();
            sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            lock.lock();
        }
    });
#endif
}

DestinationFile::WriteBehind::~WriteBehind() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

DestinationFile::~DestinationFile() { Discard(); }

void DestinationFile::Discard() {
    writeBehind_.reset();
    io_.reset();
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
        std::error_code ec;
        fs::remove(temp_, ec);
    }
}

void DestinationFile::Commit() {
    writeBehind_.reset();
    bool ok = io_->Flush();
    io_.reset();
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    std::error_code ec;
    if (ok) fs::rename(temp_, dest_, ec);
    if (!ok || ec) {
        fs::remove(temp_, ec);
        throw EDError(LangText("DstWriteErr"));
    }
}

ProgressSteps::ProgressSteps(Progress* progress, std::uint64_t total)
    : progress_(progress), total_(total), step_(std::max<std::uint64_t>(1, total / 1000)),
      next_(step_) {
    if (progress_) progress_->Report(0, total_);
}

void ProgressSteps::Report() {
    next_ = done_ + step_;
    if (progress_ && total_ > 0) progress_->Report(std::min(done_, total_), total_);
}

void ProgressSteps::Finish() {
    if (progress_) progress_->Report(total_, total_);
}

}  // namespace ae::conv
