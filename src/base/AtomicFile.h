#pragma once
// Whole-file replacement: the content goes to a temporary file in the destination's folder,
// which is synced to the disk and renamed over the destination only once it is completely
// written. An existing destination keeps its permission bits, a new one gets the user's
// default; a file that is never committed is removed, and the temporary file of a run that
// was killed is removed by the next file made for the same destination.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace ae {

class AtomicFile {
public:
    enum class Status {
        kOpen,         // being written
        kCommitted,    // in place under the destination's name
        kNotWritable,  // the destination exists but may not be written, or is no regular file
        kCannotCreate, // no temporary file can be made in the destination's folder
        kWriteFailed,  // a write, the sync or the rename failed; the destination is as it was
        kDiscarded,
    };

    // A symbolic link as destination is followed: the file it points to is replaced.
    explicit AtomicFile(const std::string& destination);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool IsOpen() const { return status_ == Status::kOpen; }
    Status status() const { return status_; }
    std::FILE* Stream() const { return stream_; }
    int Descriptor() const;
    // The file that is replaced: the destination with symbolic links followed.
    const std::string& Target() const { return target_; }
    const std::string& TempPath() const { return temp_; }

    // Has the disk take the written pages every so often while the writer goes on (a thread
    // of its own until Commit or Discard), so that the sync before the rename is short.
    void StartWriteBack();
    // Flushes, syncs, renames over the destination and syncs the folder. False when any write
    // failed (the temporary file is then removed and the destination left as it was).
    bool Commit();
    // Removes the temporary file; the destination stays as it was.
    void Discard();

private:
    struct WriteBehind;
    std::string target_;
    std::string temp_;
    std::FILE* stream_ = nullptr;
    Status status_ = Status::kCannotCreate;
    std::unique_ptr<WriteBehind> writeBehind_;
};

// The whole content through an AtomicFile; false when it cannot be written.
bool WriteFileAtomically(const std::string& path, std::string_view content);

// Makes `to` a second name of `from` (a copy where the file system has no hard links),
// replacing what `to` held only once the new name is complete; false on failure, `to` then
// as it was.
bool LinkOrCopyFile(const std::string& from, const std::string& to);

// Whether an existing file may be replaced: writable for this process and with a write
// permission bit set (a file the user made read-only stays so even for the superuser).
bool IsWritableFile(const std::string& path);

}  // namespace ae
