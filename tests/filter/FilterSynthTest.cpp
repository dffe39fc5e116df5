// Each treatment over generated files of every writable format, checked against a plain
// in-memory model of the same rules over the loaded source.
#include <gtest/gtest.h>

#include <algorithm>

#include "FilterTestSupport.h"
#include "datafiles/LMDataSet.h"
#include "datafiles/Synth.h"
#include "filter/AFilter.h"
#include "filter/FilterRun.h"
#include "shell/ScriptedPrompt.h"

namespace ae {
namespace {

// Filters one generated source file per format and compares the times of the kept hits with times
// worked out directly from the loaded records. The fixture writes and loads the source before each
// test; a test body replays one treatment's rule over those records, while the shared run filters
// the same file to disk and loads the output back. That run also leaves its outcome in the
// fixture, so it has to come before any check of the outcome. The form takes its windows in units
// of four ticks, the models count in ticks.
struct SynthCase {
    const char* name;
    SynthFormat format;
};

class FilterSynth : public testing::TestWithParam<SynthCase> {
protected:
    void SetUp() override {
        test::UseTestLanguage(dir);
        SynthOptions o;
        o.format = GetParam().format;
        o.hits = 3000;
        o.channels = 4;
        o.seed = 7;
        WriteSynthFile(o, dir.File("src"));
        LoadDataSet(source, dir.File("src"));
        // With no hits, two empty lists would compare equal; a fatal failure here keeps the test
        // body from running.
        ASSERT_GT(source.hitCount, 0u);
    }

    // Times of the hits the run kept, and every non-hit record count.
    std::vector<std::uint64_t> RunAndKeptHits(int treatment, int type, std::int64_t* nonHits) {
        FilterForm form = test::FormWithA({{"Channel", "1", "1"}});
        form.source = dir.File("src");
        form.destination = dir.File("out");
        form.filterType = type;
        form.SetTreatment(treatment);
        form.mpt = "200";
        form.lock = "1000";
        form.back = "1000";
        form.forward = "2000";
        AFilter filter(form);
        FilterRunOptions o;
        o.report.makeReport = false;
        ScriptedPrompt prompt;
        result = RunFilter(filter, o, prompt, nullptr);
        LMDataSet out;
        LoadDataSet(out, dir.File("out"));
        std::vector<std::uint64_t> kept;
        *nonHits = 0;
        for (const auto& r : out.Records()) {
            if (r.IsHit()) kept.push_back(r.time.Ticks());
            else if (r.kind != kEmpty) ++*nonHits;
        }
        return kept;
    }

    std::int64_t SourceNonHits() const {
        std::int64_t n = 0;
        for (const auto& r : source.Records()) n += !r.IsHit() && r.kind != kEmpty;
        return n;
    }

    test::TempDir dir;
    LMDataSet source;
    FilterRunResult result;
};

TEST_P(FilterSynth, AsHits) {
    for (int type : {0, 1}) {
        std::vector<std::uint64_t> want;
        for (const auto& r : source.Records()) {
            // Type 0 wants channel 1 and type 1 wants the rest: for a hit on channel 2, false !=
            // true holds only with type 1.
            if (r.IsHit() && (r.channel == 1) != (type == 1)) want.push_back(r.time.Ticks());
        }
        std::int64_t nonHits = 0;
        EXPECT_EQ(RunAndKeptHits(kTreatHits, type, &nonHits), want);
        EXPECT_EQ(nonHits, SourceNonHits());
        EXPECT_EQ(result.endFlag, GetParam().format != SynthFormat::kAlinePci);
    }
}

TEST_P(FilterSynth, AsEvents) {
    std::vector<std::uint64_t> want;
    // Starting at 0 means that hits up to tick 4000 open no event and are not wanted.
    std::uint64_t last = 0;
    bool verdict = false;
    for (const auto& r : source.Records()) {
        if (!r.IsHit()) continue;
        const std::uint64_t t = r.time.Ticks(), d = t - last;
        // The distance runs from the event's first hit, not from the previous hit. After a start
        // at 10000, hits up to 10800 share its verdict, later ones up to 14000 are dropped
        // whatever their channel, and one at 14001 starts the next event.
        if (d <= 200 * 4) {
            if (verdict) want.push_back(t);
        } else if (d > 1000 * 4) {
            last = t;
            verdict = r.channel == 1;
            if (verdict) want.push_back(t);
        }
    }
    std::int64_t nonHits = 0;
    EXPECT_EQ(RunAndKeptHits(kTreatEvents, 0, &nonHits), want);
    EXPECT_LT(want.size(), source.hitCount);
}

TEST_P(FilterSynth, AsMechanicalInterferences) {
    std::vector<std::uint64_t> starts;
    for (const auto& r : source.Records()) {
        if (r.IsHit() && r.channel == 1) {
            const std::uint64_t t = r.time.Ticks();
            // Ticks are unsigned, so a window that would begin before 0 is cut to 0 instead of
            // wrapping. The list stays sorted for the search below as long as the hits come in
            // time order.
            starts.push_back(t > 4000 ? t - 4000 : 0);
        }
    }
    for (int type : {0, 1}) {
        std::vector<std::uint64_t> want;
        for (const auto& r : source.Records()) {
            if (!r.IsHit()) continue;
            const std::uint64_t t = r.time.Ticks();
            // A hit is inside if some window start lies in the 12000 ticks up to it, both ends
            // included. A channel 1 hit at 20000 starts its window at 16000, which covers 16000 to
            // 28000.
            const auto it = std::lower_bound(starts.begin(), starts.end(), t >= 12000 ? t - 12000 : 0);
            const bool inside = it != starts.end() && *it <= t;
            if (inside != (type == 1)) want.push_back(t);
        }
        std::int64_t nonHits = 0;
        EXPECT_EQ(RunAndKeptHits(kTreatInterference, type, &nonHits), want);
        EXPECT_EQ(nonHits, SourceNonHits());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FilterSynth,
                         testing::Values(SynthCase{"DiSP", SynthFormat::kDisp},
                                         SynthCase{"Spartan3000", SynthFormat::kSpartan},
                                         SynthCase{"AlinePci", SynthFormat::kAlinePci}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ae
