// The synthetic test-data generator: every file is walked byte by byte here, independently of
// the generator's writers and of the reader classes, then read once with the real readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#ifdef __unix__
#include <sys/resource.h>
#endif

#include "TestBytes.h"
#include "datafiles/LMDataSet.h"
#include "datafiles/Synth.h"

namespace ae {
namespace {

using test::MemFile;
using test::ReadFile;
using test::TempDir;
using Buf = std::vector<std::uint8_t>;

// Assembles four bytes in little-endian order whatever the host's byte order. Each byte is widened
// before its shift, so a top byte of 0x80 or more can't overflow a signed int. There is no bounds
// check here, so the caller must make sure that at + 3 lies inside the buffer.
std::uint32_t U32(const Buf& b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}
unsigned U16(const Buf& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
// Joins the low 32 bits with the 16 bits that follow them. The upper part is widened to 64 bits
// first, since shifting a 32-bit value by 32 is undefined. The DiSP and Spartan walks divide the
// result by 4e6 to get seconds, so one tick is a quarter of a microsecond.
std::uint64_t Time48(const Buf& b, std::size_t at) {
    return U32(b, at) | std::uint64_t{U16(b, at + 4)} << 32;
}

// ---- the format tests of file detection, written out again on raw bytes --------------------

bool TextRun(const Buf& b, std::size_t at, long n) {
    for (long i = 0; i < n; ++i) {
        const std::uint8_t c = b.at(at + static_cast<std::size_t>(i));
        const bool ok = (c >= 32 && c < 127) || (c >= 9 && c <= 13) || (c == 0 && i > 0);
        if (!ok) return false;
    }
    return true;
}
// The size test comes first because the reads that follow are unchecked: 3848 is the end of the
// four-byte word at 3844. The PCI test below has the same shape with its second word at 3960, so
// the two are told apart by that word and its place.
bool LooksAlineIsa(const Buf& b) { return b.size() >= 3848 && U32(b, 12) == 0xAA01 && U32(b, 3844) == 0x1313CFCF; }
bool LooksAlinePci(const Buf& b) { return b.size() >= 3964 && U32(b, 12) == 0xAA01 && U32(b, 3960) == 0x1515CFCF; }
// A header that is text through all 512 bytes is refused, so a plain text file can't pass. Byte 46
// is a length n from 1 to 40, and n - 2 bytes from 47 on must be text. With n of 1 or 2 that run
// is empty and passes; with 40 it ends at byte 84.
bool LooksSpartan(const Buf& b) {
    if (b.size() < 512 || TextRun(b, 0, 512)) return false;
    const unsigned n = b[46];
    return TextRun(b, 20, 17) && TextRun(b, 40, 6) && n >= 1 && n <= 40 && TextRun(b, 47, static_cast<long>(n) - 2);
}
// The length l does not count its own two bytes, hence the 2 + l needed for a whole first record.
// With l = 20 the record fills bytes 2 to 21 and the text check covers bytes 6 to 19. With l from
// 4 to 6 there is no text to check.
bool LooksDisp(const Buf& b) {
    if (b.size() < 6) return false;
    const unsigned l = U16(b, 0);
    return l >= 4 && l <= 49999 && U16(b, 2) == 41 && b.size() >= 2 + l && TextRun(b, 6, static_cast<long>(l) - 6);
}
// Index of the first passing test in detection order, or -1.
int FirstPassingTest(const Buf& b) {
    const bool pass[] = {LooksAlineIsa(b), LooksAlinePci(b), LooksSpartan(b), LooksDisp(b)};
    for (int i = 0; i < 4; ++i) {
        if (pass[i]) return i;
    }
    return -1;
}

// ---- walks over the records ----------------------------------------------------------------

struct Walk {
    long records = 0, hits = 0, parametrics = 0, timeMarks = 0, comments = 0;
    double lastTime = 0;       // seconds, records that count for the time range
    bool ordered = true;       // times non-decreasing in file order
    bool wellFormed = true;    // every record whole, nothing after the end record
    std::set<std::string> seen;  // record forms met
    std::set<int> channels;
    int minAmp = 255, maxAmp = 0;
    std::vector<double> pressure;  // parametric readings in file order

    // Compares with the time just before, not with the maximum, so one step back clears ordered
    // for good even if later times rise again. Equal times are allowed. Since previous_ starts at
    // 0, a negative first time also counts as out of order.
    void Time(double t, bool countsForRange) {
        if (t < previous_) ordered = false;
        previous_ = t;
        if (countsForRange) lastTime = std::max(lastTime, t);
    }
    void Amp(int a) { minAmp = std::min(minAmp, a), maxAmp = std::max(maxAmp, a); }

private:
    double previous_ = 0;
};

// Follows the chain of length-prefixed records: two bytes of length l, then l bytes that start
// with the record id. State carries over from one record to the next, because a hit can be checked
// only against the latest definition and a pause lasts until a resume.
Walk WalkDisp(const Buf& b) {
    Walk w;
    std::size_t hitLength = 0;  // L of a hit under the current definition; 0 before one
    bool withParametric = false;
    bool ended = false, paused = false;
    std::size_t p = 0;
    while (p + 2 <= b.size()) {
        const std::size_t l = U16(b, p);
        const std::size_t id = p + 2;
        // Checked before the body is decoded. A zero length has no id byte, a length past the end
        // means a cut record, and a record after the end record is not allowed. The comma
        // expression clears the flag and then returns the walk as it stands.
        if (ended || l == 0 || id + l > b.size()) return w.wellFormed = false, w;
        ++w.records;
        const double t = static_cast<double>(Time48(b, id + 1)) / 4e6;
        // Nothing is recorded while the test is paused.
        if (paused && (b[id] == 1 || b[id] == 2 || b[id] == 211)) w.wellFormed = false;
        switch (b[id]) {
        case 1:
            ++w.hits;
            // A hit's length is fixed by the definition in force. Before the first definition
            // hitLength is 0, which no record can match, so a hit that comes too early fails here
            // too.
            if (l != hitLength) w.wellFormed = false;
            w.Time(t, true);
            w.channels.insert(b[id + 7]);
            w.Amp(b[id + 20]);
            if (withParametric) w.pressure.push_back(U16(b, id + 24) / 1000.0);
            break;
        case 2:
        case 3:
            ++w.parametrics;
            w.seen.insert(b[id] == 2 ? "time-driven parametric" : "demand parametric");
            // Parametric records must keep the time order but don't extend lastTime; the false
            // argument does that. Hits, resume, stop and pause pass true.
            w.Time(t, false);
            w.pressure.push_back(U16(b, id + 8) / 1000.0);
            break;
        case 7: ++w.comments; break;
        case 211:
            // Seven bytes are the id and the six-byte time with nothing after them, and that form
            // alone counts as a time mark. A longer record with this id still takes part in the
            // order check.
            if (l == 7) ++w.timeMarks, w.seen.insert("time mark");
            w.Time(t, false);
            break;
        case 128: w.seen.insert("resume"), w.Time(t, true), paused = false; break;
        case 129: w.seen.insert("stop"), w.Time(t, true); break;
        case 130: w.seen.insert("pause"), w.Time(t, true), paused = true; break;
        case 15: ended = true, w.seen.insert("abort"); break;
        case 42:
            // Steps through the nested records, which start at offset 4 of the body, each with its
            // own two-byte size. A nested size of 10 at c = 4 puts the next one at c = 16. As the
            // two size bytes are always added, even a zero size moves the loop on.
            for (std::size_t c = 4; c < l;) {
                const std::size_t s = U16(b, id + c);
                const std::size_t e = id + c + 2;
                if (b[e] == 5) {
                    static const std::map<unsigned, std::size_t> kWidth = {
                        {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 4}, {6, 1}, {8, 1}, {10, 1}};
                    const unsigned n = b[e + 1];
                    // Works out the hit length this definition implies: id, six time bytes and
                    // channel make 8, then each listed characteristic adds its width. Codes 1 and
                    // 6 add 2 + 1, giving 11, and a parametric makes it 14. An unlisted code makes
                    // kWidth.at throw, which fails the test rather than guessing a width.
                    hitLength = 1 + 6 + 1;
                    for (unsigned k = 0; k < n; ++k) hitLength += kWidth.at(b[e + 2 + k]);
                    withParametric = b[e + 2 + n] != 0;
                    if (withParametric) hitLength += 3;
                    w.seen.insert(withParametric ? "definition with parametric" : "definition without parametric");
                }
                c += 2 + s;
            }
            break;
        default: break;
        }
        p = id + l;
    }
    // Leftover bytes too few for a length field end the loop without an error, so p must land
    // exactly on the end of the buffer. The end record must also have been met.
    if (p != b.size() || !ended) w.wellFormed = false;
    return w;
}

// Records have a fixed size of 32 bytes after a 512-byte header. A record with code 0 closes the
// file: it counts in records but not in coded, which is the figure the header is checked against
// at the end.
Walk WalkSpartan(const Buf& b) {
    Walk w;
    long coded = 0;
    std::size_t p = 512;
    for (; p + 32 <= b.size(); p += 32) {
        ++w.records;
        const unsigned code = b[p];
        if (code == 0) {
            // The break skips the loop's own increment, so the end record is stepped over by hand.
            // Without this, the check of p against the file size would fail on a good file.
            p += 32;
            break;
        }
        ++coded;
        const double t = static_cast<double>(Time48(b, p + 1)) / 4e6;
        // Comment records take no part in the time checks. All other codes count both for the
        // order and for the last time.
        if (code != 7) w.Time(t, true);
        switch (code) {
        case 1:
            ++w.hits;
            w.channels.insert(b[p + 7]);
            w.Amp(b[p + 24]);
            // Hits carry a running number that starts at 1. The counter was raised just above, so
            // it already holds the number expected here, and a skipped or repeated number is
            // caught.
            if (U32(b, p + 8) != static_cast<std::uint32_t>(w.hits)) w.wellFormed = false;
            break;
        case 2:
        case 3:
            ++w.parametrics;
            // The raw reading is offset by 2000 with 200 steps to the unit: 3600 gives (3600 -
            // 2000) / 200 = 8.0. One raw step is therefore 0.005.
            w.pressure.push_back((U16(b, p + 27) - 2000.0) / 200.0);
            break;
        case 7:
            ++w.comments;
            if (b[p + 31] != 0) w.wellFormed = false;  // NUL-terminated
            break;
        case 16: w.seen.insert("alarm"); break;
        case 128: w.seen.insert("resume"); break;
        case 129: w.seen.insert("stop"); break;
        case 130: w.seen.insert("pause"); break;
        default: w.wellFormed = false; break;
        }
    }
    if (p != b.size()) w.wellFormed = false;
    // The header describes what follows it.
    if (U32(b, 0) != static_cast<std::uint32_t>(coded) || U32(b, 16) != static_cast<std::uint32_t>(coded) ||
        U32(b, 8) != 1 || std::abs(U32(b, 12) - w.lastTime * 4e6 / 65536) >= 1.0) {
        // The header's time at offset 12 is in units of 65536 ticks, about 16.4 ms, and may be off
        // by less than one unit. A last time of 10 s is 40,000,000 ticks or 610.35 units, so both
        // 610 and 611 are accepted.
        w.wellFormed = false;
    }
    return w;
}

// Finds the records by way of the block table: 12-byte entries from 4064 on, each with a type, an
// offset and a size. The offsets count from the end of the table, and the records begin after the
// config bytes that follow it.
Walk WalkAlinePci(const Buf& b, int channels) {
    Walk w;
    const std::uint32_t blocks = U32(b, 3960 + 96), config = U32(b, 3960 + 100);
    const std::size_t data = 4064 + 12 * std::size_t{blocks};
    for (std::uint32_t i = 0; i < blocks; ++i) {
        const std::size_t e = 4064 + 12 * i;
        if (U32(b, e) != 1) continue;
        // A type 1 block holds one 1168-byte entry per channel, so its size gives the channel
        // count. An entry counts as calibrated if it has its own index, a positive step and a
        // nonzero word at 360; one such entry is enough to record the form.
        const std::uint32_t n = U32(b, e + 8) / 1168;
        if (n != static_cast<std::uint32_t>(channels)) w.wellFormed = false;
        for (std::uint32_t c = 0; c < n; ++c) {
            const std::size_t r = data + U32(b, e + 4) + 1168 * c;
            float step;
            // Copied instead of read through a cast pointer, because the offset need not be
            // aligned for a float.
            std::memcpy(&step, &b[r + 96], 4);
            if (U32(b, r) == c && step > 0 && U16(b, r + 360) > 0) w.seen.insert("calibrated channels");
        }
    }
    // Held in 64 bits so that the subtraction below can't overflow. Times are whole seconds less
    // this start, plus microseconds: a start of 1000 with a record at 1002 s and 500,000 µs gives
    // 2.5 s.
    const std::int64_t start = static_cast<std::int32_t>(U32(b, 1896));
    std::size_t p = data + config;
    while (p + 4 <= b.size()) {
        const unsigned type = U16(b, p), l = U16(b, p + 2);
        // The length here covers the body alone, without the four bytes of type and length. The
        // bounds check must come before any field of the body is read.
        if (l > 104 || p + 4 + l > b.size()) return w.wellFormed = false, w;
        ++w.records;
        const std::size_t d = p + 4;
        if (type != 7) w.Time(static_cast<double>(static_cast<std::int32_t>(U32(b, d)) - start) + U32(b, d + 4) / 1e6, true);
        switch (type) {
        case 5: {
            ++w.hits;
            // One word carries several things: bits 10 to 12 select the scaling form, where 2
            // means scaled times, and any of the low seven bits marks values that needed more than
            // 16 bits. A word of 0x0801 would record both forms.
            const unsigned x = U16(b, d + 14);
            if (x == 0) w.wellFormed = false;  // new-form hits carry an extension word
            if ((x >> 10 & 7) == 2) w.seen.insert("scaled times");
            if (x & 0x7F) w.seen.insert("bits above 16");
            // Channels are stored from 0 and collected from 1, so that the tests can use the same
            // range for each format.
            w.channels.insert(static_cast<int>(U16(b, d + 8)) + 1);
            break;
        }
        case 3: ++w.parametrics, w.pressure.push_back(U16(b, d + 10) / 1000.0); break;
        case 6: ++w.timeMarks; break;
        case 7: ++w.comments; break;
        case 1: w.seen.insert("system message"); break;
        default: w.wellFormed = false; break;
        }
        p = d + l;
    }
    // The header keeps its own record count at 3916, which must agree with the number of records
    // walked.
    if (p != b.size() || U32(b, 3916) != static_cast<std::uint32_t>(w.records)) w.wellFormed = false;
    return w;
}

// These records have no length field, so the walk depends on the type to find the next one. A
// wrong size for one type would make each later record be read from the wrong place.
Walk WalkAlineIsa(const Buf& b, int channels) {
    Walk w;
    const std::uint32_t blocks = U32(b, 3940), config = U32(b, 3944);
    const std::int64_t start = static_cast<std::int32_t>(U32(b, 1896));
    int setups = 0;
    std::size_t p = 3948 + 12 * std::size_t{blocks} + config;
    while (p + 12 <= b.size()) {
        const std::uint32_t type = U32(b, p);
        // Twelve bytes of type, seconds and microseconds, then a body sized by type: a type 0 hit
        // takes 44 bytes, a type 4 hit 48 and a parametric 28. Types 2 and 5 have a size here but
        // still end in the last branch below, which fails the walk.
        const std::size_t size = 12 + (type == 0 || type == 2 ? 32 : type == 4 || type == 5 ? 36 : 16);
        if (p + size > b.size()) return w.wellFormed = false, w;
        ++w.records;
        w.Time(static_cast<double>(static_cast<std::int32_t>(U32(b, p + 4)) - start) + U32(b, p + 8) / 1e6, true);
        if (type == 0 || type == 4) {
            ++w.hits;
            w.seen.insert(type == 0 ? "hit type 0" : "hit type 4");
            w.channels.insert(b[p + 12] + 1);
        } else if (type == 3) {
            ++w.parametrics;
            w.pressure.push_back(U16(b, p + 12) / 1000.0);
        } else if (type == 1 && U32(b, p + 12) == 2) {
            ++setups;
            if (w.hits > 0) w.wellFormed = false;  // calibration comes before the hits
        } else {
            w.wellFormed = false;
        }
        p += size;
    }
    // The setup records are counted against the channel count, so a channel left without its
    // calibration is noticed.
    if (p != b.size() || setups != channels) w.wellFormed = false;
    return w;
}

// ---- cases ---------------------------------------------------------------------------------

struct FormatCase {
    SynthFormat format;
    int detectionIndex;         // position of its test in the detection order
    std::int32_t dataType;
    std::set<std::string> forms;  // record forms a test of a few thousand hits must hold
};

// The strings in forms are matched literally against those the walks insert into seen, so a change
// of wording must be made in both places. Having "time mark" in the list also decides whether a
// test file must contain at least one.
const FormatCase kFormats[] = {
    {SynthFormat::kDisp, 3, kDataDisp,
     {"definition without parametric", "definition with parametric", "time mark", "time-driven parametric",
      "demand parametric", "pause", "resume", "stop", "abort"}},
    {SynthFormat::kSpartan, 2, kDataSpartan3000, {"alarm", "pause", "resume", "stop"}},
    {SynthFormat::kAlinePci, 1, kDataAlinePci, {"calibrated channels", "scaled times", "bits above 16", "system message"}},
    {SynthFormat::kAlineIsa, 0, kDataAlineIsa, {"hit type 0", "hit type 4"}},
};

// Test names in gtest may hold only letters, digits and underscores, so a dash in the format name
// has to go.
std::string Name(SynthFormat f) {
    std::string s = SynthFormatName(f);
    for (char& c : s) c = c == '-' ? '_' : c;
    return s;
}
// Found by gtest through argument-dependent lookup, so it must stay in the namespace of
// FormatCase. Without it a failing case is printed as raw bytes.
void PrintTo(const FormatCase& fc, std::ostream* os) { *os << SynthFormatName(fc.format); }

Walk WalkFile(SynthFormat f, const Buf& b, int channels) {
    switch (f) {
    case SynthFormat::kDisp: return WalkDisp(b);
    case SynthFormat::kSpartan: return WalkSpartan(b);
    case SynthFormat::kAlinePci: return WalkAlinePci(b, channels);
    case SynthFormat::kAlineIsa: return WalkAlineIsa(b, channels);
    }
    return {};
}

struct Made {
    SynthSummary summary;
    Buf bytes;
    std::string path;
};
// Reads the file back from disk, so the tests see what was really written. The path is valid only
// while the caller's TempDir exists, and a second call with the same name writes over the first
// file.
Made Make(const TempDir& dir, SynthFormat f, std::int64_t hits, int channels, std::uint64_t seed,
          const std::string& name = "synth.dat") {
    SynthOptions o;
    o.format = f;
    o.hits = hits;
    o.channels = channels;
    o.seed = seed;
    Made m;
    m.path = dir.File(name);
    m.summary = WriteSynthFile(o, m.path);
    m.bytes = ReadFile(m.path);
    return m;
}

// ---- every format, several sizes ----------------------------------------------------------

struct Size {
    std::int64_t hits;
    int channels;
};
void PrintTo(const Size& s, std::ostream* os) { *os << s.hits << " hits, " << s.channels << " channels"; }
class SynthFiles : public testing::TestWithParam<std::tuple<FormatCase, Size>> {};

// Sets three views of one file against each other: the raw-byte tests, the real detector and the
// generator's summary. The limit on records other than hits is generous but finite: 3000 hits on 8
// channels allow fewer than 200 + 600 + 16 = 816.
TEST_P(SynthFiles, PassOwnFormatTestOnlyAndWalkAsSummarised) {
    const auto& [fc, size] = GetParam();
    TempDir dir;
    const Made m = Make(dir, fc.format, size.hits, size.channels, 3);

    EXPECT_EQ(FirstPassingTest(m.bytes), fc.detectionIndex);
    MemFile mem(m.bytes);
    EXPECT_EQ(DetectDataType(mem.get()), std::optional<std::int32_t>(fc.dataType));

    const Walk w = WalkFile(fc.format, m.bytes, size.channels);
    EXPECT_TRUE(w.wellFormed);
    EXPECT_TRUE(w.ordered);
    EXPECT_EQ(w.hits, size.hits);
    EXPECT_EQ(w.records, m.summary.records);
    EXPECT_EQ(w.hits, m.summary.hits);
    EXPECT_EQ(w.parametrics, m.summary.parametrics);
    EXPECT_EQ(w.timeMarks, m.summary.timeMarks);
    EXPECT_EQ(w.comments, m.summary.comments);
    EXPECT_NEAR(w.lastTime, m.summary.lastTime, 1e-6);
    // With no hits the set of channels is empty, and dereferencing begin or rbegin would be
    // undefined.
    if (size.hits > 0) {
        EXPECT_GE(*w.channels.begin(), 1);
        EXPECT_LE(*w.channels.rbegin(), size.channels);
    }
    // Smaller files need not hold each record form or use each channel, so these checks apply from
    // 2000 hits up.
    if (size.hits >= 2000) {
        for (const std::string& form : fc.forms) EXPECT_TRUE(w.seen.count(form)) << form;
        EXPECT_EQ(static_cast<int>(w.channels.size()), size.channels);
        EXPECT_GT(w.parametrics, 0);
    }
    // The operator's time marks: a few a test (holds, pause, resume), however long it runs.
    const bool marks = fc.forms.count("time mark") > 0;
    if (marks) {
        EXPECT_GE(w.timeMarks, 1);
    }
    EXPECT_LE(w.timeMarks, 8);
    // Other records come in proportion to the hits.
    EXPECT_LT(m.summary.records - m.summary.hits, 200 + size.hits / 5 + 2 * size.channels);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_P(SynthFiles, RealReaderCountsWhatWasWritten) {
    const auto& [fc, size] = GetParam();
    TempDir dir;
    const Made m = Make(dir, fc.format, size.hits, size.channels, 4);
    LMDataSet ds;
    LoadDataSet(ds, m.path);
    EXPECT_EQ(ds.dataType, fc.dataType);
    EXPECT_EQ(ds.hitCount, static_cast<std::uint32_t>(size.hits));
    EXPECT_EQ(ds.RecordCount(), static_cast<std::uint32_t>(m.summary.records));
    EXPECT_EQ(ds.timeMarkCount, static_cast<std::uint32_t>(m.summary.timeMarks));
    EXPECT_NEAR(ds.maxTime, m.summary.lastTime, 1e-5);
    // ASSERT is used inside the loop so that the first bad hit ends the test; EXPECT could print
    // thousands of failures.
    for (const LMShortHit& r : ds.Records()) {
        if (!r.IsHit()) continue;
        ASSERT_GE(r.amplitude, 40);
        ASSERT_LE(r.amplitude, 100);
        ASSERT_GE(r.channel, 1);
        ASSERT_LE(r.channel, size.channels);
    }
}

// The sizes cover an empty test, a single hit on one channel, and two files above the 2000-hit
// threshold. The last one uses 32 channels, the most that A-Line ISA accepts, as the isa_channels
// error case shows.
INSTANTIATE_TEST_SUITE_P(
    Formats, SynthFiles,
    testing::Combine(testing::ValuesIn(kFormats),
                     testing::Values(Size{0, 8}, Size{1, 1}, Size{3000, 8}, Size{2500, 32})),
    [](const auto& p) {
        return Name(std::get<0>(p.param).format) + "_" + std::to_string(std::get<1>(p.param).hits) +
               "_hits_" + std::to_string(std::get<1>(p.param).channels) + "_channels";
    });

// ---- determinism ---------------------------------------------------------------------------

class SynthSeeds : public testing::TestWithParam<FormatCase> {};

TEST_P(SynthSeeds, SameArgumentsGiveSameBytesOtherSeedOther) {
    TempDir dir;
    const SynthFormat f = GetParam().format;
    // The two files with the same seed have different names, so equal bytes also show that the
    // name doesn't get into the content.
    const Made a = Make(dir, f, 1500, 6, 42, "a");
    const Made b = Make(dir, f, 1500, 6, 42, "b");
    const Made c = Make(dir, f, 1500, 6, 43, "c");
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_NE(a.bytes, c.bytes);
    // Writing over an existing file replaces it whole.
    const Made again = Make(dir, f, 10, 6, 42, "a");
    EXPECT_LT(again.bytes.size(), a.bytes.size());
    EXPECT_EQ(WalkFile(f, again.bytes, 6).hits, 10);
}

INSTANTIATE_TEST_SUITE_P(Formats, SynthSeeds, testing::ValuesIn(kFormats),
                         [](const auto& p) { return Name(p.param.format); });

// ---- the test itself: bursts and pressure --------------------------------------------------

std::vector<LMShortHit> Hits(const std::string& path) {
    LMDataSet ds;
    LoadDataSet(ds, path);
    std::vector<LMShortHit> hits;
    for (const LMShortHit& r : ds.Records()) {
        if (r.IsHit()) hits.push_back(r);
    }
    return hits;
}

// The same seed gives the same bursts in every format, so readers that convert raw values
// (A-Line amplitudes, scaled times) must give back the values of the DiSP file.
TEST(SynthScenario, SameBurstsInEveryFormat) {
    TempDir dir;
    const auto disp = Hits(Make(dir, SynthFormat::kDisp, 2000, 8, 9, "d").path);
    ASSERT_EQ(disp.size(), 2000u);
    for (SynthFormat f : {SynthFormat::kSpartan, SynthFormat::kAlinePci, SynthFormat::kAlineIsa}) {
        SCOPED_TRACE(SynthFormatName(f));
        const auto other = Hits(Make(dir, f, 2000, 8, 9, Name(f)).path);
        ASSERT_EQ(other.size(), disp.size());
        for (std::size_t i = 0; i < disp.size(); ++i) {
            const LMShortHit& a = disp[i];
            const LMShortHit& b = other[i];
            // DiSP times are in quarter microseconds while the A-Line records hold whole ones, so
            // the same hit may differ by up to 1 µs. The margin above that absorbs rounding.
            ASSERT_NEAR(static_cast<double>(a.time.Seconds()), static_cast<double>(b.time.Seconds()), 1.1e-6) << i;
            ASSERT_EQ(a.channel, b.channel) << i;
            ASSERT_EQ(a.amplitude, b.amplitude) << i;
            ASSERT_EQ(a.riseTime, b.riseTime) << i;
            ASSERT_EQ(a.counts, b.counts) << i;
            ASSERT_EQ(a.duration, b.duration) << i;
            if (f != SynthFormat::kAlinePci) {
                ASSERT_EQ(a.energy, b.energy) << i;  // A-Line PCI keeps energy in dB
            }
        }
    }
}

TEST(SynthScenario, BurstsLookLikeAcousticEmission) {
    TempDir dir;
    const auto hits = Hits(Make(dir, SynthFormat::kDisp, 5000, 8, 1).path);
    // Event scan with the default windows: 5 ms propagation, 20 ms lockout.
    std::uint64_t first = 0;
    int firstHits = 0, secondHits = 0, lockedOut = 0;
    for (const LMShortHit& h : hits) {
        const std::uint64_t t = h.time.Ticks();
        // Both windows are measured from the first hit of the event and are not extended by later
        // ones. With a first hit at tick 100,000, one at 115,000 is a second hit, one at 150,000
        // is locked out and one at 181,000 starts a new event. The unsigned difference relies on
        // hits being in time order.
        if (t - first <= 20'000) {
            ++secondHits;
        } else if (t - first <= 80'000) {
            ++lockedOut;
        } else {
            first = t, ++firstHits;
        }
    }
    EXPECT_GT(secondHits, firstHits / 2);
    EXPECT_GT(lockedOut, firstHits / 50);
    EXPECT_GT(firstHits, 1000);

    // Amplitudes fall off as a power law; louder hits last longer and carry more energy.
    std::vector<double> lowDur, highDur, lowEnergy, highEnergy;
    for (const LMShortHit& h : hits) {
        ASSERT_GT(h.countsToPeak, 0);
        ASSERT_LE(h.countsToPeak, h.counts);
        ASSERT_LE(h.riseTime, h.duration);
        // Hits from 50 to 69 dB are left out, so that the quiet and loud groups stand well apart
        // when their medians are compared.
        if (h.amplitude < 50) lowDur.push_back(h.duration), lowEnergy.push_back(h.energy);
        if (h.amplitude >= 70) highDur.push_back(h.duration), highEnergy.push_back(h.energy);
    }
    // Takes its argument by value because nth_element reorders it. For an even count it gives the
    // upper of the two middle values. An empty vector would be indexed out of range, hence the
    // ASSERT before the calls.
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    ASSERT_FALSE(highDur.empty());
    EXPECT_GT(lowDur.size(), 5 * highDur.size());
    EXPECT_GT(median(highDur), 5 * median(lowDur));
    EXPECT_GT(median(highEnergy), 20 * median(lowEnergy));
}

TEST(SynthScenario, PressureRisesInStepsWithHolds) {
    TempDir dir;
    const Made m = Make(dir, SynthFormat::kSpartan, 4000, 8, 2);
    const Walk w = WalkSpartan(m.bytes);
    ASSERT_GT(w.pressure.size(), 100u);
    int flat = 0, rising = 0;
    for (std::size_t i = 1; i < w.pressure.size(); ++i) {
        // A change below 0.02, small falls included, counts as a hold and the rest as a rise. That
        // is about four raw steps of 0.005. Both kinds must make up more than a quarter of the
        // readings.
        const double d = w.pressure[i] - w.pressure[i - 1];
        ASSERT_GT(d, -0.05) << i;  // never falls beyond the reading noise
        (d < 0.02 ? flat : rising) += 1;
    }
    EXPECT_LT(w.pressure.front(), 0.1);
    EXPECT_NEAR(w.pressure.back(), 8.0, 0.1);
    EXPECT_GT(flat, static_cast<int>(w.pressure.size()) / 4);
    EXPECT_GT(rising, static_cast<int>(w.pressure.size()) / 4);
}

// ---- Spartan 3000 date text ----------------------------------------------------------------

// Detection reads the date-text length byte as part of the text, so only a length that is
// itself a text byte (9 to 13) lets the header pass.
class SpartanDateLength : public testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(SpartanDateLength, DetectionAcceptsOnlyTextLengths) {
    TempDir dir;
    Made m = Make(dir, SynthFormat::kSpartan, 50, 4, 1);
    const int written = m.bytes[20];
    EXPECT_GE(written, 9);
    EXPECT_LE(written, 13);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(&m.bytes[21])), static_cast<std::size_t>(written));
    const auto& [length, passes] = GetParam();
    // Changes the length byte in memory only and leaves the date text as it was, so the outcome
    // depends on this byte alone. The cases take both ends of the accepted range, 9 and 13, and
    // their neighbours 8 and 14.
    m.bytes[20] = static_cast<std::uint8_t>(length);
    MemFile mem(m.bytes);
    EXPECT_EQ(DetectDataType(mem.get()) == std::optional<std::int32_t>(kDataSpartan3000), passes);
}

INSTANTIATE_TEST_SUITE_P(Lengths, SpartanDateLength,
                         testing::Values(std::tuple{8, false}, std::tuple{9, true}, std::tuple{13, true},
                                         std::tuple{14, false}, std::tuple{17, false}),
    test::NamedBy([](const std::tuple<int, bool>& c) { return "length " + std::to_string(std::get<0>(c)); }));

// ---- errors --------------------------------------------------------------------------------

struct ErrorCase {
    const char* name;
    SynthFormat format;
    std::int64_t hits;
    int channels;
    const char* where;     // "file", "missing folder" or "folder"
    const char* message;   // part of the error text
};

class SynthErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(SynthErrors, ClearMessageAndNothingWritten) {
    const ErrorCase& e = GetParam();
    TempDir dir;
    const std::string existing = dir.File("keep.dta");
    test::WriteFile(existing, {1, 2, 3});
    // By default the target is the existing file, which shows that a refused call doesn't touch
    // its destination. In the two folder cases that file is a bystander, and the final count of
    // one entry shows that no folder or temporary file was added.
    std::string path = existing;
    if (std::string(e.where) == "missing folder") path = dir.File("no/such/folder/out.dta");
    if (std::string(e.where) == "folder") path = dir.path().string();
    SynthOptions o;
    o.format = e.format;
    o.hits = e.hits;
    o.channels = e.channels;
    try {
        WriteSynthFile(o, path);
        FAIL() << "no error";
    } catch (const ESynthError& err) {
        EXPECT_NE(std::string(err.what()).find(e.message), std::string::npos) << err.what();
    }
    EXPECT_EQ(ReadFile(existing), (Buf{1, 2, 3}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The limits are tested one step outside: -1 hits, one more than the maximum, 0 channels, 129
// where 128 is the limit and 33 where A-Line ISA stops at 32.
INSTANTIATE_TEST_SUITE_P(
    Cases, SynthErrors,
    testing::Values(ErrorCase{"negative_hits", SynthFormat::kDisp, -1, 8, "file", "hits"},
                    ErrorCase{"too_many_hits", SynthFormat::kSpartan, kSynthMaxHits + 1, 8, "file", "hits"},
                    ErrorCase{"no_channels", SynthFormat::kAlinePci, 10, 0, "file", "channels"},
                    ErrorCase{"too_many_channels", SynthFormat::kDisp, 10, 129, "file", "128"},
                    ErrorCase{"isa_channels", SynthFormat::kAlineIsa, 10, 33, "file", "32"},
                    ErrorCase{"missing_folder", SynthFormat::kDisp, 10, 8, "missing folder", "Cannot write"},
                    ErrorCase{"folder", SynthFormat::kDisp, 10, 8, "folder", "folder"}),
    [](const auto& p) { return std::string(p.param.name); });

#ifdef __unix__
// A file-size limit makes the stream fail part-way; the destination keeps its old content.
TEST(SynthWriteFailure, FullDiskLeavesDestinationAsItWas) {
    TempDir dir;
    const std::string out = dir.File("keep.dta");
    test::WriteFile(out, {7, 7});
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the file-size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with an error instead, so this must be done before the limit
    // is lowered.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, so the old value can be restored without special rights. 256
    // KiB is far too little for 100,000 hits of 32 bytes, about 3.2 MB, so the failure comes in
    // the middle of writing.
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    SynthOptions o;
    o.format = SynthFormat::kSpartan;
    o.hits = 100'000;
    std::string message;
    try {
        WriteSynthFile(o, out);
    } catch (const ESynthError& e) {
        message = e.what();
    }
    // The limit and the signal handling apply to the whole process, so both are restored before
    // the checks and before any later test writes a file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_NE(message.find("Cannot write"), std::string::npos) << message;
    EXPECT_EQ(ReadFile(out), (Buf{7, 7}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}
#endif

TEST(SynthFormats, NamesRoundTrip) {
    for (const FormatCase& fc : kFormats) {
        EXPECT_EQ(ParseSynthFormat(SynthFormatName(fc.format)), fc.format);
    }
    // Parsing is case-sensitive: a format name in the wrong case gives no format rather than a
    // near match.
    EXPECT_FALSE(ParseSynthFormat("DISP"));
    EXPECT_FALSE(ParseSynthFormat(""));
}

}  // namespace
}  // namespace ae
