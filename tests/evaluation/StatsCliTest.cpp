// lumetra stats on a small DiSP file built byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumetraRun.h"
#include "TestBytes.h"

namespace ae {
namespace {

using test::Bytes;

// Runs the stats command on a generated data file and compares exit status, tables and error text
// with fixed expectations. DispFile turns a list of DispHit values into the bytes of a data file,
// and the fixture writes that file and a setup file afresh for each test. Run then starts the
// command and keeps the result in run, which the assertions read afterwards. A further Run
// replaces that result, so it has to be checked before the next one.
struct DispHit {
    std::uint64_t ticks;
    unsigned channel, rise, counts, energy;
    std::uint32_t duration;
    unsigned amplitude;
};

// Product definition, a hardware setup whose hit definition carries rise time, counts,
// energy, duration and amplitude (CHIDs 1, 3, 4, 5, 6), then the hits.
Bytes DispFile(const std::vector<DispHit>& hits) {
    Bytes b;
    const std::string product = "DiSP test";
    // The length field counts the bytes that follow it: two single bytes, a two-byte number and
    // the 9 characters of text, so 4 + 9 = 13 here.
    b.le16(static_cast<unsigned>(4 + product.size())).u8(41).u8(0).le16(1).text(product);
    Bytes def;
    def.u8(5).u8(5).u8(1).u8(3).u8(4).u8(5).u8(6).u8(0);
    b.le16(4 + 2 + static_cast<unsigned>(def.size())).u8(42).u8(0).le16(1).le16(static_cast<unsigned>(def.size())).append(def);
    // The fields have to follow the CHID order in def. The length 19 must change with any field: 1
    // byte of id, 6 of time, 1 of channel, 3 x 2 for rise, counts and energy, 4 of duration and 1
    // of amplitude.
    for (const DispHit& h : hits)
        b.le16(19).u8(1).aeTime(h.ticks).u8(h.channel).le16(h.rise).le16(h.counts).le16(h.energy)
            .le32(h.duration).u8(h.amplitude);
    return b;
}

const std::vector<DispHit> kHits = {
    {4'000'000, 1, 10, 20, 30, 400, 70},
    {4'004'000, 2, 5, 8, 4, 100, 55},   // 1 ms later: a second hit
    {8'000'000, 2, 20, 40, 12, 0, 52},  // duration 0
    {12'000'000, 1, 0, 8, 0, 50, 45},   // below the evaluation threshold
};

class StatsCommand : public testing::Test {
protected:
    void SetUp() override {
        test::WriteFile(data, DispFile(kHits).v);
        const std::string ini = "[VLTWIN]\nVltWin=1\n[Holds]\n0=Hold A|12.5|0|10|0.5|\n";
        test::WriteFile(setup, std::vector<std::uint8_t>(ini.begin(), ini.end()));
    }
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "stats");
        run = test::Lumetra(args);
        return run.status;
    }
    // dir has to stay ahead of data and setup, because their initialisers call it and members are
    // initialised in declaration order.
    test::TempDir dir;
    std::string data = dir.File("hits.dta");
    std::string setup = dir.File("setup.ini");
    test::CliRun run;
};

TEST_F(StatsCommand, AllTablesInPageOrder) {
    ASSERT_EQ(Run({data, "--frame", "Time:0:10,Amplitude:0:255", "--frame", "Time:1.5:10,Amplitude:50:255",
                   "--channels", "1-2", "--setup", setup, "--table", "all"}),
              0)
        << run.err;
    // Set 2 keeps only channel 2's hit at 2 s, as channel 1's hits are too early (1 s) or too weak
    // (45). Zeros are left out of Min and Max but still count in Average: durations 100 and 0 give
    // 100 / 2 = 50.0. Frequency is counts x 1000 / duration, so 20 over 400 gives 50, and 40 with
    // duration 0 gives 40000.
    EXPECT_EQ(run.out, R"(# Amplitude Distr.
Chan	Total	>50	>55	>60	>65	>70	>80	>90
Set 1
1	2	1	1	1	1	-	-	-
2	2	2	-	-	-	-	-	-
Set 2
1	-	-	-	-	-	-	-	-
2	1	1	-	-	-	-	-	-
# Statistic Distr.
Chan	Min	Max	Total	Average
Set 1
Amplitude
1	45	70	115	57.5
2	52	55	107	53.5
Energy
1	30	30	30	15.0
2	4	12	16	8.0
Counts
1	8	20	28	14.0
2	8	40	48	24.0
Duration
1	50	400	450	225.0
2	100	100	100	50.0
RiseTime
1	10	10	10	5.0
2	5	20	25	12.5
Frequency
1	50	160	210	105.0
2	80	40000	40080	20040.0
Set 2
Amplitude
1	-	-	-	-
2	52	52	52	52.0
Energy
1	-	-	-	-
2	12	12	12	12.0
Counts
1	-	-	-	-
2	40	40	40	40.0
Duration
1	-	-	-	-
2	-	-	-	0.0
RiseTime
1	-	-	-	-
2	20	20	20	20.0
Frequency
1	-	-	-	-
2	40000	40000	40000	40000.0
# Local/Dynamic
Chan	Events	1stHitTm	MaxW	AveW	MaxW/V	MaxW/VTm	AveW/V	Cls
Set 1
1	2	1.0	0.4	0.2	0.0	3.0	0.0	1
2	2	1.0	5.0	2.5	0.3	2.0	0.2	1
Set 2
1	-	-	-	-	-	-	-	-
2	1	2.0	0.0	0.0	0.0	0.0	0.0	1
U/C - Under construction
# Pressure holds
Chan	12.50
Set 1
1	1
2	2
Set 2
1	-
2	1
U/C - Under construction
# MONPAC+
Chan	Events	A>65	TotDur	CorrDur	Sev.	Hist.	HistTm	ZIP
Set 1
1	1	1	400	U/C	N/A	N/A	N/A	N/A
2	2	-	100	U/C	N/A	N/A	N/A	N/A
Set 2
1	-	-	-	U/C	-	-	-	-
2	1	-	-	U/C	N/A	N/A	N/A	N/A
N/A - < 10 events, Intensity analysis non applicable
Mnr - Minor activity
U/C - Under construction
)");
}

TEST_F(StatsCommand, EventViewTakesFirstHitsOnly) {
    ASSERT_EQ(Run({data, "--frame", "Time:0:10,Amplitude:0:255", "--channels", "2", "--events", "--table", "amp"}), 0)
        << run.err;
    // Channel 2's hit of 55 comes 1 ms after channel 1's and is a second hit, so only the one of
    // 52 counts: one above 50, none above 55. A single table has no title line.
    EXPECT_EQ(run.out, "Chan\tTotal\t>50\t>55\t>60\t>65\t>70\t>80\t>90\nSet 1\n2\t1\t1\t-\t-\t-\t-\t-\t-\n");
}

struct ErrorCase {
    const char* name;
    std::vector<std::string> args;  // after FILE
    const char* message;
};

TEST_F(StatsCommand, ErrorsAreOneMessage) {
    auto hits = kHits;
    hits.push_back({2'000'000, 1, 1, 1, 1, 1, 60});  // 0.5 s, after 3 s
    const std::string unsorted = dir.File("unsorted.dta");
    test::WriteFile(unsorted, DispFile(hits).v);
    const std::string foreign = dir.File("foreign.ini");
    test::WriteFile(foreign, {'[', 'X', ']', '\n'});

    // Each args list begins with the data file, since Run adds only the word stats. The message is
    // searched for anywhere in the error output, for example 0.50 for the hit at 2'000'000 ticks.
    const std::vector<ErrorCase> cases = {
        {"unsorted", {unsorted, "--frame", "Time:0:10,Amplitude:0:255", "--events"}, "0.50"},
        {"frame", {data, "--frame", "Time:5:1,Amplitude:0:255"}, "Time:5:1"},
        {"setup", {data, "--frame", "Time:0:10,Amplitude:0:255", "--setup", foreign}, ""},
        {"missing", {dir.File("none.dta"), "--frame", "Time:0:10,Amplitude:0:255"}, ""},
        {"no frame", {data}, "--frame"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.args), 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(run.err.empty());
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace ae
