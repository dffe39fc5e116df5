// Whole-file replacement: permissions, refusals, failures, links and the temporary files of
// killed writers.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "TestBytes.h"
#include "base/AtomicFile.h"

namespace ae {
namespace {
namespace fs = std::filesystem;

std::string Text(const std::string& path) {
    const auto b = test::ReadFile(path);
    return {b.begin(), b.end()};
}
void Put(const std::string& path, const std::string& text) { test::WriteFile(path, {text.begin(), text.end()}); }
// The mask drops the file type and keeps the permission bits. A missing file gives 0, which none
// of the expected modes equals.
unsigned Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}
// Lists every entry of the folder, so that a temporary file left behind shows up. Directory order
// is unspecified, hence the sorting.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets the creation mask for the scope of a test.
class Umask {
public:
    // The mask belongs to the whole process, so the former one, which umask returns, has to be put
    // back for the tests that follow.
    explicit Umask(mode_t m) : old_(::umask(m)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

struct ModeCase {
    const char* name;
    int before;  // -1: no destination yet
    unsigned umask;
    unsigned after;
};
void PrintTo(const ModeCase& m, std::ostream* os) { *os << m.name; }

class AtomicFileModes : public testing::TestWithParam<ModeCase> {};

TEST_P(AtomicFileModes, ExistingKeepsItsBitsNewGetsTheUsersDefault) {
    test::TempDir dir;
    const std::string dest = dir.File("d.dta");
    if (GetParam().before >= 0) {
        Put(dest, "old");
        ::chmod(dest.c_str(), static_cast<mode_t>(GetParam().before));
    }
    // Set only after the old file is in place, and restored even when the assertion below leaves
    // the test early.
    Umask mask(static_cast<mode_t>(GetParam().umask));
    ASSERT_TRUE(WriteFileAtomically(dest, "new"));
    EXPECT_EQ(Text(dest), "new");
    EXPECT_EQ(Mode(dest), GetParam().after);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"d.dta"});
}

// An existing file keeps its bits whatever the mask: 0640 stays under 077, where a fresh file
// would get 0600. A new file gets 0666 without the masked bits, so 022 gives 0644 and 077 gives
// 0600.
INSTANTIATE_TEST_SUITE_P(Writer, AtomicFileModes, testing::Values(
    ModeCase{"Private", 0600, 022, 0600},
    ModeCase{"GroupReadable", 0640, 077, 0640},
    ModeCase{"Executable", 0755, 022, 0755},
    ModeCase{"NewUmask022", -1, 022, 0644},
    ModeCase{"NewUmask077", -1, 077, 0600}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(AtomicFile, RefusesWhatMayNotBeReplaced) {
    test::TempDir dir;
    const std::string readOnly = dir.File("ro.dta");
    Put(readOnly, "keep");
    ::chmod(readOnly.c_str(), 0444);
    fs::create_directory(dir.File("folder"));
    for (const std::string& dest : {readOnly, dir.File("folder")}) {
        SCOPED_TRACE(dest);
        AtomicFile f(dest);
        // A rename asks for write permission on the folder, not on the file it replaces, so a
        // read-only destination has to be refused by a check of its own.
        EXPECT_EQ(f.status(), AtomicFile::Status::kNotWritable);
        EXPECT_FALSE(f.Commit());
    }
    EXPECT_EQ(Text(readOnly), "keep");
    EXPECT_EQ(Mode(readOnly), 0444u);

    AtomicFile nowhere(dir.File("missing/d.dta"));
    EXPECT_EQ(nowhere.status(), AtomicFile::Status::kCannotCreate);
    // Neither refusal leaves a temporary file, and the missing folder is not created.
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"folder", "ro.dta"}));
}

TEST(AtomicFile, UncommittedOrFailedWriteLeavesTheDestination) {
    test::TempDir dir;
    const std::string dest = dir.File("d.dta");
    Put(dest, "original");
    {
        AtomicFile f(dest);
        ASSERT_TRUE(f.IsOpen());
        std::fputs("half", f.Stream());
        std::fflush(f.Stream());
        // The temporary file lies beside the destination because a rename cannot cross file
        // systems.
        EXPECT_EQ(fs::path(f.TempPath()).parent_path(), dir.path());
    }
    // The scope ended without Commit, so the flushed half is thrown away with its file.
    EXPECT_EQ(Text(dest), "original");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"d.dta"});

    // A full disk, as the file-size limit makes it: the write fails, nothing is replaced.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered, so the old one can be restored. 100000 bytes go past 4096,
    // and with the signal ignored the write returns an error instead of ending the process.
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool written = WriteFileAtomically(dest, std::string(100000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Checked only after the limit is back, so that it cannot affect the test's own output.
    EXPECT_FALSE(written);
    EXPECT_EQ(Text(dest), "original");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"d.dta"});
}

TEST(AtomicFile, KilledWriterLeavesTheDestinationAndItsTempGoesNextTime) {
    test::TempDir dir;
    const std::string dest = dir.File("d.dta");
    Put(dest, "original");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child flushes 1 MiB so that its temporary file has content, then kills itself with a
    // signal that cannot be caught: no destructor runs and the file stays behind.
    if (child == 0) {
        AtomicFile f(dest);
        std::fputs(std::string(1 << 20, 'x').c_str(), f.Stream());
        std::fflush(f.Stream());
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Text(dest), "original");
    ASSERT_EQ(Names(dir.path()).size(), 2u);  // the destination and the killed run's temporary file

    // A writer still at work keeps its file; the killed one's is removed.
    AtomicFile running(dest);
    const std::string runningTemp = running.TempPath();
    // Still two names, but one has changed: opening this writer removed the killed one's file and
    // added its own.
    EXPECT_EQ(Names(dir.path()).size(), 2u);
    {
        // Opening a further writer looks for leftovers again, and must spare the file of one that
        // is alive.
        AtomicFile other(dest);
        EXPECT_TRUE(fs::exists(runningTemp));
    }
    std::fputs("new", running.Stream());
    ASSERT_TRUE(running.Commit());
    EXPECT_EQ(Text(dest), "new");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"d.dta"});
}

TEST(AtomicFile, SymbolicLinkIsFollowed) {
    test::TempDir dir;
    fs::create_directory(dir.File("data"));
    const std::string real = dir.File("data/real.dta");
    Put(real, "old");
    ::chmod(real.c_str(), 0600);
    fs::create_symlink(real, dir.File("link.dta"));
    // Replacing the link's own name would turn it into a plain file and leave the real one old, so
    // the target is what must be replaced, keeping its 0600.
    ASSERT_TRUE(WriteFileAtomically(dir.File("link.dta"), "new"));
    EXPECT_TRUE(fs::is_symlink(dir.File("link.dta")));
    EXPECT_EQ(Text(real), "new");
    EXPECT_EQ(Mode(real), 0600u);
    EXPECT_EQ(Names(dir.path() / "data"), std::vector<std::string>{"real.dta"});
}

TEST(AtomicFile, LinkOrCopyGivesASecondNameReplacingTheOld) {
    test::TempDir dir;
    const std::string from = dir.File("a.dta"), to = dir.File("a.BAK");
    Put(from, "original");
    ::chmod(from.c_str(), 0600);
    Put(to, "older backup");
    ASSERT_TRUE(LinkOrCopyFile(from, to));
    EXPECT_EQ(Text(to), "original");
    // Both names lead to the same file: within one folder a hard link does, and the permissions
    // come with it.
    EXPECT_TRUE(fs::equivalent(from, to));
    EXPECT_EQ(Mode(to), 0600u);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.BAK", "a.dta"}));
    // With no source the call fails before the existing backup is touched.
    EXPECT_FALSE(LinkOrCopyFile(dir.File("missing.dta"), to));
    EXPECT_EQ(Text(to), "original");
}

}  // namespace
}  // namespace ae
