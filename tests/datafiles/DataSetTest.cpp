// Loading whole files into the data set, saving without deleted records, the information text.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <optional>
#include <span>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <random>
#include <tuple>

#include "TestBytes.h"
#include "datafiles/DataFormats.h"
#include "datafiles/LMDataSet.h"
#include "datafiles/LoadWatch.h"
#include "datafiles/Synth.h"

namespace ae {
namespace {

using test::Bytes;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// One DiSP message: length, ID, data.
Bytes Msg(unsigned id, const Bytes& data) {
    Bytes b;
    b.le16(static_cast<unsigned>(data.size() + 1)).u8(id).append(data);
    return b;
}

Bytes Hit(std::uint64_t ticks, unsigned channel, unsigned amplitude) {
    // Features of the definition below: rise, counts to peak, counts, energy, duration, amplitude.
    return Msg(1, Bytes{}.aeTime(ticks).u8(channel).le16(10).le16(3).le16(25).le16(9).le32(500).u8(amplitude));
}

// Product definition, a hardware setup with a hit definition of CHIDs 1–6 and no
// parametric, hits, a time mark, a test abort and a message after it.
Bytes DispHead() {
    Bytes setup;
    setup.u8(0).le16(1);  // zero byte, version
    const Bytes hitDef = Bytes{}.u8(5).u8(6).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(0);
    setup.le16(static_cast<unsigned>(hitDef.size())).append(hitDef);
    Bytes f;
    f.append(Msg(41, Bytes{}.u8(0).le16(100).text("DiSP test").u8(0)));
    f.append(Msg(42, setup));
    return f;
}

Bytes DispFile() {
    Bytes f = DispHead();
    f.append(Hit(4'000'000, 1, 60));                              // 1.0 s
    f.append(Hit(4'000'400, 2, 55));
    f.append(Msg(211, Bytes{}.aeTime(6'000'000)));                // time mark at 1.5 s
    f.append(Msg(7, Bytes{}.text("comment")));
    f.append(Hit(8'000'000, 3, 70));                              // 2.0 s
    f.append(Msg(15, Bytes{}.aeTime(8'000'001)));                 // test abort: ends the data
    f.append(Hit(12'000'000, 4, 80));                             // after the abort
    return f;
}

TEST(LoadDataSet, DispFileWithAbortTimeMarkAndTrailingMessages) {
    TempDir dir;
    const auto path = dir.File("test.dta");
    WriteFile(path, DispFile().v);
    LMDataSet ds;
    LoadDataSet(ds, path);
    EXPECT_EQ(ds.dataType, kDataDisp);
    EXPECT_EQ(ds.fileName, path);
    ASSERT_EQ(ds.RecordCount(), 9u);  // every message, the one after the abort too
    EXPECT_EQ(ds.hitCount, 3u);
    EXPECT_EQ(ds.timeMarkCount, 1u);
    ASSERT_EQ(ds.timeMarks.size(), 1u);
    EXPECT_EQ(ds.timeMarks[0].Ticks(), 6'000'000u);
    EXPECT_DOUBLE_EQ(ds.maxTime, 2.0);
    EXPECT_DOUBLE_EQ(ds.timeAxisEnd, 2.1);
    EXPECT_EQ(ds[2].kind, kHit);
    EXPECT_EQ(ds[2].amplitude, 60);
    EXPECT_EQ(ds[2].duration, 500u);
    EXPECT_EQ(ds[7].kind, kOther);  // the abort itself is kept
    EXPECT_EQ(ds[8].kind, kEmpty);  // nothing after it is loaded
}

TEST(SaveDataSet, LeavesOutExactlyTheDeletedRecordsAndCopiesTheRest) {
    TempDir dir;
    const auto path = dir.File("test.dta");
    const Bytes file = DispFile();
    WriteFile(path, file.v);
    LMDataSet ds;
    LoadDataSet(ds, path);
    ds[3].status |= kStatusDeleted;  // the second hit
    SaveDataSet(ds, dir.File("out.dta"));

    // The expected file is the source without the bytes of that one message.
    Bytes expected = file;
    const auto& v = file.v;
    std::size_t at = 0;
    for (int m = 0; m < 3; ++m) at += 2 + (v[at] | v[at + 1] << 8);
    const std::size_t len = 2 + (v[at] | v[at + 1] << 8);
    expected.v.erase(expected.v.begin() + static_cast<long>(at), expected.v.begin() + static_cast<long>(at + len));
    EXPECT_EQ(ReadFile(dir.File("out.dta")), expected.v);
    // The data set still stands for the file it was loaded from.
    EXPECT_EQ(ds.fileName, path);
    EXPECT_EQ(ReadFile(path), file.v);
}

TEST(SaveDataSet, OntoTheLoadedFileItself) {
    TempDir dir;
    const auto path = dir.File("test.dta");
    WriteFile(path, DispFile().v);
    LMDataSet ds;
    LoadDataSet(ds, path);
    ds[2].status |= kStatusDeleted;
    ds[3].status |= kStatusGrouped;
    ds[3].frames = 1;
    ds.deletedCount = ds.groupedCount = ds.framedCount = 1;
    SaveDataSet(ds, path);
    LMDataSet again;
    LoadDataSet(again, path);
    EXPECT_EQ(again.hitCount, 2u);
    EXPECT_EQ(again.RecordCount(), 8u);
    // The data set now stands for the saved file, its selection kept.
    ASSERT_EQ(ds.RecordCount(), 8u);
    EXPECT_EQ(ds.hitCount, 2u);
    EXPECT_EQ(ds.deletedCount, 0);
    EXPECT_EQ(ds.groupedCount, 1);
    EXPECT_EQ(ds.framedCount, 1);
    EXPECT_TRUE(ds[2].IsGrouped());
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(ds[i].kind, again[i].kind) << i;
        EXPECT_EQ(ds[i].time.Ticks(), again[i].time.Ticks()) << i;
    }
}

// A destination that is another name of the loaded file's contents (a hard link) gets the
// new file; the loaded file keeps its records and the data set stays as it was.
TEST(SaveDataSet, OntoALinkOfTheLoadedFileLeavesTheDataSet) {
    TempDir dir;
    const auto path = dir.File("test.dta");
    WriteFile(path, DispFile().v);
    std::filesystem::create_hard_link(path, dir.File("link.dta"));
    LMDataSet ds;
    LoadDataSet(ds, path);
    ds[2].status |= kStatusDeleted;
    ds.deletedCount = 1;
    SaveDataSet(ds, dir.File("link.dta"));
    EXPECT_EQ(ReadFile(path), DispFile().v);
    EXPECT_EQ(ds.RecordCount(), 9u);
    EXPECT_EQ(ds.deletedCount, 1);
    LMDataSet link;
    LoadDataSet(link, dir.File("link.dta"));
    EXPECT_EQ(link.RecordCount(), 8u);
}

TEST(LMDataSet, MovedFromIsCleared) {
    TempDir dir;
    WriteFile(dir.File("test.dta"), DispFile().v);
    LMDataSet ds;
    LoadDataSet(ds, dir.File("test.dta"));
    LMDataSet moved(std::move(ds));
    EXPECT_EQ(moved.RecordCount(), 9u);
    EXPECT_EQ(moved.hitCount, 3u);
    EXPECT_EQ(moved[2].amplitude, 60);
    EXPECT_EQ(moved.fileSize, DispFile().size());
    EXPECT_EQ(ds.RecordCount(), 0u);  // NOLINT(bugprone-use-after-move): cleared by the move
    EXPECT_TRUE(ds.Records().empty());
    EXPECT_FALSE(ds.IsLoaded());
    ds = std::move(moved);
    EXPECT_EQ(ds.RecordCount(), 9u);
    EXPECT_EQ(moved.RecordCount(), 0u);  // NOLINT(bugprone-use-after-move)
    // Where the load of a damaged file stopped goes with the records.
    Bytes cut = DispFile();
    cut.v.resize(cut.v.size() - 3);
    WriteFile(dir.File("cut.dta"), cut.v);
    LMDataSet damaged;
    LoadDataSet(damaged, dir.File("cut.dta"));
    ASSERT_TRUE(damaged.stoppedAt);
    const std::uint64_t at = *damaged.stoppedAt;
    LMDataSet taken(std::move(damaged));
    ASSERT_TRUE(taken.stoppedAt);
    EXPECT_EQ(*taken.stoppedAt, at);
    EXPECT_EQ(taken.fileSize, cut.size());
}

TEST(SaveDataSet, FailedSaveLeavesNoFileBehind) {
    TempDir dir;
    const auto path = dir.File("test.dta");
    WriteFile(path, DispFile().v);
    LMDataSet ds;
    LoadDataSet(ds, path);
    EXPECT_THROW(SaveDataSet(ds, dir.File("missing/out.dta")), EDataSaveFailed);
    LMDataSet empty;
    EXPECT_THROW(SaveDataSet(empty, dir.File("out.dta")), EDataSaveFailed);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.dta")));
    // Only the source is left in the folder: no temporary file either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(LoadDataSet, FileThatEndsEarlyKeepsTheRecordsBeforeTheShortOne) {
    TempDir dir;
    Bytes file = DispFile();
    file.v.resize(file.v.size() - 3);  // the last message is cut
    WriteFile(dir.File("cut.dta"), file.v);
    LMDataSet ds;
    LoadDataSet(ds, dir.File("cut.dta"));
    EXPECT_EQ(ds.RecordCount(), 8u);
    EXPECT_EQ(ds.hitCount, 3u);
}

TEST(DescribeDataFile, TypeLineThenHeaderDescription) {
    TempDir dir;
    WriteFile(dir.File("test.dta"), DispFile().v);
    EXPECT_EQ(DescribeDataFile(dir.File("test.dta")),
              "Data type: Locan AT/Spartan AT/Spartan 2000/Disp/Mistras\n");
    const auto spartan = dir.File("s.dtt");
    WriteSynthFile({SynthFormat::kSpartan, 50, 4, 3}, spartan);
    const std::string text = DescribeDataFile(spartan);
    EXPECT_EQ(text.rfind("Data type: Spartan 3000\n", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("Data type: Spartan 3000\n").size());
}

TEST(RecordStore, ImpossibleSizeIsReportedNotGrown) {
    RecordStore store;
    EXPECT_THROW(store.Allocate(SIZE_MAX / 4), std::bad_alloc);
    EXPECT_EQ(store.size(), 0u);
}

// Every format: synthetic file → data set counts → save without deletions.
struct FormatCase {
    SynthFormat format;
    std::int32_t type;
    const char* name;
};

class EveryFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(EveryFormat, LoadsAndSavesUnchanged) {
    TempDir dir;
    const auto src = dir.File("src.dat");
    const SynthSummary sum = WriteSynthFile({GetParam().format, 400, 6, 11}, src);
    LMDataSet ds;
    LoadDataSet(ds, src);
    EXPECT_EQ(ds.dataType, GetParam().type);
    EXPECT_EQ(ds.hitCount, static_cast<std::uint32_t>(sum.hits));
    EXPECT_EQ(ds.timeMarkCount, static_cast<std::uint32_t>(sum.timeMarks));
    EXPECT_NEAR(ds.maxTime, sum.lastTime, 1e-6);
    std::uint32_t hits = 0;
    for (const LMShortHit& r : ds.Records()) hits += r.kind == kHit;
    EXPECT_EQ(hits, ds.hitCount);
    EXPECT_FALSE(ds.stoppedAt);  // read to its end
    EXPECT_EQ(ds.fileSize, std::filesystem::file_size(src));

    const auto out = dir.File("out.dat");
    if (GetParam().type == kDataAlineIsa) {
        EXPECT_THROW(SaveDataSet(ds, out), EDataSaveFailed);
        EXPECT_FALSE(std::filesystem::exists(out));
        return;
    }
    SaveDataSet(ds, out);
    auto a = ReadFile(src), b = ReadFile(out);
    ASSERT_EQ(a.size(), b.size());
    if (GetParam().type == kDataSpartan3000) {
        // Finish rewrites the counts and times at the start of the header.
        std::fill(a.begin(), a.begin() + 20, 0);
        std::fill(b.begin(), b.begin() + 20, 0);
    }
    EXPECT_TRUE(a == b);

    // Deleting every hit leaves a file with the other records only.
    for (LMShortHit& r : ds.Records()) {
        if (r.kind == kHit) r.status |= kStatusDeleted;
    }
    SaveDataSet(ds, out);
    LMDataSet back;
    LoadDataSet(back, out);
    EXPECT_EQ(back.hitCount, 0u);
    EXPECT_EQ(back.timeMarkCount, ds.timeMarkCount);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, EveryFormat,
    testing::Values(FormatCase{SynthFormat::kDisp, kDataDisp, "disp"},
                    FormatCase{SynthFormat::kSpartan, kDataSpartan3000, "spartan"},
                    FormatCase{SynthFormat::kAlinePci, kDataAlinePci, "alinePci"},
                    FormatCase{SynthFormat::kAlineIsa, kDataAlineIsa, "alineIsa"}),
    test::CaseName);

// A follower of the load takes every entry of the data set, in order, in runs of at most the
// size it asks for; a load that fails ends it with false.
TEST_P(EveryFormat, FollowerTakesTheEntriesOfTheLoad) {
    TempDir dir;
    const auto src = dir.File("src.dat");
    WriteSynthFile({GetParam().format, 60'000, 6, 5}, src);  // several blocks of the reader
    LMDataSet ds;
    LoadWatch watch;
    std::vector<LMShortHit> taken;
    std::size_t runs = 0, longest = 0;
    bool followed = false;
    std::thread follower([&] {
        followed = watch.Follow(
            [&](std::span<const LMShortHit> run) {
                taken.insert(taken.end(), run.begin(), run.end());
                ++runs;
                longest = std::max(longest, run.size());
            },
            4096);
    });
    LoadDataSet(ds, src, &watch);
    follower.join();
    EXPECT_TRUE(followed);
    ASSERT_EQ(taken.size(), ds.RecordCount());
    EXPECT_EQ(std::memcmp(taken.data(), ds.Records().data(), taken.size() * sizeof(LMShortHit)), 0);
    EXPECT_GE(runs, taken.size() / 4096);
    EXPECT_LE(longest, 4096u);
    // A follower that comes after the end takes them all at once.
    std::size_t late = 0;
    EXPECT_TRUE(watch.Follow([&](std::span<const LMShortHit> run) { late += run.size(); }, ds.RecordCount()));
    EXPECT_EQ(late, ds.RecordCount());
}

TEST(LoadWatch, FailedLoadEndsTheFollowers) {
    TempDir dir;
    const auto unknown = dir.File("unknown.dat");
    WriteFile(unknown, std::vector<std::uint8_t>(64, 0xEE));
    for (const std::string& path : {dir.File("missing.dta"), unknown}) {
        SCOPED_TRACE(path);
        LoadWatch watch;
        bool followed = true;
        std::thread follower([&] { followed = watch.Follow([](std::span<const LMShortHit>) {}); });
        LMDataSet ds;
        EXPECT_ANY_THROW(LoadDataSet(ds, path, &watch));
        follower.join();
        EXPECT_FALSE(followed);
        EXPECT_FALSE(watch.Follow([](std::span<const LMShortHit>) {}));
    }
}

// A failing loader frees its store only once no follower is inside a run: End(false) waits
// for the run, and the follower takes no run after it.
TEST(LoadWatch, FailureWaitsForTheRunInProgress) {
    std::vector<LMShortHit> store(100);
    LoadWatch watch;
    watch.Start(store.data());
    watch.Filled(50);
    std::atomic<bool> inside{false}, release{false}, ended{false};
    std::size_t runs = 0;
    bool followed = true;
    std::thread follower([&] {
        followed = watch.Follow([&](std::span<const LMShortHit>) {
            ++runs;
            inside = true;
            while (!release) std::this_thread::yield();
            EXPECT_FALSE(ended.load());  // the loader still waits
        });
    });
    while (!inside) std::this_thread::yield();
    std::thread loader([&] {
        watch.End(false);
        ended = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(ended.load());
    watch.Filled(100);  // too late: the run after it is not taken
    release = true;
    loader.join();
    follower.join();
    EXPECT_FALSE(followed);
    EXPECT_EQ(runs, 1u);
}

// The maxTime guessed from the end of a DiSP file: that of the load where the last messages
// hold the largest time; none for other formats, a file that does not end with a whole
// message, or no file.
TEST(GuessMaxTime, FromTheMessagesAtTheEndOfTheFile) {
    TempDir dir;
    const auto small = dir.File("small.dta"), large = dir.File("large.dta"), spartan = dir.File("s.dtt");
    WriteFile(small, DispFile().v);  // the hit after the abort is not loaded
    WriteSynthFile({SynthFormat::kDisp, 20'000, 4, 9}, large);
    WriteSynthFile({SynthFormat::kSpartan, 200, 4, 9}, spartan);
    for (const std::string& path : {small, large}) {
        LMDataSet ds;
        LoadDataSet(ds, path);
        const std::optional<double> guess = GuessMaxTime(path);
        ASSERT_TRUE(guess) << path;
        EXPECT_EQ(*guess, ds.maxTime) << path;
    }
    // A large hit time far from the end is not seen: the guess is the end's.
    Bytes back = DispHead();
    back.append(Hit(400'000'000, 1, 50));  // 100 s
    for (unsigned i = 0; i < 4000; ++i) back.append(Hit(8'000'000 + 4 * i, 2, 40));  // 2 s on
    const auto fallsBack = dir.File("back.dta");
    WriteFile(fallsBack, back.v);
    LMDataSet ds;
    LoadDataSet(ds, fallsBack);
    EXPECT_DOUBLE_EQ(ds.maxTime, 100.0);
    ASSERT_TRUE(GuessMaxTime(fallsBack));
    EXPECT_LT(*GuessMaxTime(fallsBack), 3.0);
    Bytes cut = DispFile();
    cut.v.pop_back();
    const auto cutPath = dir.File("cut.dta");
    WriteFile(cutPath, cut.v);
    EXPECT_FALSE(GuessMaxTime(cutPath));
    EXPECT_FALSE(GuessMaxTime(spartan));
    EXPECT_FALSE(GuessMaxTime(dir.File("missing.dta")));
}

// One damaged length or count: the load keeps what lies before it and says where it stopped;
// a save then copies only that part.
TEST(LoadDataSet, DamagedFieldStopsLoadAtItsOffset) {
    struct Case {
        const char* name;
        SynthFormat format;
        std::size_t recordSize;  // 0: variable-length records
        std::uint16_t damage;    // value put into the length field
    };
    for (const Case c : {Case{"DispLength", SynthFormat::kDisp, 0, 0xFFFF},
                         Case{"AlinePciLength", SynthFormat::kAlinePci, 0, 0x7FFF},
                         Case{"SpartanTrailingBytes", SynthFormat::kSpartan, 32, 0}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto src = dir.File("src.dat");
        WriteSynthFile({c.format, 200, 4, 7}, src);
        LMDataSet whole;
        LoadDataSet(whole, src);
        auto bytes = ReadFile(src);
        std::uint64_t at = 0;
        if (c.recordSize) {
            at = bytes.size();
            bytes.insert(bytes.end(), {1, 2, 3});  // a record cut short after the last one
        } else {
            // The length field of a record in the middle of the file.
            LMDataSet probe;
            LoadDataSet(probe, src);
            std::FILE* f = std::fopen(src.c_str(), "rb");
            auto reader = MakeReader(probe.dataType, f);
            reader->SeekFirstRecord();
            for (std::uint32_t i = 0; i < whole.RecordCount() / 2; ++i) ASSERT_TRUE(reader->ReadNext());
            at = reader->Position();
            reader.reset();
            std::fclose(f);
            const std::size_t field = c.format == SynthFormat::kDisp ? at : at + 2;
            bytes[field] = static_cast<std::uint8_t>(c.damage);
            bytes[field + 1] = static_cast<std::uint8_t>(c.damage >> 8);
        }
        const auto bad = dir.File("bad.dat");
        WriteFile(bad, bytes);
        LMDataSet ds;
        LoadDataSet(ds, bad);
        ASSERT_TRUE(ds.stoppedAt);
        EXPECT_EQ(*ds.stoppedAt, at);
        EXPECT_EQ(ds.fileSize, bytes.size());
        SaveDataSet(ds, dir.File("out.dat"));
        EXPECT_EQ(std::filesystem::file_size(dir.File("out.dat")), at);
    }
}

// The load error of a path: its message key, or its text when it has none; "loaded" when the
// load went through.
std::string LoadError(const std::string& path) {
    LMDataSet ds;
    try {
        LoadDataSet(ds, path);
    } catch (const EDataFileText& e) {
        return e.key ? e.key : e.what();
    }
    return "loaded";
}

TEST(LoadDataSet, AlinePciHeaderWithImpossibleCountsIsDamaged) {
    TempDir dir;
    const auto src = dir.File("src.ald");
    WriteSynthFile({SynthFormat::kAlinePci, 50, 4, 7}, src);
    auto bytes = ReadFile(src);
    bytes[3960 + 96 + 3] = 0x7F;  // block count far beyond the file
    WriteFile(src, bytes);
    EXPECT_EQ(LoadError(src), EDataFileText::kHeaderDamaged);
    EXPECT_THROW(DescribeDataFile(src), EDataFileText);
}

// Only regular files are read: a pipe would block, a folder or a device is no data file.
TEST(LoadDataSet, PathThatIsNoRegularFileIsRefusedBeforeReading) {
    TempDir dir;
    const auto fifo = dir.File("pipe.dta");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir.path().string(), std::string("/dev/null")}) {
        EXPECT_EQ(LoadError(path), EDataFileText::kNotRegular) << path;
        EXPECT_THROW(DescribeDataFile(path), EDataFileText);
    }
    EXPECT_EQ(LoadError(dir.File("missing.dta")), "Data file doesn't exist");
}

TEST(LoadDataSet, FileWithoutReadPermissionSaysSo) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    TempDir dir;
    const auto path = dir.File("locked.dta");
    WriteFile(path, DispFile().v);
    std::filesystem::permissions(path, std::filesystem::perms::none);
    EXPECT_EQ(LoadError(path), EDataFileText::kNoReadAccess);
}

}  // namespace
}  // namespace ae

namespace ae {
namespace {

// The data set of a file as the reader interface gives it: the records counted first, then
// one entry per record read up to the end of the data.
struct PlainLoad {
    std::vector<LMShortHit> records;
    std::uint32_t hits = 0;
    std::vector<AETime> marks;
    double maxTime = 0;
};

PlainLoad LoadThroughInterface(const std::string& path, std::int32_t type) {
    PlainLoad p;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    auto reader = MakeReader(type, f);
    AWDiskFile& r = *reader;
    p.records.resize(static_cast<std::size_t>(DataSetRecordCount(r, type)));
    r.SeekFirstRecord();
    for (std::size_t i = 0; i < p.records.size() && r.ReadNext(); ++i) {
        r.FillShortHit(p.records[i]);
        p.hits += p.records[i].kind == kHit;
        if (p.records[i].kind == kTimeMark) p.marks.push_back(p.records[i].time);
        if (r.HasTime()) p.maxTime = std::max(p.maxTime, static_cast<double>(r.GetTime()));
        if (r.IsEndOfData()) break;
    }
    reader.reset();
    std::fclose(f);
    return p;
}

// Every field of an entry, the parametric by its bits.
auto Fields(const LMShortHit& r) {
    return std::tuple(r.kind, r.frames, r.status, r.time.Ticks(), r.channel, r.amplitude, r.riseTime, r.counts,
                      r.countsToPeak, r.energy, r.duration, std::bit_cast<std::uint32_t>(r.parametric));
}

// Cut and corrupted copies load into a shorter data set or fail with a clear error. The store
// is sized from the file and cut to what was read: the data set holds exactly the entries,
// counts and times that the reader interface gives.
TEST_P(EveryFormat, CutAndCorruptedFilesEndCleanly) {
    TempDir dir;
    const auto src = dir.File("src.dat");
    WriteSynthFile({GetParam().format, 300, 4, 5}, src);
    const auto bytes = ReadFile(src);
    std::mt19937 rng(42);
    const auto path = dir.File("bad.dat");
    for (int round = 0; round < 60; ++round) {
        auto v = bytes;
        if (round < 30) {
            v.resize(bytes.size() * round / 30 + rng() % 7);
        } else {
            for (int k = 0; k < 8; ++k) v[rng() % v.size()] = static_cast<std::uint8_t>(rng());
        }
        WriteFile(path, v);
        LMDataSet ds;
        try {
            LoadDataSet(ds, path);
            SCOPED_TRACE(round);
            const PlainLoad plain = LoadThroughInterface(path, ds.dataType);
            ASSERT_EQ(ds.RecordCount(), plain.records.size());
            for (std::size_t i = 0; i < plain.records.size(); ++i) {
                ASSERT_EQ(Fields(ds[i]), Fields(plain.records[i])) << "entry " << i;
            }
            EXPECT_EQ(ds.hitCount, plain.hits);
            EXPECT_EQ(ds.timeMarks, plain.marks);
            EXPECT_EQ(ds.timeMarkCount, plain.marks.size());
            EXPECT_EQ(ds.maxTime, plain.maxTime);
            (void)DescribeDataFile(path);
        } catch (const EDataFileText&) {
        } catch (const EDataLoadFailed&) {
        }
    }
}

}  // namespace
}  // namespace ae
