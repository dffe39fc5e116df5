#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "base/Platform.h"

namespace ae {
namespace fs = std::filesystem;

namespace {

// Temporary names are ".NAME.XXXXXX.part" beside the destination.
constexpr std::string_view kTempSuffix = ".part";
constexpr std::size_t kTempRandom = 6;

std::string FolderOf(const fs::path& target) {
    const fs::path folder = target.parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

std::string TempPrefix(const fs::path& target) { return "." + target.filename().string() + "."; }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The process's file-creation mask, read without changing it where the system tells it.
mode_t CreationMask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    static std::mutex m;
    std::lock_guard lock(m);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A temporary file of this destination whose writer is gone holds no lock: it is removed.
// One whose writer still runs is locked by it and stays.
void RemoveStaleTemps(const std::string& folder, const std::string& prefix) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.size() != prefix.size() + kTempRandom + kTempSuffix.size() || name.rfind(prefix, 0) != 0 ||
            !name.ends_with(kTempSuffix))
            continue;
        const std::string path = entry.path().string();
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && SameFile(held, named)) {
            ::unlink(path.c_str());
        }
        ::close(fd);
    }
}

// A new locked temporary file in the folder; -1 when none can be made.
int CreateTemp(const std::string& folder, const std::string& prefix, std::string& path) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string pattern = folder + "/" + prefix + std::string(kTempRandom, 'X') + std::string(kTempSuffix);
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        const int fd = ::mkostemps(buf.data(), static_cast<int>(kTempSuffix.size()), O_CLOEXEC);
        if (fd < 0) return -1;
        // Another run's clean-up may remove the file between its creation and the lock; the
        // file is ours only when the name still leads to it once locked.
        struct stat held {}, named {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 && ::lstat(buf.data(), &named) == 0 &&
            SameFile(held, named)) {
            path = buf.data();
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

// Hands the written pages to the disk every so often while the writer goes on, so that the
// sync before the rename does not wait for them all.
class WriteBehindThread {
public:
    explicit WriteBehindThread(int fd)
        : thread_([this, fd] {
              std::unique_lock lock(mutex_);
              while (!wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; })) {
                  lock.unlock();
                  StartWriteOut(fd);
                  lock.lock();
              }
          }) {}
    ~WriteBehindThread() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace

bool IsWritableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0 &&
           ::access(path.c_str(), W_OK) == 0;
}

struct AtomicFile::WriteBehind {
    explicit WriteBehind(int fd) : thread(fd) {}
    WriteBehindThread thread;
};

AtomicFile::AtomicFile(const std::string& destination) : target_(destination) {
    std::error_code ec;
    if (fs::is_symlink(destination, ec)) {
        const fs::path real = fs::canonical(destination, ec);
        if (!ec) target_ = real.string();
    }
    mode_t mode = 0666 & ~CreationMask();
    struct stat existing {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists) {
        if (!IsWritableFile(target_)) {
            status_ = Status::kNotWritable;
            return;
        }
        mode = existing.st_mode & 07777;
    }
    const fs::path target(target_);
    const std::string folder = FolderOf(target);
    const std::string prefix = TempPrefix(target);
    RemoveStaleTemps(folder, prefix);
    const int fd = CreateTemp(folder, prefix, temp_);
    if (fd < 0) return;
    // Permissions first, so the content is never readable by more users than the result.
    ::fchmod(fd, mode);
    // Owner and group as before where this process may give them (the superuser's saves).
    if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
        ::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
    }
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
        ::unlink(temp_.c_str());
        ::close(fd);
        temp_.clear();
        return;
    }
    status_ = Status::kOpen;
}

AtomicFile::~AtomicFile() {
    if (IsOpen()) Discard();
}

int AtomicFile::Descriptor() const { return stream_ ? ::fileno(stream_) : -1; }

void AtomicFile::StartWriteBack() {
    if (IsOpen() && !writeBehind_) writeBehind_ = std::make_unique<WriteBehind>(Descriptor());
}

bool AtomicFile::Commit() {
    if (!IsOpen()) return false;
    writeBehind_.reset();
    const bool written = std::fflush(stream_) == 0 && std::ferror(stream_) == 0 && ::fsync(Descriptor()) == 0;
    if (!written || ::rename(temp_.c_str(), target_.c_str()) != 0) {
        Discard();
        status_ = Status::kWriteFailed;
        return false;
    }
    // The name is gone before the lock is dropped with the file.
    std::fclose(stream_);
    stream_ = nullptr;
    SyncFolder(FolderOf(fs::path(target_)));
    status_ = Status::kCommitted;
    return true;
}

void AtomicFile::Discard() {
    writeBehind_.reset();
    if (stream_) {
        ::unlink(temp_.c_str());
        std::fclose(stream_);
        stream_ = nullptr;
    }
    status_ = Status::kDiscarded;
}

bool WriteFileAtomically(const std::string& path, std::string_view content) {
    AtomicFile f(path);
    if (!f.IsOpen()) return false;
    if (!content.empty() && std::fwrite(content.data(), 1, content.size(), f.Stream()) != content.size()) return false;
    return f.Commit();
}

bool LinkOrCopyFile(const std::string& from, const std::string& to) {
    struct stat source {};
    if (::stat(from.c_str(), &source) != 0 || !S_ISREG(source.st_mode)) return false;
    const fs::path target(to);
    const std::string folder = FolderOf(target);
    const std::string prefix = TempPrefix(target);
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = folder + "/" + prefix;
        for (std::size_t i = 0; i < kTempRandom; ++i) name += kChars[pick(rd)];
        name += kTempSuffix;
        if (::link(from.c_str(), name.c_str()) == 0) {
            if (::rename(name.c_str(), to.c_str()) != 0) {
                ::unlink(name.c_str());
                return false;
            }
            SyncFolder(folder);
            return true;
        }
        if (errno != EEXIST) break;
    }
    // No hard links here: a copy with the source's permissions.
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    AtomicFile out(to);
    bool ok = out.IsOpen();
    if (ok) ::fchmod(out.Descriptor(), source.st_mode & 07777);
    std::vector<char> buf(1u << 20);
    while (ok) {
        const std::size_t n = std::fread(buf.data(), 1, buf.size(), in);
        if (n > 0 && std::fwrite(buf.data(), 1, n, out.Stream()) != n) ok = false;
        if (n < buf.size()) {
            ok = ok && std::ferror(in) == 0;
            break;
        }
    }
    std::fclose(in);
    return ok && out.Commit();
}

}  // namespace ae
