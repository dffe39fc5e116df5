/*
 * Ties a conversion's source, destination and progress to objects whose constructors throw EDError
 * when a file cannot be opened. Records go through the BlockIO into the AtomicFile's stream, and
 * Commit ends the run.
 */
#include "converters/ConverterOutput.h"

#include <algorithm>

#include "converters/DispWriter.h"
#include "base/RegularFile.h"
#include "shell/LangText.h"

namespace ae::conv {

SourceStream::SourceStream(const std::string& path) {
    OpenProblem problem = OpenProblem::None;
    file_ = OpenRegularFile(path, problem);
    if (problem == OpenProblem::NotRegular) throw EDError(LangFormat("StrDataFileNotRegular", path));
    if (!file_) throw EDError(LangText("SrcOpenErr"));
}

SourceStream::~SourceStream() {
    if (file_) std::fclose(file_);
}

DestinationFile::DestinationFile(const std::string& dest) : file_(dest) {
    // An existing destination that cannot be written (read-only, a folder) is refused
    // before anything is created.
    if (!file_.IsOpen()) throw EDError(LangText("DstOpenErr"));
    io_.emplace(file_.Stream());
    file_.StartWriteBack();
}

void DestinationFile::Commit() {
    // The flush comes first, while its result can still choose Discard; the writer is gone before
    // the file is committed.
    bool ok = io_->Flush();
    io_.reset();
    if (!ok) file_.Discard();
    if (!file_.Commit()) throw EDError(LangText("DstWriteErr"));
}

// A total of 50000 gives steps of 50; below 1000 the division yields 0, so the step is raised to
// 1.
ProgressSteps::ProgressSteps(Progress* progress, std::uint64_t total)
    : progress_(progress), total_(total), step_(std::max<std::uint64_t>(1, total / 1000)),
      next_(step_) {
    if (progress_) progress_->Report(0, total_);
}

void ProgressSteps::Report() {
    // Counted from done_, so one large advance makes one report: with steps of 50, reaching 180
    // sets the next at 230.
    next_ = done_ + step_;
    if (progress_ && total_ > 0) progress_->Report(std::min(done_, total_), total_);
}

void ProgressSteps::Finish() {
    if (progress_) progress_->Report(total_, total_);
}

}  // namespace ae::conv
