/*
 * Opens the path first and checks its type on the descriptor afterwards, so the file tested is the
 * very one that will be read.
 */
#include "base/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ae {

std::FILE* OpenRegularFile(const std::string& path, OpenProblem& problem) {
    problem = OpenProblem::Missing;
    if (path.empty()) return nullptr;
    // Non-blocking, so that a pipe without a writer does not hold the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // ENOTDIR means that a parent in the path is no folder, so the file counts as missing too.
        problem = errno == ENOENT || errno == ENOTDIR ? OpenProblem::Missing
                  : errno == EACCES || errno == EPERM ? OpenProblem::NoAccess
                                                      : OpenProblem::Other;
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        problem = OpenProblem::NotRegular;
        return nullptr;
    }
    // O_NONBLOCK served the open alone; it is cleared so that the stream's reads have ordinary
    // blocking semantics.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        problem = OpenProblem::Other;
        return nullptr;
    }
    problem = OpenProblem::None;
    return f;
}

}  // namespace ae
