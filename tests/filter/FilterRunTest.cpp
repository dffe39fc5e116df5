// Filter runs over small DiSP and Spartan 3000 files built byte by byte.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <filesystem>

#include "FilterTestSupport.h"
#include "datafiles/AWDiskFile.h"
#include "filter/AFilter.h"
#include "filter/FilterRun.h"
#include "shell/ScriptedPrompt.h"

namespace ae {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::DispFile;
using test::Rec;

// Runs whole filter passes over small files and compares the records that come out, the prompts
// shown and the files left in the folder. Each format supplies a builder and a parser, and
// expected output is normally built and parsed the same way as the real output, so one test body
// serves both. The fixture resolves names against its temporary folder and keeps the prompt and
// progress between runs, so a test that loops must reset the answers and the shown prompts itself.
// Later tests make a run fail, be killed or be refused, and then check that the source survived.
constexpr std::uint64_t kTicks = 4'000'000;  // per second
// One microsecond is four ticks: Us(100) = 400.
constexpr std::uint64_t Us(std::uint64_t us) { return us * 4; }

struct Out {
    char kind;
    std::uint64_t ticks;
    bool operator==(const Out&) const = default;
};

// Lets GoogleTest print a mismatch readably, a hit at one second as H@4000000.
std::ostream& operator<<(std::ostream& o, const Out& r) { return o << r.kind << '@' << r.ticks; }

struct Format {
    const char* name;
    Bytes (*make)(const std::vector<Rec>&);
    std::vector<Out> (*parse)(const std::vector<std::uint8_t>&);
    // False makes the tests leave waveform records out of the expected output and counts.
    bool hasWaveforms;
    int leading;  // records before the data (the DiSP product definition)
};

// A message starts with a two-byte length, low byte first, that does not count itself; then come
// the id and the data. The next message is therefore 2 + len bytes further on.
std::vector<Out> ParseDisp(const std::vector<std::uint8_t>& f) {
    std::vector<Out> out;
    std::size_t p = 0;
    while (p + 3 <= f.size()) {
        const unsigned len = f[p] | f[p + 1] << 8;
        const unsigned id = f[p + 2];
        std::uint64_t t = 0;
        // Six time bytes, lowest first, are read from the top down. A message has room for them
        // from length 7 on, one id byte plus six; a shorter one keeps time 0.
        for (int i = 5; i >= 0 && len >= 7; --i) t = t << 8 | f[p + 3 + static_cast<std::size_t>(i)];
        const char k = id == 1 ? 'H' : id == 2 ? 'P' : id == 173 ? 'W' : id == 15 ? 'E' : id == 41 ? '#' : '?';
        // The product definition is no data record and is left out here. The record counts take it
        // in through Format::leading.
        if (k != '#') out.push_back({k, t});
        p += 2 + len;
    }
    return out;
}

// The two text fields have a length byte and a fixed room behind it: 10 for the date in 17 bytes,
// 5 for the label in 40. The first part is 5 * 4 + 1 + 17 = 38 bytes, so the continuous flag sits
// at offset 39.
Bytes SpartanHeader(unsigned continuous = 0) {
    Bytes h;
    h.le32(3).le32(0).le32(1).le32(0).le32(3);          // counts and times
    h.u8(10).text("19.12.2026").text("       ");        // date text, 17 bytes
    h.u8(0).u8(continuous).text("V1.00 ");               // flags, version
    h.u8(5).text("Label").zeros(35).u8(0);               // label, time-driven flag
    // Records start at byte 512, where ParseSpartan begins to read.
    h.zeros(512 - h.size());
    return h;
}

Bytes SpartanRecord(unsigned code, std::uint64_t ticks, unsigned channel) {
    Bytes r;
    // Code 1, time 6, channel 1 and filling 24 make the fixed record size of 32 bytes.
    r.u8(code).aeTime(ticks).u8(channel).zeros(24);
    return r;
}

Bytes SpartanFile(const std::vector<Rec>& recs) {
    Bytes b = SpartanHeader();
    for (const Rec& r : recs) {
        if (r.kind == 'W') continue;  // no waveform records in this format
        // A kind other than hit or parametric becomes code 0, the end record.
        const unsigned code = r.kind == 'H' ? 1 : r.kind == 'P' ? 2 : 0;
        b.append(SpartanRecord(code, r.ticks, r.channel));
    }
    return b;
}

std::vector<Out> ParseSpartan(const std::vector<std::uint8_t>& f) {
    std::vector<Out> out;
    for (std::size_t p = 512; p + 32 <= f.size(); p += 32) {
        std::uint64_t t = 0;
        for (int i = 5; i >= 0; --i) t = t << 8 | f[p + 1 + static_cast<std::size_t>(i)];
        const unsigned code = f[p];
        // The time of an end record is taken as 0, so it is compared by its place in the file and
        // not by its time bytes.
        out.push_back({code == 1 ? 'H' : code == 2 ? 'P' : code == 0 ? 'E' : '?', code == 0 ? 0 : t});
    }
    return out;
}

const Format kDisp{"DiSP", DispFile, ParseDisp, true, 1};
const Format kSpartan{"Spartan3000", SpartanFile, ParseSpartan, false, 0};

class FilterRunTest : public testing::TestWithParam<Format> {
protected:
    void SetUp() override { test::UseTestLanguage(dir); }

    std::string WriteSource(const std::vector<Rec>& recs, const std::string& name = "src.dta") {
        const std::string p = dir.File(name);
        test::WriteFile(p, GetParam().make(recs).v);
        return p;
    }
    // Going through the format's own builder and parser removes what it cannot hold, such as
    // waveforms in Spartan 3000.
    std::vector<Out> Expected(const std::vector<Rec>& recs) {
        return GetParam().parse(GetParam().make(recs).v);
    }
    FilterForm Form(std::vector<std::vector<std::string>> a, const std::string& src, const std::string& dst) {
        FilterForm f = test::FormWithA(std::move(a));
        f.source = src;
        f.destination = dst;
        return f;
    }
    // Builds a new filter from the form for each run. The report is switched off so that Files()
    // shows just what the run itself leaves, and the hook lets a test break in at a chosen step.
    FilterRunResult Run(const FilterForm& form, RunStepHook hook = {}) {
        AFilter filter(form);
        FilterRunOptions o;
        o.workFolder = dir.path().string();
        o.report.makeReport = false;
        o.hook = std::move(hook);
        return RunFilter(filter, o, prompt, &progress);
    }
    std::vector<Out> Output(const std::string& path) { return GetParam().parse(test::ReadFile(path)); }
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
        // A directory iterator gives no fixed order, and the lists are compared element by
        // element.
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempDir dir;
    ScriptedPrompt prompt;
    RecordingProgress progress;
};

// ---- hits ----

struct HitsCase {
    const char* what;
    int type;
    bool deleteParametric;
    bool deleteTR;
    // Written for a format with waveforms; the test drops the waveform index for the other one.
    std::vector<int> keep;  // indices of the source records expected in the output
};

class FilterRunHits : public FilterRunTest {};

TEST_P(FilterRunHits, KeepsWhatTheTypeAndOptionsSay) {
    // In seconds: hit 0.5, parametric 1, hit 1, waveform 1, hit 2, hit 3. The window 0 to 2
    // includes its end, so just the last hit lies outside.
    const std::vector<Rec> src = {{'H', kTicks / 2}, {'P', kTicks}, {'H', kTicks}, {'W', kTicks},
                                  {'H', 2 * kTicks}, {'H', 3 * kTicks}};
    const HitsCase cases[] = {
        {"included", 0, false, false, {0, 1, 2, 3, 4}},
        {"excluded", 1, false, false, {1, 3, 5}},
        {"no parametric, no TR", 0, true, true, {0, 2, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string s = WriteSource(src);
        FilterForm form = Form({{"Time", "0", "2"}}, s, "out.dta");
        form.filterType = c.type;
        form.deleteParametric = c.deleteParametric;
        form.deleteTR = c.deleteTR;
        const auto r = Run(form);
        std::vector<Rec> want;
        for (int i : c.keep) {
            if (src[static_cast<std::size_t>(i)].kind != 'W' || GetParam().hasWaveforms) want.push_back(src[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(Output(dir.File("out.dta")), Expected(want));
        // DiSP gives 1 + 6 = 7 records and Spartan 3000 gives 0 + 5 = 5.
        EXPECT_EQ(r.sourceRecords, GetParam().leading + (GetParam().hasWaveforms ? 6 : 5));
        EXPECT_EQ(r.written, GetParam().leading + static_cast<std::int64_t>(want.size()));
        EXPECT_FALSE(r.endFlag);
        EXPECT_EQ(test::ReadFile(s), GetParam().make(src).v);  // the source is untouched
    }
}

TEST_P(FilterRunHits, InactiveWindowKeepsNoHitOrEveryHit) {
    const std::vector<Rec> src = {{'H', 1}, {'P', 2}, {'H', 3}};
    const std::string s = WriteSource(src);
    // A single blank row leaves window A inactive, so the expression is false for both hits.
    // Included then drops them and keeps the parametric record; excluded keeps everything.
    FilterForm form = Form({{"", "", ""}}, s, "out.dta");
    Run(form);
    EXPECT_EQ(Output(dir.File("out.dta")), Expected({{'P', 2}}));
    form.filterType = 1;
    Run(form);
    EXPECT_EQ(Output(dir.File("out.dta")), Expected(src));
}

TEST_P(FilterRunHits, StopsAfterTheEndRecordAndSaysSo) {
    const std::vector<Rec> src = {{'H', 1}, {'E', 2}, {'H', 3}};
    const std::string s = WriteSource(src);
    const auto r = Run(Form({{"Time", "0", "10"}}, s, "out.dta"));
    EXPECT_TRUE(r.endFlag);
    // The end record itself is copied, and the hit after it is not, although its time would pass.
    EXPECT_EQ(Output(dir.File("out.dta")), Expected({{'H', 1}, {'E', 2}}));
    EXPECT_EQ(r.summary[0], "Results:\tcomplete");
    ASSERT_EQ(prompt.shown.size(), 1u);
    // DiSP counts every message, Spartan 3000 counts up to its end record.
    const std::int64_t handled = r.sourceRecords, accepted = 2 + GetParam().leading;
    // DiSP handles 1 + 3 = 4 and accepts 3, so 1 is deleted. Spartan 3000 handles 2 and accepts
    // both, so 0 are deleted.
    EXPECT_EQ(handled, GetParam().leading + (GetParam().hasWaveforms ? 3 : 2));
    auto w5 = [](std::int64_t v) { std::string t = std::to_string(v); return std::string(5 - t.size(), ' ') + t; };
    EXPECT_EQ(prompt.shown[0].text, "Results:\tcomplete\nHandled:\t" + w5(handled) + " rec.\nAccepted:\t" +
                                        w5(accepted) + " rec.\nDeleted:\t" + w5(handled - accepted) + " rec.");
    // Progress must reach its total even though the copying stopped at the end record.
    EXPECT_EQ(progress.last, progress.total);
}

// ---- events ----

struct EventCase {
    const char* what;
    unsigned firstChannel;  // the filter passes channel 1
    std::vector<std::uint64_t> kept;
};

class FilterRunEvents : public FilterRunTest {};

TEST_P(FilterRunEvents, FirstHitDecidesItsEvent) {
    // MPT 200, LOCK 1000: results 0, 1, 2, 0; a hit within LOCK of time 0 is dropped.
    const std::uint64_t t0 = 2 * kTicks, t1 = t0 + Us(100), t2 = t0 + Us(500), t3 = t0 + Us(2000);
    // From t0, +100 µs is within MPT and joins the event, +500 µs is past MPT but within LOCK and
    // is dropped, and +2000 µs opens a new event. When t0 fails, t1 goes with it although its own
    // channel would pass.
    const EventCase cases[] = {
        {"first passes", 1, {t0, t1, t3}},
        {"first fails", 2, {t3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The hit at 900 µs comes before LOCK has run out from time 0, so it is dropped although
        // it is on channel 1.
        const std::string s = WriteSource({{'H', Us(900)}, {'H', t0, c.firstChannel}, {'H', t1}, {'H', t2}, {'H', t3}});
        FilterForm form = Form({{"Channel", "1", "1"}}, s, "out.dta");
        form.treatment = kTreatEvents;
        form.mpt = "200";
        form.lock = "1000";
        Run(form);
        std::vector<Out> want;
        for (auto t : c.kept) want.push_back({'H', t});
        EXPECT_EQ(Output(dir.File("out.dta")), want);
    }
}

TEST_P(FilterRunEvents, TimeGoingBackwardsFailsAndLeavesNoDestination) {
    // The second hit is one second earlier than the first. Grouping into events needs rising
    // times, so the run fails instead of guessing, and the unfinished output is removed.
    const std::string s = WriteSource({{'H', 3 * kTicks}, {'H', 2 * kTicks}});
    FilterForm form = Form({{"Channel", "1", "1"}}, s, "out.dta");
    form.treatment = kTreatEvents;
    form.mpt = "10";
    form.lock = "10";
    EXPECT_THROW(Run(form), ELMData);
    EXPECT_EQ(Files(), (std::vector<std::string>{"lang.ini", "src.dta"}));
}

// ---- mechanical interferences ----

struct MechCase {
    const char* what;
    std::vector<Rec> src;
    int type;
    std::vector<std::uint64_t> kept;
};

class FilterRunInterference : public FilterRunTest {};

TEST_P(FilterRunInterference, KeepsHitsInsideTheIntervals) {
    const std::uint64_t m = 5 * kTicks;  // marker hit on channel 9; back 1000 µs, forward 2000 µs
    // Back is 4000 ticks and forward 8000, with both ends included. The outermost hits miss the
    // interval by a single tick.
    const std::vector<Rec> around = {{'H', m - Us(1000) - 1}, {'H', m - Us(1000)}, {'H', m, 9},
                                     {'H', m + Us(2000)}, {'H', m + Us(2000) + 1}};
    // The marker at 500 µs has less than 1000 µs before it, so the interval starts at 0. Its
    // expected end is 3000 µs, back plus forward counted from that start, and not 500 + 2000 =
    // 2500.
    const std::vector<Rec> early = {{'H', 0}, {'H', Us(500), 9}, {'H', Us(3000)}, {'H', Us(3000) + 1}};
    // The second hit comes 2500 µs after the first marker, beyond forward, and long before the
    // second interval, so it falls into the gap.
    const std::vector<Rec> twoMarkers = {{'H', kTicks, 9}, {'H', kTicks + Us(2500)}, {'H', m, 9}, {'H', m + 1}};
    const MechCase cases[] = {
        {"both ends inside", around, 0, {m - Us(1000), m, m + Us(2000)}},
        {"excluded keeps the outside", around, 1, {m - Us(1000) - 1, m + Us(2000) + 1}},
        {"interval clipped at the start", early, 0, {0, Us(500), Us(3000)}},
        {"second interval after a gap", twoMarkers, 0, {kTicks, m, m + 1}},
        {"no marker, included", {{'H', 1}, {'H', 2}}, 0, {}},
        {"no marker, excluded", {{'H', 1}, {'H', 2}}, 1, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string s = WriteSource(c.src);
        FilterForm form = Form({{"Channel", "9", "9"}}, s, "out.dta");
        form.treatment = kTreatInterference;
        form.filterType = c.type;
        form.back = "1000";
        form.forward = "2000";
        Run(form);
        std::vector<Out> want;
        for (auto t : c.kept) want.push_back({'H', t});
        EXPECT_EQ(Output(dir.File("out.dta")), want);
    }
}

// ---- preparation, in place, and restoring ----

class FilterRunFiles : public FilterRunTest {};

TEST_P(FilterRunFiles, PreparationErrors) {
    const std::string s = WriteSource({{'H', 1}});
    test::WriteFile(dir.File("junk.dta"), std::vector<std::uint8_t>(600, 0x55));
    // The case with the unknown source type names this existing file as its destination. It must
    // keep its three bytes, so a failed preparation may not empty it.
    test::WriteFile(dir.File("old.dta"), {1, 2, 3});
    struct Case {
        std::string source, dest, text;
    } cases[] = {
        {"", "", "[ERR_NO_SOURCE_FILE]"},
        {"missing.dta", "out.dta", "[ERR_SOURCE_FILE_NOT_EXIST]"},
        {"junk.dta", "old.dta", "[ERR_FILE_TYPE_UNKNOWN]"},
        {"src.dta", "nofolder/out.dta", "[ERR_FILE_OPEN]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            Run(Form({{"Time", "0", "1"}}, c.source, c.dest));
            // Records a failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "ran";
        } catch (const EFilter& e) {
            EXPECT_EQ(e.what(), c.text);
        }
        EXPECT_EQ(Files(), (std::vector<std::string>{"junk.dta", "lang.ini", "old.dta", "src.dta"}));
        EXPECT_EQ(test::ReadFile(dir.File("old.dta")), (std::vector<std::uint8_t>{1, 2, 3}));
    }
    (void)s;
}

TEST_P(FilterRunFiles, InPlaceAsksAndKeepsTheSourceAsBak) {
    const std::vector<Rec> src = {{'H', 1}, {'H', 3 * kTicks}};
    struct Case {
        const char* what;
        bool yes;
        bool oldBak;
        std::string dest;
    } cases[] = {{"no", false, false, ""}, {"yes, empty destination", true, false, ""},
                 {"yes, same name, old bak replaced", true, true, "src.dta"},
                 {"yes, other spelling of the same file", true, false, "./src.dta"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A backup from the previous case would spoil the check that a refused run makes none.
        fs::remove(dir.File("src.BAK"));
        const std::string s = WriteSource(src);
        if (c.oldBak) test::WriteFile(dir.File("src.BAK"), {9, 9});
        // Assigned anew for each case, so an answer left unused cannot reach the next run.
        prompt.yesNo = {c.yes};
        prompt.shown.clear();
        // An empty destination, the same name and "./src.dta" all mean the source file itself, so
        // it takes more than comparing the text of the names to find this case.
        FilterForm form = Form({{"Time", "0", "1"}}, "src.dta", c.dest);
        if (!c.yes) {
            try {
                Run(form);
                ADD_FAILURE() << "ran";
            } catch (const EFilter& e) {
                EXPECT_EQ(std::string(e.what()), "[ERR_STOP_BY_USER]");
            }
            EXPECT_EQ(test::ReadFile(s), GetParam().make(src).v);
            EXPECT_FALSE(fs::exists(dir.File("src.BAK")));
            continue;
        }
        const auto r = Run(form);
        // The question comes first; the summary may follow it, so the number of prompts is just a
        // lower limit.
        ASSERT_GE(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.shown[0].caption, "[TITLE_ATTEN]");
        EXPECT_EQ(prompt.shown[0].text, "[MSG_EQUAL_FILES]");
        EXPECT_EQ(prompt.shown[0].icon, PromptIcon::Warning);
        // The original has moved to the backup name by the end, and the result names it there.
        EXPECT_EQ(r.sourcePath, "src.BAK");
        EXPECT_EQ(test::ReadFile(dir.File("src.BAK")), GetParam().make(src).v);
        EXPECT_EQ(Output(s), Expected({{'H', 1}}));
    }
}

// The backup name is the source name with the ending BAK. For a source that already has it, both
// would be the same file, so the run stops and leaves the source as it was.
TEST_P(FilterRunFiles, InPlaceRunOfABakFileKeepsIt) {
    const std::string s = WriteSource({{'H', 1}}, "old.BAK");
    prompt.yesNo = {true};
    try {
        Run(Form({{"Time", "0", "1"}}, "old.BAK", ""));
        FAIL() << "ran";
    } catch (const EFilter& e) {
        EXPECT_EQ(std::string(e.what()), "[ERR_INTERNAL_ERROR]");
    }
    EXPECT_EQ(test::ReadFile(s), GetParam().make({{'H', 1}}).v);
    EXPECT_EQ(Files(), (std::vector<std::string>{"lang.ini", "old.BAK"}));
}

TEST_P(FilterRunFiles, FailureAtAnyStepRestoresTheFiles) {
    const std::vector<Rec> src = {{'H', 1}, {'P', 2}, {'H', 3}};
    const RunStep steps[] = {RunStep::kOpened, RunStep::kDetected, RunStep::kCounted, RunStep::kRecord,
                             RunStep::kSecondPass, RunStep::kFinished, RunStep::kClosed};
    for (const bool inPlace : {false, true}) {
        for (const RunStep failAt : steps) {
            SCOPED_TRACE(testing::Message() << "in place " << inPlace << ", step " << static_cast<int>(failAt));
            const std::string s = WriteSource(src);
            // Also written for the in-place runs, where it is a bystander that must not change.
            test::WriteFile(dir.File("out.dta"), {7, 7, 7});
            prompt.yesNo = {true};
            FilterForm form = Form({{"Time", "0", "1"}}, "src.dta", inPlace ? "" : "out.dta");
            // This treatment is chosen because its runs reach kSecondPass. A step that is never
            // reached would not throw, and the test would fail.
            form.treatment = kTreatInterference;
            form.back = form.forward = "1";
            EXPECT_THROW(Run(form, [failAt](RunStep at) {
                if (at == failAt) throw EFilter("injected");
            }), EFilter);
            // Holds up to kClosed, when the output is already complete: the source has its old
            // content, an existing destination too, and neither a backup nor a temporary file
            // remains.
            EXPECT_EQ(test::ReadFile(s), GetParam().make(src).v);
            EXPECT_EQ(test::ReadFile(dir.File("out.dta")), (std::vector<std::uint8_t>{7, 7, 7}));
            EXPECT_EQ(Files(), (std::vector<std::string>{"lang.ini", "out.dta", "src.dta"}));
        }
    }
}

TEST_P(FilterRunFiles, LinkToTheSourceIsTheInPlaceCase) {
    const std::vector<Rec> src = {{'H', 1}, {'H', 3 * kTicks}};
    struct Case {
        const char* what;
        std::string source, dest;
        bool symlink;  // the link is symbolic, else a second hard link
    } cases[] = {{"destination a symbolic link", "src.dta", "link.dta", true},
                 {"destination a hard link", "src.dta", "link.dta", false},
                 {"source a symbolic link", "link.dta", "", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the links of the previous case first. Writing the source through an old link, or
        // creating a link over an existing name, would upset the next one. Removing a name that
        // does not exist is no error.
        for (const char* name : {"src.dta", "src.BAK", "link.dta"}) fs::remove(dir.File(name));
        const std::string s = WriteSource(src);
        // A relative target is looked up from the folder of the link, so this one points at the
        // source beside it.
        if (c.symlink) fs::create_symlink("src.dta", dir.File("link.dta"));
        else fs::create_hard_link(s, dir.File("link.dta"));
        prompt.yesNo = {true};
        prompt.shown.clear();
        Run(Form({{"Time", "0", "1"}}, c.source, c.dest));
        ASSERT_GE(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.shown[0].text, "[MSG_EQUAL_FILES]");
        EXPECT_EQ(Output(s), Expected({{'H', 1}}));
        // The backup is named after the real file even when the link was given as the source, so
        // there is no link.BAK.
        EXPECT_EQ(test::ReadFile(dir.File("src.BAK")), GetParam().make(src).v);
        // The run writes to the file behind the link and does not put a plain file in the link's
        // place.
        EXPECT_EQ(fs::is_symlink(dir.File("link.dta")), c.symlink);
        EXPECT_EQ(Files(), (std::vector<std::string>{"lang.ini", "link.dta", "src.BAK", "src.dta"}));
    }
}

// SIGKILL cannot be caught, so neither destructors nor handlers tidy up in the child. The source
// has to be whole at each moment, not just after an orderly failure.
TEST_P(FilterRunFiles, KilledInPlaceRunLeavesTheSourceWhole) {
    const std::vector<Rec> src = {{'H', 1}, {'P', 2}, {'H', 3}};
    for (const RunStep killAt : {RunStep::kOpened, RunStep::kRecord, RunStep::kClosed}) {
        SCOPED_TRACE(static_cast<int>(killAt));
        const std::string s = WriteSource(src);
        // The child answers from its own copy after the fork, so the parent still has an answer
        // for its run below.
        prompt.yesNo = {true, true};
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Run(Form({{"Time", "0", "1"}}, "src.dta", ""), [killAt](RunStep at) {
                if (at == killAt) ::kill(::getpid(), SIGKILL);
            });
            // Reached when the hook did not fire. It ends the child without running the parent's
            // test code or destructors, and the signal check below then fails.
            std::_Exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(test::ReadFile(s), GetParam().make(src).v);
        // There is no backup even after the kill at kClosed, so the source may be replaced only
        // after that step.
        EXPECT_FALSE(fs::exists(dir.File("src.BAK")));
        // The next run on the same file takes away what the killed one left.
        Run(Form({{"Time", "0", "1"}}, "src.dta", ""));
        EXPECT_EQ(Files(), (std::vector<std::string>{"lang.ini", "src.BAK", "src.dta"}));
        // Otherwise the check for a missing backup would fail in the next round.
        fs::remove(dir.File("src.BAK"));
    }
}

TEST_P(FilterRunFiles, ReadOnlyDestinationIsRefused) {
    const std::vector<Rec> src = {{'H', 1}, {'H', 3 * kTicks}};
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace);
        const std::string s = WriteSource(src);
        const std::string d = inPlace ? s : dir.File("out.dta");
        if (!inPlace) test::WriteFile(d, {7, 7, 7});
        // The folder stays writable; the file's own permission is what the refusal goes by, for
        // the source of an in-place run as well as for a separate destination.
        fs::permissions(d, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const auto before = test::ReadFile(d);
        prompt.yesNo = {true};
        try {
            Run(Form({{"Time", "0", "1"}}, "src.dta", inPlace ? "" : "out.dta"));
            ADD_FAILURE() << "ran";
        } catch (const EFilter& e) {
            EXPECT_EQ(std::string(e.what()), "[ERR_DEST_READ_ONLY]");
        }
        EXPECT_EQ(test::ReadFile(d), before);
        EXPECT_FALSE(fs::exists(dir.File("src.BAK")));
        fs::permissions(d, fs::perms::owner_write, fs::perm_options::add);
        fs::remove(d);
    }
}

TEST_P(FilterRunFiles, ReportThatCannotBeWrittenIsAWarning) {
    WriteSource({{'H', 1}, {'H', 5 * kTicks}});
    // RunFilter is called directly because the fixture's Run switches the report off.
    AFilter filter(Form({{"Time", "0", "1"}}, "src.dta", "out.dta"));
    FilterRunOptions o;
    o.workFolder = dir.path().string();
    o.report.commonFile = true;
    o.report.folder = dir.File("missing");
    RunFilter(filter, o, prompt, nullptr);
    EXPECT_EQ(Output(dir.File("out.dta")), Expected({{'H', 1}}));
    // The summary comes first and the warning second. The filtered file is complete by then, so a
    // lost report does not undo the run.
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.shown[1].icon, PromptIcon::Warning);
    EXPECT_EQ(prompt.shown[1].text, "[MSG_REPORT_WRITE_ERROR]");
}

TEST_P(FilterRunFiles, ReportIsAppendedRunAfterRun) {
    const std::string s = WriteSource({{'H', 1}, {'H', 5 * kTicks}});
    AFilter filter(Form({{"Time", "0", "1"}}, "src.dta", "out.dta"));
    FilterRunOptions o;
    o.workFolder = dir.path().string();
    // A fixed date makes both report blocks identical, so the file must be exactly twice as long
    // after the second run and begin with the first block unchanged.
    o.date = "19.12.2026";
    RunFilter(filter, o, prompt, nullptr);
    const auto first = test::ReadFile(dir.File("Protocol.txt"));
    // The same filter object is used again, so a run must not leave anything in it that changes
    // the next one.
    RunFilter(filter, o, prompt, nullptr);
    const auto both = test::ReadFile(dir.File("Protocol.txt"));
    ASSERT_EQ(both.size(), 2 * first.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), both.begin()));
    const std::string text(first.begin(), first.end());
    EXPECT_NE(text.find("Source: src.dta\r\nResult: out.dta\r\n"), std::string::npos) << text;

    o.report.makeReport = false;
    fs::remove(dir.File("Protocol.txt"));
    RunFilter(filter, o, prompt, nullptr);
    EXPECT_FALSE(fs::exists(dir.File("Protocol.txt")));
}

// The format name becomes part of the test name, which is why it is written without spaces.
INSTANTIATE_TEST_SUITE_P(Formats, FilterRunHits, testing::Values(kDisp, kSpartan),
                         [](const auto& p) { return std::string(p.param.name); });
INSTANTIATE_TEST_SUITE_P(Formats, FilterRunEvents, testing::Values(kDisp, kSpartan),
                         [](const auto& p) { return std::string(p.param.name); });
INSTANTIATE_TEST_SUITE_P(Formats, FilterRunInterference, testing::Values(kDisp, kSpartan),
                         [](const auto& p) { return std::string(p.param.name); });
INSTANTIATE_TEST_SUITE_P(Formats, FilterRunFiles, testing::Values(kDisp, kSpartan),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(FilterRunSpartan, ContinuousFileCannotBeFiltered) {
    test::TempDir dir;
    test::UseTestLanguage(dir);
    // Sets the continuous flag. The single hit behind it would pass the Time window, so the
    // refusal comes from the header alone.
    Bytes b = SpartanHeader(1);
    b.append(SpartanRecord(1, 1, 1));
    test::WriteFile(dir.File("c.dtt"), b.v);
    FilterForm form = test::FormWithA({{"Time", "0", "1"}});
    form.source = dir.File("c.dtt");
    form.destination = dir.File("o.dtt");
    AFilter filter(form);
    ScriptedPrompt prompt;
    FilterRunOptions o;
    o.report.makeReport = false;
    try {
        RunFilter(filter, o, prompt, nullptr);
        FAIL();
    } catch (const EFilter& e) {
        EXPECT_EQ(std::string(e.what()), "[ERR_FILE_CANT_BE_FILTER]");
    }
    EXPECT_FALSE(fs::exists(dir.File("o.dtt")));
}

}  // namespace
}  // namespace ae
