// lumetra list and save, run in-process on small DiSP files built byte by byte.
#include <gtest/gtest.h>


#include "DispFixture.h"
#include "LumetraRun.h"
#include "shell/LangText.h"

namespace ae {
namespace {

using test::DispHit;
using test::Us;
// Ticks run at 4 per microsecond, so one second is 1'000'000 × 4 ticks, in step with Us() from the
// fixture header.
constexpr std::uint64_t kSec = 4'000'000;

using test::CliRun;
using test::Lumetra;

class LumetraList : public testing::Test {
protected:
    // Builds three inputs anew for each test: a file that mixes record kinds, a file with two
    // events, and a setup file with the event times. The language file is set because a later test
    // compares error output with LangText().
    void SetUp() override {
        SetLanguageFilePath(ProgramFolder() + kLangFileEnglish);
        test::Bytes b = test::DispHeader();
        // DispHit is filled by position, in its own order and not in the order of the bytes on
        // disk: ticks, channel 3, amplitude 55, rise 12, counts 30, energy 9, duration 600, counts
        // to peak 4, parametric 1234. The time is 2'000'000 + 400 ticks, or 0.5001 s, and 30
        // counts in 600 µs give the 50.0 kHz expected below.
        test::DispHitMessage(b, DispHit{kSec / 2 + Us(100), 3, 55, 12, 30, 9, 600, 4, 1234});
        test::DispParametric(b, kSec, 77);
        test::DispTimeMark(b, kSec + kSec / 2);
        // Every feature but the amplitude is zero. The zero duration matters, since the frequency
        // comes from counts and duration and must still print as 0.0.
        test::DispHitMessage(b, DispHit{2 * kSec, 1, 40, 0, 0, 0, 0, 0, 0});
        mixed = dir.File("mixed.dta");
        test::WriteFile(mixed, b.v);

        // Events with MPT 100 µs and lockout 1000 µs (setup file below).
        events = dir.File("events.dta");
        // Features left out take the DispHit defaults (rise 10, counts 5, energy 7, duration 100,
        // counts to peak 2), hence 5 / 100 µs = 50.0 kHz in the listings. The header takes records
        // 0 and 1, so these hits are records 2 to 6.
        test::WriteFile(events, test::DispFile({
            {kSec, 1, 50},                     // first
            {kSec + Us(100), 2, 90},           // second, outside an amplitude frame 40..60
            {kSec + Us(500), 3, 50},           // locked out
            {3 * kSec, 1, 90},                 // first, outside
            {3 * kSec + Us(50), 2, 50},        // second, inside
        }).v);
        setup = dir.File("setup.ini");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a run reads it.
        std::ofstream(setup) << "[VLTWIN]\nVltWin=1\n[Event]\nMPT=100\nLockout=1000\n";
    }

    test::TempDir dir;
    std::string mixed, events, setup;
};

// The record column is the zero-based position in the file, so the two header messages appear as
// Other and the first hit is 2. Records that are not hits still fill every column, with zeros
// where they have no value; the 77 of the parametric record lands in the last column.
TEST_F(LumetraList, CsvListsEveryRecordInFileOrder) {
    const CliRun r = Lumetra({"list", mixed, "--csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "record,kind,time_s,channel,rise_us,counts_to_peak,counts,energy,duration_us,"
              "amplitude_db,frequency_khz,parametric\n"
              "0,Other,0.0000000,0,0,0,0,0,0,0,0.0,0.000\n"
              "1,Other,0.0000000,0,0,0,0,0,0,0,0.0,0.000\n"
              "2,Hit,0.5001000,3,12,4,30,9,600,55,50.0,1234.000\n"
              "3,Parametric,1.0000000,0,0,0,0,0,0,0,0.0,77.000\n"
              "4,TimeMark,1.5000000,0,0,0,0,0,0,0,0.0,0.000\n"
              "5,Hit,2.0000000,1,0,0,0,0,0,40,0.0,0.000\n");
}

TEST_F(LumetraList, TextListsFramedHitsOnly) {
    const CliRun all = Lumetra({"list", mixed});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out,
              "   Num   Time (sec.) Chn  Rise Count  Durat  Ener Amp   Freq     Prm\n"
              "     1     0.5001000   3    12    30    600     9  55   50.0 1234.00 1234.00\n"
              "     2     2.0000000   1     0     0      0     0  40    0.0    0.00    0.00\n");
    // The frame keeps 1 to 3 s, so the hit at 0.5001 s drops out. The number column counts printed
    // lines and not records, which is why the remaining hit is now 1.
    const CliRun framed = Lumetra({"list", mixed, "--frame", "Time:1:3,Amplitude:0:100"});
    ASSERT_EQ(framed.status, 0) << framed.err;
    // Cutting after the first newline drops the heading, so only the rows are compared.
    EXPECT_EQ(framed.out.substr(framed.out.find('\n') + 1),
              "     1     2.0000000   1     0     0      0     0  40    0.0    0.00    0.00\n");
}

// The second hit comes exactly 100 µs after the first, on the MPT limit, and still counts as a
// second hit. Its amplitude of 90 is outside 40..60, yet it is listed because its event's first
// hit is framed. With shadows on, the dT column gives the 100 µs.
TEST_F(LumetraList, EventsWithShadows) {
    const CliRun r = Lumetra({"list", events, "--setup", setup, "--events", "--shadows", "--frame",
                           "Time:0:10,Amplitude:40:60"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The first event is taken whole; the second's first hit is outside, so neither it nor
    // its second hit is framed; the locked-out hit is never listed.
    EXPECT_EQ(r.out,
              "   Num   Time (sec.) Chn  Rise Count  Durat  Ener Amp   Freq     Prm    dT\n"
              "     1     1.0000000   1    10     5    100     7  50   50.0    0.00    0.00\n"
              "     2     1.0001000   2    10     5    100     7  90   50.0    0.00    0.00   100\n");
    // With neither a frame nor shadows, just the first hit of each event is left, whatever its
    // amplitude: records 2 and 5.
    const CliRun noShadows = Lumetra({"list", events, "--setup", setup, "--events", "--csv"});
    ASSERT_EQ(noShadows.status, 0) << noShadows.err;
    EXPECT_EQ(noShadows.out.substr(noShadows.out.find('\n') + 1),
              "2,Hit,1.0000000,1,10,2,5,7,100,50,50.0,0.000\n"
              "5,Hit,3.0000000,1,10,2,5,7,100,90,50.0,0.000\n");
}

// Event mode is off here, so the hit on channel 3 at 1.0005 s is listed although the setup of the
// other test would lock it out. Both hits on channel 1, records 2 and 5, lie inside the ranges and
// are dropped by the channel list alone.
TEST_F(LumetraList, ChannelsLimitTheFrames) {
    const CliRun r = Lumetra({"list", events, "--channels", "2-3", "--frame", "Time:0:10,Amplitude:0:100", "--csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1),
              "3,Hit,1.0001000,2,10,2,5,7,100,90,50.0,0.000\n"
              "4,Hit,1.0005000,3,10,2,5,7,100,50,50.0,0.000\n"
              "6,Hit,3.0000500,2,10,2,5,7,100,50,50.0,0.000\n");
}

// One faulty command line; the name becomes the suffix of the test name, so it must be unique and
// a valid identifier.
struct BadArgs {
    const char* name;
    std::vector<std::string> args;  // FILE is added first
    std::string message;            // empty: only a non-empty message is required
};

// Joins the file fixture with the parameter interface, so each case starts with its own valid
// event file and can fail through its arguments alone.
class LumetraErrors : public LumetraList, public testing::WithParamInterface<BadArgs> {};

// Standard output has to stay empty, so bad arguments must be refused before even the heading is
// printed.
TEST_P(LumetraErrors, FailWithOneMessage) {
    std::vector<std::string> args{"list", events};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const CliRun r = Lumetra(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_FALSE(r.err.empty());
    if (!GetParam().message.empty()) {
        EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    }
}

// Codes 1 and 256 stand for time and amplitude. NinthFrame repeats a frame that is valid on its
// own, so the number of frames is the one reason to fail. NotASetup leaves its message open and
// asks just for some text.
INSTANTIATE_TEST_SUITE_P(List, LumetraErrors, testing::Values(
    BadArgs{"BadParameter", {"--frame", "Tim:0:1,256:0:1"}, "Tim"},
    BadArgs{"ReversedRange", {"--frame", "1:5:1,256:0:1"}, "above maximum"},
    BadArgs{"BadChannels", {"--channels", "0-4", "--frame", "1:0:1,256:0:1"}, "outside 1..128"},
    BadArgs{"NinthFrame", {"--frame", "1:0:1,256:0:1", "--frame", "1:0:1,256:0:1", "--frame", "1:0:1,256:0:1",
                           "--frame", "1:0:1,256:0:1", "--frame", "1:0:1,256:0:1", "--frame", "1:0:1,256:0:1",
                           "--frame", "1:0:1,256:0:1", "--frame", "1:0:1,256:0:1", "--frame", "1:0:1,256:0:1"},
            "8 frames"},
    BadArgs{"NotASetup", {"--setup", "/nonexistent/setup.ini"}, ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(LumetraList, MissingFileFails) {
    const CliRun r = Lumetra({"list", dir.File("absent.dta")});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.err.empty());
}

// The hits at 2 s and 3 s each open an event; the one at 1 s then lies before the current first
// hit, which ends the scan. Without a frame this shows up while lines are being written, so output
// and error status occur together.
TEST_F(LumetraList, UnsortedFileInEventModeStopsWithItsMessage) {
    const std::string unsorted = dir.File("unsorted.dta");
    test::WriteFile(unsorted, test::DispFile({{2 * kSec, 1, 50}, {3 * kSec, 1, 50}, {kSec, 1, 50}}).v);
    // The listing keeps the lines before the error.
    const CliRun list = Lumetra({"list", unsorted, "--events"});
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(list.err, LangText("StrFileNoSorted") + "\n");
    EXPECT_NE(list.out.find("     1     2.0000000"), std::string::npos) << list.out;
    const CliRun csv = Lumetra({"list", unsorted, "--events", "--csv"});
    EXPECT_EQ(csv.status, 1);
    EXPECT_NE(csv.out.find(",Hit,3.0000000,"), std::string::npos) << csv.out;
    // A frame in event mode names the time.
    const CliRun framed = Lumetra({"list", unsorted, "--events", "--frame", "1:0:10,256:0:100"});
    EXPECT_EQ(framed.status, 1);
    EXPECT_EQ(framed.err, LangText("StrFileNoSortedAt") + "1.00" + LangText("StrFileNoSortedAtSec") + "\n");
}

TEST_F(LumetraList, SaveDeletesExactlyTheFramedHits) {
    const std::string out = dir.File("out.dta");
    const CliRun r = Lumetra({"save", events, out, "--delete", "Time:0:2,Amplitude:0:60", "--delete",
                           "Time:2.5:4,Amplitude:80:100"});
    ASSERT_EQ(r.status, 0) << r.err;
    LMDataSet back;
    LoadDataSet(back, out);
    std::vector<std::uint64_t> times;
    for (const auto& h : back.Records())
        if (h.IsHit()) times.push_back(h.time.Ticks());
    EXPECT_EQ(times, (std::vector<std::uint64_t>{kSec + Us(100), 3 * kSec + Us(50)}));
    // The setup messages are kept byte for byte.
    const auto src = test::ReadFile(events), dst = test::ReadFile(out);
    const auto header = test::DispHeader().size();
    // This must stop the test on a short file, because std::equal below reads as many bytes from
    // dst as the header has.
    ASSERT_GE(dst.size(), header);
    EXPECT_TRUE(std::equal(src.begin(), src.begin() + static_cast<long>(header), dst.begin()));
}

// With nothing to delete, the output equals the input byte for byte. The bad frame lacks its
// second axis and must be refused before the output file is created, so that no empty file is left
// behind.
TEST_F(LumetraList, SaveWithoutFramesCopiesAndBadFrameWritesNothing) {
    const std::string copy = dir.File("copy.dta");
    ASSERT_EQ(Lumetra({"save", events, copy}).status, 0);
    EXPECT_EQ(test::ReadFile(copy), test::ReadFile(events));

    const std::string none = dir.File("none.dta");
    const CliRun r = Lumetra({"save", events, none, "--delete", "1:0:1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(std::filesystem::exists(none));
}

}  // namespace
}  // namespace ae
