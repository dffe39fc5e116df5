/*
 * Writes a synthetic acoustic emission test in one of four recorder formats. Scenario plans a
 * pressure test and hands out its records in time order, independent of format. A FormatWriter
 * subclass turns each record into bytes, which ByteSink gathers in a block before they reach the
 * stream. WriteSynthFile checks the options, then runs Begin, a Write for each record, End, Flush
 * and Commit in that order. All random choices come from one seeded generator, so the order of the
 * draws shapes the output as much as the seed does.
 */
#include "datafiles/Synth.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/AtomicFile.h"
#include "datafiles/AETime.h"
#include "datafiles/BlockIO.h"

namespace ae {
namespace {

// A tick is 0.25 µs. The factors of 4 between ticks and microseconds further down depend on this
// value.
constexpr std::uint64_t kTicksPerSec = 4'000'000;
constexpr std::uint8_t kThresholdDb = 40;
constexpr std::uint8_t kGainDb = 40;
constexpr double kMaxVolts = 8.0;              // pressure transducer at test pressure
constexpr double kHitsPerSecond = 25.0;        // mean hit rate over the test
constexpr double kMinEventGap = 0.025;         // s; longer than the default lockout
// The two date texts below state this same start time, so the three must be changed together.
constexpr std::int32_t kStartEpoch = 1773480600;  // 2026-03-14 09:30:00 UTC
constexpr const char* kLabel = "Vessel V-101 hydrotest";
constexpr const char* kDispDateText = "Sat Mar 14 09:30:00 2026\n";
// Spartan 3000 keeps a short date text: its length byte must read as text (9 to 13).
constexpr const char* kSpartanDateText = "03/14/26 9:30";
// A letter at message offset 46 keeps the product text from reading as a Spartan header.
constexpr const char* kDispProductText =
    "Lumetra synthetic AE recorder for DiSP-type message files\r\nVersion 1.00\r\n";

// Zero and negative times become 0, because converting a negative double to an unsigned integer is
// undefined. Fractions of a tick are cut off: 0.025 s gives 100000.
std::uint64_t Ticks(double seconds) {
    return seconds <= 0 ? 0 : static_cast<std::uint64_t>(seconds * static_cast<double>(kTicksPerSec));
}
double Seconds(std::uint64_t ticks) { return static_cast<double>(ticks) / kTicksPerSec; }

// Rounds first and limits afterwards, so the value is within lo and hi when it is converted. With
// limits 1 and 65535, 70000.4 becomes 65535. The limits must fit T, and lo must not exceed hi.
template <typename T>
T Clamp(double v, double lo, double hi) {
    return static_cast<T>(std::clamp(std::round(v), lo, hi));
}

// splitmix64: small, fast and the same on every platform.
class Rng {
public:
    // The multiplier is odd, so different seeds give different starting states. The added constant
    // keeps seed 0 from starting at state 0.
    explicit Rng(std::uint64_t seed) : s_(seed * 0xD1342543DE82EF95ull + 0x9E3779B97F4A7C15ull) {}
    // The state advances by a fixed odd step and so runs through all 64-bit values before it
    // repeats; the shifts and multiplications scramble a copy, not the state itself.
    std::uint64_t Next() {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The top 53 bits fill a double's mantissa exactly, so the largest result is 1 - 2^-53 and 1
    // itself cannot occur.
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }           // [0, 1)
    // The added half keeps the result above 0, so that the logarithms taken of it stay finite.
    double Open() { return (static_cast<double>(Next() >> 11) + 0.5) * 0x1.0p-53; }      // (0, 1)
    double Between(double a, double b) { return a + (b - a) * Uniform(); }
    // Gives 0 to n - 1. n must be positive, as it is the divisor.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    double Exp(double mean) { return -mean * std::log(Open()); }
    // Box-Muller transform with two draws per value. The second value such a pair could give is
    // dropped, so nothing is carried over between calls.
    double Normal() {
        return std::sqrt(-2.0 * std::log(Open())) * std::cos(6.283185307179586 * Uniform());
    }

private:
    std::uint64_t s_;
};

// ---------------------------------------------------------------------------------------------
// The test scenario, independent of the file format.

struct SynthHit {
    std::uint8_t channel = 1;  // 1-based
    std::uint8_t amplitude = 40;
    std::uint8_t asl = 20;
    // Rise time and duration are in µs. MakeHit keeps the rise time within the duration and the
    // counts to peak within the counts.
    std::uint16_t riseTime = 1;
    std::uint16_t countsToPeak = 1;
    std::uint16_t counts = 1;
    std::uint16_t energy = 1;
    std::uint32_t duration = 1;
    double energyDb = 0;      // for formats that record energy in dB
    // AlinePciWriter uses bits 0 to 2 and AlineIsaWriter bits 8 and 9. Using these instead of
    // drawing again keeps the scenario the same for every format.
    std::uint32_t bits = 0;   // random bits for per-format variety (record forms)
};

// kSetup also serves the writers as the kind to count for messages that have no kind of their own.
enum class Rec { kHit, kParametric, kDemandParametric, kTimeMark, kComment, kPause, kResume,
                 kSetup, kAlarm, kStop };

struct SynthRecord {
    Rec kind = Rec::kHit;
    std::uint64_t ticks = 0;  // ordering time; comments carry no time in any format
    SynthHit hit;
    double volts = 0;         // pressure reading (parametrics and hits)
    std::string_view text;    // comments; points into the scenario's own storage
};

// One ramp or hold. A stage runs from start up to but not including end, which is the start of the
// next one.
struct Stage {
    std::uint64_t start = 0, end = 0;
    double v0 = 0, v1 = 0;       // pressure at start and end
    std::int64_t budget = 0;     // cumulative hits by the end of the stage
    bool hold = false;
};

// One channel's arrival of a burst.
struct Arrival {
    double delayUs;
    int channel;  // 0-based
    // In dB and still with a fraction, which MakeHit cuts off.
    double amp;
};

// Merges three sources by time: events scheduled in the constructor, a pressure reading every
// second, and hits. Bursts are made one at a time as the queue runs empty, so memory does not grow
// with the number of hits. Call Next until it returns false.
class Scenario {
public:
    explicit Scenario(const SynthOptions& o)
        : rng_(o.seed), hitsTotal_(o.hits), channels_(o.channels) {
        // The fixed 19 s give even a test without hits room for its stages. With 1000 hits the
        // span is 19 + 40 = 59 s, and the planned end is at 60 s because the first ramp starts at
        // 1 s.
        const double span = 19.0 + static_cast<double>(hitsTotal_) / kHitsPerSecond;
        planned_ = Ticks(1.0 + span);
        // Four pressure steps, each a ramp and a hold; ramps carry most of the activity.
        std::uint64_t t = Ticks(1.0);
        double share = 0;
        // The four pairs take 4 × (0.15 + 0.10) of the time and 4 × (0.20 + 0.05) of the hits,
        // both adding up to 1. With 1000 hits the first budgets are 200 and 250. The last stage
        // takes the planned end and the total directly, so that cut-off fractions lose neither
        // time nor hits.
        for (int k = 0; k < 8; ++k) {
            Stage& s = stages_[k];
            s.hold = k % 2 == 1;
            s.start = t;
            t += Ticks(span * (s.hold ? 0.10 : 0.15));
            s.end = k == 7 ? planned_ : t;
            const int step = k / 2;
            // Steps are quarters of the test pressure: the second ramp (k = 2, step 1) goes from 2
            // to 4 V, and the hold after it stays at 4 V.
            s.v0 = kMaxVolts * (s.hold ? step + 1 : step) / 4.0;
            s.v1 = kMaxVolts * (step + 1) / 4.0;
            share += s.hold ? 0.05 : 0.20;
            s.budget = k == 7 ? hitsTotal_
                              : static_cast<std::int64_t>(static_cast<double>(hitsTotal_) * share);
        }
        tcur_ = stages_[0].start;

        Schedule(Rec::kComment, 0, "Hydrotest: 4 steps with holds");
        Schedule(Rec::kResume, 40, "");
        static const char* const kPercent[4] = {"25", "50", "75", "100"};
        for (int k = 0; k < 8; ++k) {
            const Stage& s = stages_[k];
            const std::string pct = kPercent[k / 2];
            Schedule(Rec::kComment, s.start, (s.hold ? "Hold at " : "Ramp to ") + pct + " %");
            if (s.hold) Schedule(Rec::kDemandParametric, s.start, "");
            if (s.hold) Schedule(Rec::kTimeMark, s.start, "");  // the operator marks each hold
        }
        // Acquisition paused part-way through the second hold for a sensor check; the
        // hardware setup is sent again (now with a parametric in every hit).
        const Stage& h = stages_[3];
        // The pause starts two fifths into the hold and lasts at most another fifth, so it ends
        // inside the hold. The 30 s cap applies once the hold is longer than 150 s. Multiplying
        // before dividing keeps the integer division from losing more than a tick.
        pause_ = h.start + (h.end - h.start) * 2 / 5;
        resume_ = pause_ + std::min<std::uint64_t>((h.end - h.start) / 5, Ticks(30.0));
        Schedule(Rec::kTimeMark, pause_, "");
        Schedule(Rec::kPause, pause_, "");
        // One tick after the pause, so the new setup and the comment sort between pause and
        // resume. The setup changes the layout of later DiSP hits, so it has to come before
        // acquisition resumes.
        Schedule(Rec::kSetup, pause_ + 1, "");
        Schedule(Rec::kComment, pause_ + 1, "Sensor check");
        Schedule(Rec::kResume, resume_, "");
        Schedule(Rec::kTimeMark, resume_ + 1, "");
        Schedule(Rec::kAlarm, stages_[7].start, "");  // test pressure reached
        // Several events share a tick, such as the comment, demand reading and time mark of a
        // hold. A stable sort keeps them in the order they were scheduled.
        std::stable_sort(scheduled_.begin(), scheduled_.end(),
                         [](const Scheduled& a, const Scheduled& b) { return a.ticks < b.ticks; });
        // Indexed by whole dB. Entries below 40 stay 0 and are not used, since MakeHit limits the
        // amplitude to 40 to 100. At 60 dB the voltage is 10 times that of the threshold, at 80 dB
        // 100 times.
        for (int a = 40; a <= 100; ++a) {
            ringDown_[a] = std::pow(a - 40.0 + 2.0, 1.5) * 8.0;
            voltage_[a] = std::pow(10.0, (a - 40.0) / 20.0);
        }
        // Expected hits per burst, refined as bursts are made.
        meanHits_ = 1.0 + 0.6 * std::min(channels_ - 1, 4);
    }

    // The next record in file order; false after the test stop.
    bool Next(SynthRecord& out) {
        if (done_) return false;
        // The next burst is made only when the last one is used up. That keeps the hits in order
        // because a burst is over before the next can start.
        if (queueHead_ == queue_.size() && hitsMade_ < hitsTotal_) MakeEvent();
        const bool hitsLeft = queueHead_ < queue_.size();
        // The end is known only after the last hit, which may fall later than planned. It is fixed
        // once, half a second after that hit or at the planned end, whichever is later.
        if (!hitsLeft && !endKnown_) {
            end_ = std::max(lastHit_ + Ticks(0.5), planned_);
            endKnown_ = true;
        }
        // Nothing is recorded while the acquisition is paused.
        while (nextParam_ >= pause_ && nextParam_ <= resume_) nextParam_ += kTicksPerSec;
        // Stands for a source with nothing left, so that it loses the comparison below. If all
        // three are at this value, only the closing records remain.
        constexpr std::uint64_t kNever = ~std::uint64_t{0};
        const std::uint64_t tSched = schedHead_ < scheduled_.size() ? scheduled_[schedHead_].ticks : kNever;
        // Until the end is known, a reading is always due, so the closing records cannot come out
        // while hits are still to be made.
        const std::uint64_t tParam = !endKnown_ || nextParam_ <= end_ ? nextParam_ : kNever;
        const std::uint64_t tHit = hitsLeft ? queue_[queueHead_].ticks : kNever;
        const std::uint64_t t = std::min({tSched, tParam, tHit});
        out.text = {};
        // Reached on two calls in a row: the first gives the closing comment, the second the stop,
        // both at end_. done_ then makes the following call return false.
        if (t == kNever) {
            out.ticks = end_;
            out.volts = 0;
            if (!finalComment_) {
                finalComment_ = true;
                out.kind = Rec::kComment;
                out.text = "Test complete";
            } else {
                out.kind = Rec::kStop;
                done_ = true;
            }
            return true;
        }
        // On equal times scheduled events go first, then readings, then hits.
        if (t == tSched) {
            const Scheduled& s = scheduled_[schedHead_++];
            out.kind = s.kind;
            out.ticks = s.ticks;
            // The view stays valid as long as the scenario does, because scheduled_ does not
            // change after the constructor.
            out.text = s.text;
            out.volts = Volts(out.ticks, true);
        } else if (t == tParam) {
            out.kind = Rec::kParametric;
            out.ticks = t;
            out.volts = Volts(t, true);
            nextParam_ += kTicksPerSec;
        } else {
            out.kind = Rec::kHit;
            out.ticks = t;
            out.hit = queue_[queueHead_++].hit;
            out.volts = Volts(t, false);
        }
        return true;
    }

private:
    struct Queued {
        std::uint64_t ticks;
        SynthHit hit;
    };
    struct Scheduled {
        Rec kind;
        std::uint64_t ticks;
        std::string text;
    };

    void Schedule(Rec kind, std::uint64_t ticks, std::string text) {
        scheduled_.push_back({kind, ticks, std::move(text)});
    }

    // Pressure at time t, interpolated linearly within the stage that holds it. Halfway up the
    // first ramp it is 1 V; from the end of the last stage on it is the full 8 V.
    double Volts(std::uint64_t t, bool noisy) {
        double v = stages_[7].v1;
        for (const Stage& s : stages_) {
            if (t < s.end) {
                // Times before the first stage take its starting pressure. Without the test for t
                // <= s.start the unsigned difference would wrap to a huge value.
                const double f = t <= s.start ? 0.0 : Seconds(t - s.start) / Seconds(s.end - s.start);
                v = s.v0 + (s.v1 - s.v0) * f;
                break;
            }
        }
        // The noise is drawn from the same generator as the bursts, so adding or removing a
        // scheduled event also changes the hits made after it.
        if (noisy) v += rng_.Between(-0.01, 0.01);
        return std::max(v, 0.0);
    }

    // One burst: a first hit and the later hits of neighbouring channels, sometimes a
    // reflection that arrives inside the lockout.
    void MakeEvent() {
        // A loop, because small totals leave stages without hits. With one hit the first seven
        // budgets are cut to 0 and the hit falls in the last hold. If a stage overran its time,
        // the next one goes on from tcur_ and not from its own start.
        while (stage_ < 7 && hitsMade_ >= stages_[stage_].budget) {
            ++stage_;
            tcur_ = std::max(tcur_, stages_[stage_].start);
        }
        const Stage& s = stages_[stage_];
        const double leftHits = static_cast<double>(std::max<std::int64_t>(s.budget - hitsMade_, 1));
        // The time left is shared among the bursts still expected, so earlier long or short gaps
        // even out. With 100 hits left at 2 per burst and 10.1 s to go, the mean gap is 10.1 /
        // 50.5 = 0.2 s. A stage that is out of time gets a mean of 0 and packs its remaining
        // bursts close together.
        const double leftEvents = std::max(1.0, leftHits / meanHits_);
        const double leftTime = s.end > tcur_ ? Seconds(s.end - tcur_) : 0.0;
        const double mean = leftTime / (leftEvents + 0.5);
        // The random part averages the mean less the fixed gap, so the sum keeps the mean. The
        // fixed 25 ms exceed the longest delay within a burst, an 18 ms reflection, so no hit of
        // this burst can come before one of the last.
        std::uint64_t t = tcur_ + Ticks(kMinEventGap + rng_.Exp(std::max(mean - kMinEventGap, 0.001)));
        // A burst whose reflections might reach into the pause moves to at least 5 ms after the
        // resume. The gap added to t covers those late arrivals.
        if (t + Ticks(kMinEventGap) >= pause_ && t <= resume_) t = resume_ + Ticks(0.005 + rng_.Exp(0.05));
        tcur_ = t;

        std::vector<Arrival>& arrivals = arrivals_;
        arrivals.clear();
        // Ten times fewer bursts for every 18.2 dB: about one in ten exceeds 58 dB and one in a
        // hundred 76 dB. Louder ones are held at 100 dB, the top of the tables.
        const double a0 = std::min(100.0, 40.0 + 20.0 / 1.1 * -std::log10(rng_.Open()));
        const int c0 = rng_.Below(channels_);
        arrivals.push_back({0.0, c0, a0});
        const int neighbours = std::min(channels_ - 1, 4);
        for (int i = 0; i < neighbours; ++i) {
            // Neighbours are visited in pairs, one on each side: i = 0 and 1 are one channel away,
            // 2 and 3 two away.
            const int ring = i / 2 + 1;
            // The channels form a circle. C++ keeps the sign in a remainder, so channels_ is
            // added: with 8 channels, the neighbour below channel 0 is -1 + 8 = 7.
            const int c = ((i % 2 == 0 ? c0 + ring : c0 - ring) % channels_ + channels_) % channels_;
            if (c == c0 || std::any_of(arrivals.begin(), arrivals.end(),
                                       [c](const Arrival& a) { return a.channel == c; })) {
                continue;
            }
            // A neighbour one channel away loses 8 to 16 dB, one two away 13 to 21 dB. Weaker
            // arrivals come later, and those below the threshold are dropped, so a burst under 48
            // dB is heard on its first channel alone.
            const double att = 3.0 + 5.0 * ring + rng_.Uniform() * 8.0;
            const double delay = 20.0 + att * 12.0 + rng_.Uniform() * 40.0;
            if (a0 - att >= kThresholdDb) arrivals.push_back({delay, c, a0 - att});
        }
        // A reflection loses at least 10 dB, so below 50 dB it could not reach the threshold. It
        // returns 6 to 18 ms later on one of the channels that heard the burst.
        if (a0 >= 50.0 && rng_.Uniform() < 0.2) {
            const int c = arrivals[static_cast<std::size_t>(rng_.Below(static_cast<int>(arrivals.size())))].channel;
            const double a = a0 - 10.0 - rng_.Uniform() * 15.0;
            const double delay = 6000.0 + rng_.Uniform() * 12000.0;
            if (a >= kThresholdDb) arrivals.push_back({delay, c, a});
        }
        // Insertion sort: a burst reaches a handful of channels.
        for (std::size_t i = 1; i < arrivals.size(); ++i) {
            // Next hands out the queue from front to back, so the arrivals have to be in time
            // order before they are queued.
            for (std::size_t j = i; j > 0 && arrivals[j].delayUs < arrivals[j - 1].delayUs; --j) {
                std::swap(arrivals[j], arrivals[j - 1]);
            }
        }

        queue_.clear();
        queueHead_ = 0;
        for (const Arrival& a : arrivals) {
            // The last burst is cut short here, so the number of hits comes out exactly as asked.
            if (hitsMade_ >= hitsTotal_) break;
            queue_.push_back({t + static_cast<std::uint64_t>(a.delayUs * 4.0), MakeHit(a.channel, a.amp)});
            ++hitsMade_;
        }
        // Next calls this only while hits are still to be made, so at least the first arrival has
        // been queued.
        lastHit_ = queue_.back().ticks;
        ++eventsMade_;
        meanHits_ = static_cast<double>(hitsMade_) / static_cast<double>(eventsMade_);
    }

    // Features grow with the amplitude: louder bursts ring longer.
    SynthHit MakeHit(int channelIndex, double amp) {
        SynthHit h;
        h.channel = static_cast<std::uint8_t>(channelIndex + 1);
        // Fractions are cut off, so 47.9 dB becomes 47. The limits also keep the value inside the
        // filled part of the tables, which it indexes next.
        h.amplitude = static_cast<std::uint8_t>(std::clamp(static_cast<int>(amp), 40, 100));
        // A log-normal spread around the typical duration: one standard deviation is a factor of
        // about 1.4 up or down.
        double dur = std::clamp(ringDown_[h.amplitude] * std::exp(0.35 * rng_.Normal()), 2.0, 200000.0);
        // Now and then a long, rubbing-like hit of tens of milliseconds.
        if (rng_.Uniform() < 0.004) dur = rng_.Between(66000.0, 160000.0);
        // May exceed 65535 µs, so each format needs more than 16 bits for it.
        h.duration = static_cast<std::uint32_t>(std::round(dur));
        h.counts = Clamp<std::uint16_t>(dur * rng_.Between(0.08, 0.2), 1, 65535);
        h.riseTime = Clamp<std::uint16_t>(dur * rng_.Between(0.05, 0.35), 1, std::min(65535.0, dur));
        // The share of the counts that falls within the rise time: 100 counts with a rise of 30 µs
        // in 100 µs give 30.
        h.countsToPeak = Clamp<std::uint16_t>(h.counts * h.riseTime / dur, 1, h.counts);
        h.energy = Clamp<std::uint16_t>(voltage_[h.amplitude] * dur / 100.0, 1, 65535);
        // Adds the duration as 10·log10 to the dB above 40: 60 dB for 1000 µs gives 20 + 30 + 15 =
        // 65.
        h.energyDb = h.amplitude - 40.0 + 10.0 * std::log10(dur) + 15.0;
        h.asl = static_cast<std::uint8_t>(18 + rng_.Below(10));
        h.bits = static_cast<std::uint32_t>(rng_.Next());
        return h;
    }

    Rng rng_;
    std::int64_t hitsTotal_;
    int channels_;
    std::array<Stage, 8> stages_{};
    std::uint64_t planned_ = 0, pause_ = 0, resume_ = 0;
    std::vector<Scheduled> scheduled_;
    std::size_t schedHead_ = 0;
    // Readings fall on half seconds, apart from the events at whole ones such as the start of the
    // first ramp. Next skips a pause in steps of a second, which keeps them on the same grid
    // afterwards.
    std::uint64_t nextParam_ = kTicksPerSec / 2;
    std::vector<Queued> queue_;
    std::size_t queueHead_ = 0;
    std::int64_t hitsMade_ = 0, eventsMade_ = 0;
    double meanHits_ = 1;
    int stage_ = 0;
    std::uint64_t tcur_ = 0, lastHit_ = 0, end_ = 0;
    bool endKnown_ = false, finalComment_ = false, done_ = false;
    // A member rather than a local, so that its storage is reused from burst to burst.
    std::vector<Arrival> arrivals_;
    // By amplitude in dB: typical duration in µs, and the peak voltage over the threshold's.
    std::array<double, 101> ringDown_{}, voltage_{};
};


// ---------------------------------------------------------------------------------------------
// Output: bytes gathered in memory and handed to the stream in large blocks.

class ByteSink {
public:
    // The stream is borrowed, not closed here. There is no flush on destruction, so the owner must
    // call Flush after the last write.
    ByteSink(std::FILE* file, std::string path)
        : file_(file), path_(std::move(path)), buf_(std::make_unique<std::uint8_t[]>(kBlock)) {}
    void u8(unsigned v) { *Room(1) = static_cast<std::uint8_t>(v); }
    void le16(unsigned v) { putLE16(Room(2), static_cast<std::uint16_t>(v)); }
    void le32(std::uint32_t v) { putLE32(Room(4), v); }
    void time48(std::uint64_t ticks) { AETime::FromTicks(ticks).ToBytes(Room(6)); }
    void bytes(const void* p, std::size_t n) {
        if (n > kBlock) {
            // Data larger than the block goes straight to the stream, so the bytes gathered
            // earlier must go out first to keep the order.
            Flush();
            Put(p, n);
            return;
        }
        std::memcpy(Room(n), p, n);
    }
    void text(std::string_view s) { bytes(s.data(), s.size()); }
    void zeros(std::size_t n) {
        // Split because Room can hand out at most one block at a time.
        for (; n > kBlock; n -= kBlock) std::memset(Room(kBlock), 0, kBlock);
        std::memset(Room(n), 0, n);
    }
    // Passes the gathered bytes to the stream, whose own buffer may still hold them afterwards.
    void Flush() {
        Put(buf_.get(), used_);
        used_ = 0;
    }
    // Rewrites bytes already written (header fields known only at the end).
    void PatchAt(std::uint64_t offset, const std::uint8_t* p, std::size_t n) {
        // Seeking with bytes still gathered would put them in the wrong place, and the bytes to
        // patch may not have reached the stream yet. The final seek returns to the end, so that
        // later output is appended again.
        Flush();
        if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0 ||
            std::fwrite(p, 1, n, file_) != n || std::fseek(file_, 0, SEEK_END) != 0) {
            Fail();
        }
    }
    // Reports errno, so it has to be called directly after the operation that failed.
    [[noreturn]] void Fail() const {
        throw ESynthError("Cannot write " + path_ + ": " + std::strerror(errno));
    }

private:
    static constexpr std::size_t kBlock = 1u << 20;
    // Reserves n bytes, flushing first if they do not fit, and returns where to write them. n must
    // not exceed kBlock, and the caller must fill all n bytes, since they count as used at once.
    std::uint8_t* Room(std::size_t n) {
        if (used_ + n > kBlock) Flush();
        std::uint8_t* p = buf_.get() + used_;
        used_ += n;
        return p;
    }
    void Put(const void* p, std::size_t n) {
        if (n > 0 && std::fwrite(p, 1, n, file_) != n) Fail();
    }

    std::FILE* file_;
    std::string path_;
    std::unique_ptr<std::uint8_t[]> buf_;
    std::size_t used_ = 0;
};

// Call Begin once, Write for each record, then End once. Subclasses call Count for what they
// really write and skip kinds their format lacks, so the summary describes the file and not the
// scenario. The sink must outlive the writer.
class FormatWriter {
public:
    explicit FormatWriter(ByteSink& sink, const SynthOptions& o) : out_(sink), options_(o) {}
    virtual ~FormatWriter() = default;
    virtual void Begin() = 0;
    virtual void Write(const SynthRecord& r) = 0;
    virtual void End() = 0;
    const SynthSummary& Summary() const { return summary_; }

protected:
    // Raises the record total for every kind; setup, alarm, pause, resume and stop have no counter
    // of their own.
    void Count(Rec kind) {
        ++summary_.records;
        if (kind == Rec::kHit) ++summary_.hits;
        if (kind == Rec::kParametric || kind == Rec::kDemandParametric) ++summary_.parametrics;
        if (kind == Rec::kTimeMark) ++summary_.timeMarks;
        if (kind == Rec::kComment) ++summary_.comments;
    }
    void Timed(std::uint64_t ticks) { summary_.lastTime = std::max(summary_.lastTime, Seconds(ticks)); }

    ByteSink& out_;
    SynthOptions options_;
    SynthSummary summary_;
};

// DiSP family: length-prefixed messages, no file header.
class DispWriter final : public FormatWriter {
public:
    using FormatWriter::FormatWriter;

    void Begin() override {
        const std::string product = kDispProductText;
        // Two length bytes, the id and three data bytes come before the text, so its character 40
        // lies at offset 46. SDFile has its label length there, at most 40 when valid, and the
        // letter y is 121.
        Message(41, 3 + product.size());
        out_.u8(0);
        out_.le16(200);
        out_.text(product);
        Other();
        const std::string date = kDispDateText;
        Message(99, date.size());
        out_.text(date);
        Other();
        HardwareSetup(false);
        Message(11, 0);
        Other();
    }

    void Write(const SynthRecord& r) override {
        switch (r.kind) {
        case Rec::kHit: {
            const SynthHit& h = r.hit;
            // 6 bytes of time, 1 of channel, 15 of features and, once the second setup has been
            // sent, 3 for the parametric. The features must keep the order of the hit definition
            // in HardwareSetup.
            Message(1, 6 + 1 + 15 + (withParametric_ ? 3 : 0));
            out_.time48(r.ticks);
            out_.u8(h.channel);
            out_.le16(h.riseTime);
            out_.le16(h.countsToPeak);
            out_.le16(h.counts);
            out_.le16(h.energy);
            out_.le32(h.duration);
            out_.u8(h.amplitude);
            out_.u8(h.asl);
            out_.u8(kThresholdDb);
            if (withParametric_) {
                out_.u8(1);
                out_.le16(Raw(r.volts));
            }
            Timed(r.ticks);
            break;
        }
        case Rec::kParametric:
        case Rec::kDemandParametric:
            Message(r.kind == Rec::kParametric ? 2 : 3, 9);
            out_.time48(r.ticks);
            out_.u8(1);
            out_.le16(Raw(r.volts));
            break;
        case Rec::kTimeMark:
            Message(211, 6);
            out_.time48(r.ticks);
            break;
        case Rec::kComment:
            Message(7, r.text.size());
            out_.text(r.text);
            break;
        case Rec::kPause:
        case Rec::kResume:
        case Rec::kStop:
            Message(r.kind == Rec::kPause ? 130 : r.kind == Rec::kResume ? 128 : 129, 6);
            out_.time48(r.ticks);
            // Readings and time marks are not passed to Timed here; the stop is the last record
            // and is no earlier than any of them.
            Timed(r.ticks);
            // Pause and resume set this too, but the stop comes last, so End sees the stop time.
            stopTicks_ = r.ticks;
            break;
        case Rec::kSetup:
            // Returns before Count because HardwareSetup counts its own message.
            HardwareSetup(true);
            return;
        case Rec::kAlarm:
            return;  // the DiSP family has no alarm message
        }
        Count(r.kind);
    }

    void End() override {
        // Test abort ends the data.
        Message(15, 6);
        out_.time48(stopTicks_);
        Other();
    }

private:
    // Millivolts: 8 V becomes 8000.
    static unsigned Raw(double volts) { return Clamp<unsigned>(volts * 1000.0, 0, 65535); }
    // The length covers the id byte but not itself, so 3 data bytes give 4. Exactly dataBytes
    // bytes must follow, or a reader would lose its place for the rest of the messages.
    void Message(unsigned id, std::size_t dataBytes) {
        out_.le16(static_cast<unsigned>(1 + dataBytes));
        out_.u8(id);
    }
    void Other() { Count(Rec::kSetup); }

    // Hardware setup with its embedded messages; the hit definition lists rise time, counts
    // to peak, counts, energy, duration, amplitude, ASL and threshold.
    void HardwareSetup(bool parametric) {
        // Built in memory first, since the outer message starts with its length and that depends
        // on the number of channels.
        std::vector<std::uint8_t> m;
        auto put8 = [&m](unsigned v) { m.push_back(static_cast<std::uint8_t>(v)); };
        auto put16 = [&put8](unsigned v) { put8(v & 0xFF); put8(v >> 8 & 0xFF); };
        // Embedded messages have the same length and id form. A wide one stores each value in two
        // bytes: id 27 with 1000 becomes 03 00 1B E8 03.
        auto embed = [&](unsigned id, std::initializer_list<unsigned> data, bool wide = false) {
            const std::size_t n = data.size();
            put16(static_cast<unsigned>(1 + (wide ? 2 * n : n)));
            put8(id);
            for (unsigned v : data) wide ? put16(v) : put8(v);
        };
        embed(100, {});
        embed(27, {1000}, true);
        embed(102, {1000}, true);
        embed(133, {0}, true);
        // The leading 8 goes with the eight features that Write puts in each hit. The list ends in
        // 1, 1 when hits carry a parametric and in 0 when they do not, so a change here needs the
        // same change in the hit case.
        if (parametric) {
            embed(5, {8, 1, 2, 3, 4, 5, 6, 8, 10, 1, 1});
        } else {
            embed(5, {8, 1, 2, 3, 4, 5, 6, 8, 10, 0});
        }
        embed(6, {0, 1, 1, 17});
        for (int c = 1; c <= options_.channels; ++c) {
            const auto ch = static_cast<unsigned>(c);
            embed(22, {ch, kThresholdDb});
            embed(23, {ch, kGainDb});
            for (auto [id, value] : {std::pair{24u, 400u / 2}, {25u, 200u / 2}, {26u, 200u}}) {
                // Written by hand because the channel takes one byte and the value two, which
                // embed cannot mix. The length 4 is the id, the channel and the value.
                put16(4);
                put8(id);
                put8(ch);
                put16(value);
            }
        }
        embed(101, {});
        Message(42, 3 + m.size());
        out_.u8(0);
        out_.le16(200);
        out_.bytes(m.data(), m.size());
        Other();
        // Hits change their layout only once the setup that announces it has been written.
        withParametric_ = parametric;
    }

    bool withParametric_ = false;
    std::uint64_t stopTicks_ = 0;
};

// Spartan 3000: a 512-byte header, then 32-byte records ending with an end-of-data record.
class SpartanWriter final : public FormatWriter {
public:
    using FormatWriter::FormatWriter;

    // Reserves the header; End fills it in when the counts and times are known.
    void Begin() override { out_.zeros(512); }

    void Write(const SynthRecord& r) override {
        // Starts as zeros, so bytes that a kind does not use are written as 0.
        std::array<std::uint8_t, 32> rec{};
        std::uint64_t ticks = r.ticks;
        switch (r.kind) {
        case Rec::kHit: {
            const SynthHit& h = r.hit;
            rec[0] = 1;
            rec[7] = h.channel;
            putLE32(&rec[8], static_cast<std::uint32_t>(++hitNumber_));
            putLE16(&rec[12], h.riseTime);
            putLE16(&rec[14], h.countsToPeak);
            putLE16(&rec[16], h.counts);
            putLE16(&rec[18], h.energy);
            putLE32(&rec[20], h.duration);
            rec[24] = h.amplitude;
            rec[25] = h.asl;
            rec[26] = kThresholdDb;
            putLE16(&rec[27], Raw(r.volts));
            rec[30] = kGainDb;
            break;
        }
        case Rec::kParametric:
        case Rec::kDemandParametric:
            rec[0] = r.kind == Rec::kParametric ? 2 : 3;
            putLE16(&rec[27], Raw(r.volts));
            break;
        case Rec::kComment: {
            rec[0] = 7;
            // Text starts at byte 1. The limit of 30 leaves byte 31 at 0, so the longest comment
            // still ends in a NUL.
            const std::size_t n = std::min<std::size_t>(r.text.size(), 30);
            std::memcpy(&rec[1], r.text.data(), n);
            break;
        }
        case Rec::kAlarm: rec[0] = 16; break;
        case Rec::kResume: rec[0] = 128; break;
        case Rec::kStop:
            // Header times count 65536 ticks, or 16.384 ms, so this value comes up for a stop near
            // 713 s; one unit more gives 0xAA02. Adjusting the stop is enough, as no other record
            // has a later time.
            rec[0] = 129;
            // The last hit time sits at header offset 12, where a value of 0xAA01 would
            // read as the A-Line file type.
            if (ticks / 65536 == 0xAA01) ticks += 65536;
            break;
        case Rec::kPause: rec[0] = 130; break;
        case Rec::kTimeMark:
        case Rec::kSetup:
            return;  // no such records in this format
        }
        // In a comment record the text occupies the bytes where other records hold their time.
        if (r.kind != Rec::kComment) {
            AETime::FromTicks(ticks).ToBytes(&rec[1]);
            if (!anyTime_) firstTicks_ = ticks, anyTime_ = true;
            lastTicks_ = std::max(lastTicks_, ticks);
            Timed(ticks);
        }
        out_.bytes(rec.data(), rec.size());
        // The end record is not included, in line with SDFile::AppendFrom, which leaves code 0 out
        // of its count too.
        ++coded_;
        Count(r.kind);
    }

    void End() override {
        out_.zeros(32);  // end of data
        Count(Rec::kSetup);
        std::array<std::uint8_t, 512> h{};
        putLE32(&h[0], coded_);
        // Ticks to header units, the same division as the 16-bit shift in SDFile::HeaderTimeOf.
        putLE32(&h[4], static_cast<std::uint32_t>(firstTicks_ / 65536));
        putLE32(&h[8], 1);
        putLE32(&h[12], static_cast<std::uint32_t>(lastTicks_ / 65536));
        putLE32(&h[16], coded_);
        const std::string date = kSpartanDateText;
        h[20] = static_cast<std::uint8_t>(date.size());
        std::memcpy(&h[21], date.data(), date.size());
        std::memcpy(&h[40], "V 3.20", 6);
        const std::string label = kLabel;
        // The label must fit the 40 bytes at offset 47; this one has 22 characters.
        h[46] = static_cast<std::uint8_t>(label.size());
        std::memcpy(&h[47], label.data(), label.size());
        h[87] = 1;  // time-driven parametric data present
        out_.PatchAt(0, h.data(), h.size());
    }

private:
    // Inverse of SDFile::ParametricVolts: 8 V becomes 3600, which reads back as (3600 - 2000) /
    // 200 = 8.
    static unsigned Raw(double volts) { return Clamp<unsigned>(2000.0 + volts * 200.0, 0, 65535); }

    std::uint32_t hitNumber_ = 0, coded_ = 0;
    std::uint64_t firstTicks_ = 0, lastTicks_ = 0;
    bool anyTime_ = false;
};

// The raw converter value in the middle of those a reader turns into `db`, so that rounding
// in the reader's logarithm cannot move it to a neighbouring dB value.
template <typename DbOf>
std::uint32_t MidRaw(DbOf dbOf, double guess, unsigned db) {
    // Finds the smallest raw value that reaches the target, starting from the guess and stepping
    // up, then down. This needs a dbOf that does not fall as raw grows, and a good guess keeps the
    // walk short.
    auto lowest = [&dbOf](double g, unsigned target) {
        auto raw = static_cast<std::uint32_t>(std::max(1.0, std::floor(g)));
        while (dbOf(raw) < target) ++raw;
        while (raw > 1 && dbOf(raw - 1) >= target) --raw;
        return raw;
    };
    const std::uint32_t lo = lowest(guess, db);
    // 1.122 is about the voltage ratio of 1 dB, so the guess lands near the next dB.
    const std::uint32_t hi = lowest(guess * 1.122, db + 1);  // first value of the next dB
    // For first values 82 and 92 the result is 82 + 9 / 2 = 86. If both searches end at the same
    // raw value, that value is returned.
    return hi > lo ? lo + (hi - 1 - lo) / 2 : lo;
}

// Raw converter value by amplitude in dB (40 to 100).
using AmplitudeTable = std::array<std::uint32_t, 256>;

// Times of both A-Line formats: seconds since the epoch and microseconds.
void PutAlineTime(std::uint8_t* p, std::uint64_t ticks) {
    // The remainder of the second is divided by 4 to give µs: 6000002 ticks are 1 s and 500000 µs.
    putLE32(p, static_cast<std::uint32_t>(kStartEpoch + static_cast<std::int64_t>(ticks / kTicksPerSec)));
    putLE32(p + 4, static_cast<std::uint32_t>(ticks % kTicksPerSec / 4));
}

// A-Line PCI: test parameters, hardware description with calibrated channel records, then
// variable-length records.
class AlinePciWriter final : public FormatWriter {
public:
    static constexpr std::int32_t kChanGain = 26;     // dB
    static constexpr float kChanStep = 24.4f;         // µV per converter step
    static constexpr std::uint16_t kChanFreq1 = 100;

    AlinePciWriter(ByteSink& sink, const SynthOptions& o) : FormatWriter(sink, o) {
        const double step = static_cast<double>(kChanStep);
        // Must stay the inverse of the guess below and use the gain and step that Begin stores in
        // the channel records, or amplitudes would read back shifted.
        auto dbOf = [step](std::uint32_t a) { return 20.0 * std::log10(a * 1000.0 * step / 1000.0) - kChanGain; };
        for (unsigned db = 40; db <= 100; ++db) {
            ampRaw_[db] = MidRaw(dbOf, std::pow(10.0, (db + kChanGain) / 20.0) / step, db);
        }
    }

    void Begin() override {
        std::vector<std::uint8_t> h(3960, 0);
        putLE32(&h[12], 0xAA01);
        const std::string label = kLabel;
        std::memcpy(&h[104], label.data(), label.size());
        putLE32(&h[1896], static_cast<std::uint32_t>(kStartEpoch));
        const auto channels = static_cast<std::uint32_t>(options_.channels);
        constexpr std::uint32_t kSystemBlock = 256;
        // Size of the blocks after the part table: 256 bytes plus 1168 for each channel, 9600 for
        // eight. The offsets in the table count from the start of the first block.
        const std::uint32_t config = kSystemBlock + 1168 * channels;
        std::uint8_t hw[104] = {};
        putLE32(&hw[0], 0x1515CFCF);
        putLE32(&hw[4], 3);
        putLE32(&hw[8], 1);
        putLE32(&hw[12], 104);
        putLE32(&hw[96], 2);
        putLE32(&hw[100], config);
        out_.bytes(h.data(), h.size());
        out_.bytes(hw, sizeof hw);
        for (auto [type, offset, size] : {std::array<std::uint32_t, 3>{2, 0, kSystemBlock},
                                          std::array<std::uint32_t, 3>{1, kSystemBlock, 1168 * channels}}) {
            out_.le32(type);
            out_.le32(offset);
            out_.le32(size);
        }
        out_.zeros(kSystemBlock);
        for (std::uint32_t c = 0; c < channels; ++c) {
            std::array<std::uint8_t, 1168> ch{};
            putLE32(&ch[0], c);
            putLE32(&ch[92], static_cast<std::uint32_t>(kChanGain));
            std::uint32_t step;
            // Copies the bits of the float, so that it is stored as a float and not as a converted
            // integer.
            std::memcpy(&step, &kChanStep, 4);
            putLE32(&ch[96], step);
            putLE16(&ch[360], kChanFreq1);
            putLE16(&ch[1112], 1);
            out_.bytes(ch.data(), ch.size());
        }
    }

    void Write(const SynthRecord& r) override {
        std::array<std::uint8_t, 104> d{};
        unsigned type = 0;
        std::size_t len = 0;
        switch (r.kind) {
        case Rec::kHit: type = 5, len = HitData(r, d.data()); break;
        case Rec::kParametric:
        case Rec::kDemandParametric:
            type = 3, len = 16;
            putLE16(&d[10], Clamp<std::uint16_t>(r.volts * 1000.0, 0, 65535));
            break;
        case Rec::kTimeMark: type = 6, len = 12; break;
        case Rec::kResume:
        case Rec::kPause:
        case Rec::kStop:
            // System messages: 1 start, 2 pause, 3 stop.
            type = 1, len = 12;
            putLE16(&d[8], r.kind == Rec::kResume ? 1 : r.kind == Rec::kPause ? 2 : 3);
            break;
        case Rec::kComment:
            // Limited to the size of d, since the text is copied into it.
            type = 7, len = std::min<std::size_t>(r.text.size(), 104);
            std::memcpy(d.data(), r.text.data(), len);
            break;
        case Rec::kAlarm:
        case Rec::kSetup:
            return;
        }
        // A comment's text starts at byte 0, where the time would overwrite it.
        if (type != 7) {
            PutAlineTime(d.data(), r.ticks);
            Timed(r.ticks);
        }
        out_.le16(type);
        // The length leaves out the four bytes of type and length in front of the data.
        out_.le16(static_cast<unsigned>(len));
        out_.bytes(d.data(), len);
        Count(r.kind);
    }

    void End() override {
        std::uint8_t n[4];
        // The count lies inside the 3960-byte header written by Begin and is known only now.
        putLE32(n, static_cast<std::uint32_t>(summary_.records));
        out_.PatchAt(3916, n, 4);
    }

private:
    // A new-form hit: raw converter values, the bits above 16 and the time scale in the
    // extension word, the energy as a 27-bit mantissa and a 5-bit exponent.
    std::size_t HitData(const SynthRecord& r, std::uint8_t* d) const {
        const SynthHit& h = r.hit;
        const double step = static_cast<double>(kChanStep);
        const std::uint32_t amp = ampRaw_[h.amplitude];

        std::uint32_t rise = h.riseTime, dur = h.duration;
        unsigned scale = 1;
        // Halving is done only when both times are even, so multiplying by the scale restores them
        // exactly. The random bits select about one hit in eight for it.
        if ((h.bits & 7) == 0 && rise % 2 == 0 && dur % 2 == 0) scale = 2, rise /= 2, dur /= 2;
        // Bits 0 to 2 extend the duration, bit 3 the amplitude, bits 4 to 6 the rise time, and the
        // scale starts at bit 10. A duration of 140000 at scale 1 is stored as 8928 with a 2 here.
        // The loudest amplitudes need bit 3, as the raw value for 100 dB exceeds 65535.
        const unsigned ext = scale << 10 | (dur >> 16 & 7) | (amp >> 16 & 1) << 3 | (rise >> 16 & 7) << 4;

        const double kUv = step / std::pow(10.0, kChanGain / 20.0);
        // Works back from the energy in dB to the stored value. The added 0.5 aims at the middle
        // of a dB, away from the edges where rounding could change the result.
        const double e = std::pow(10.0, (h.energyDb + 0.5 - 20.0 * std::log10(kUv)) / 10.0) * kChanFreq1 / 1000.0;
        std::uint64_t mant = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::llround(e)));
        unsigned expo = 0;
        while (mant >= (1u << 27)) mant >>= 1, ++expo;
        // Each halving above dropped a low bit and raised the exponent, so the value is mant ×
        // 2^expo: 2^28 is stored as 2^26 with exponent 2.
        const auto packed = static_cast<std::uint32_t>(mant << 5 | expo);

        PutAlineTime(d, r.ticks);
        putLE16(d + 8, static_cast<std::uint16_t>(h.channel - 1));
        putLE16(d + 10, static_cast<std::uint16_t>(amp));
        putLE16(d + 12, static_cast<std::uint16_t>(dur));
        putLE16(d + 14, static_cast<std::uint16_t>(ext));
        putLE16(d + 16, static_cast<std::uint16_t>(rise));
        putLE16(d + 20, h.counts);
        putLE16(d + 26, static_cast<std::uint16_t>(packed));
        putLE16(d + 28, static_cast<std::uint16_t>(packed >> 16));
        return 30;
    }

    AmplitudeTable ampRaw_{};
};

// A-Line ISA: header parts, then fixed-size records by type; channel setups come first.
class AlineIsaWriter final : public FormatWriter {
public:
    using FormatWriter::FormatWriter;
    static constexpr unsigned kGainCode = 16;

    void Begin() override {
        std::vector<std::uint8_t> h(3844, 0);
        putLE32(&h[12], 0xAA01);
        const std::string label = kLabel;
        std::memcpy(&h[104], label.data(), label.size());
        putLE32(&h[1896], static_cast<std::uint32_t>(kStartEpoch));
        out_.bytes(h.data(), h.size());
        out_.le32(0x1313CFCF);
        out_.zeros(92);
        constexpr std::uint32_t kConfig = 64;
        out_.le32(1);
        out_.le32(kConfig);
        out_.le32(1);
        out_.le32(0);
        out_.le32(kConfig);
        out_.zeros(kConfig);
        // One setup record per channel, stamped with the start time. They use the gain code that
        // MakeTable assumes for the amplitudes.
        for (int c = 0; c < options_.channels; ++c) {
            std::array<std::uint8_t, 28> rec{};
            putLE32(&rec[0], 1);
            PutAlineTime(&rec[4], 0);
            putLE32(&rec[12], 2);
            rec[16] = static_cast<std::uint8_t>(c);
            putLE16(&rec[18], kGainCode);
            rec[23] = 1;
            out_.bytes(rec.data(), rec.size());
            Count(Rec::kSetup);
        }
    }

    void Write(const SynthRecord& r) override {
        std::array<std::uint8_t, 48> rec{};
        std::size_t size = 0;
        if (r.kind == Rec::kHit) {
            const SynthHit& h = r.hit;
            // About one hit in four takes the short form, which has the same layout without the
            // last four bytes.
            const bool shortForm = (h.bits >> 8 & 3) == 0;
            putLE32(&rec[0], shortForm ? 0 : 4);
            size = shortForm ? 44 : 48;
            rec[12] = static_cast<std::uint8_t>(h.channel - 1);
            // Fits 16 bits: even 100 dB needs a raw value of only about 22000 with this
            // calibration.
            putLE16(&rec[14], static_cast<std::uint16_t>(ampRaw_[h.amplitude]));
            putLE16(&rec[16], h.energy);
            putLE32(&rec[20], h.duration);
            putLE16(&rec[24], h.riseTime);
            putLE16(&rec[28], h.counts);
        } else if (r.kind == Rec::kParametric || r.kind == Rec::kDemandParametric) {
            putLE32(&rec[0], 3);
            size = 28;
            putLE16(&rec[12], Clamp<std::uint16_t>(r.volts * 1000.0, 0, 65535));
        } else {
            // Other kinds are left out and not counted, so the summary shows no comments or time
            // marks for this format.
            return;
        }
        PutAlineTime(&rec[4], r.ticks);
        Timed(r.ticks);
        out_.bytes(rec.data(), size);
        Count(r.kind);
    }

    void End() override {}

private:
    // Inverse of the reader's 20·log10(raw) + offset with the default calibration, mode 1.
    static AmplitudeTable MakeTable() {
        // About 7.75 dB from the converter step and 16 × 0.375 = 6 dB from the gain code.
        const double offset = 20.0 * std::log10(1221.0 * 1000.0 / 1000.0 / 100.0 / 5.0) + kGainCode * 0.375;
        auto dbOf = [offset](std::uint32_t raw) { return 20.0 * std::log10(static_cast<double>(raw)) + offset; };
        AmplitudeTable t{};
        for (unsigned db = 40; db <= 100; ++db) t[db] = MidRaw(dbOf, std::pow(10.0, (db - offset) / 20.0), db);
        return t;
    }
    const AmplitudeTable ampRaw_ = MakeTable();
};

// A new format needs a case here and an entry in kFormatNames.
std::unique_ptr<FormatWriter> MakeFormatWriter(ByteSink& sink, const SynthOptions& o) {
    switch (o.format) {
    case SynthFormat::kDisp: return std::make_unique<DispWriter>(sink, o);
    case SynthFormat::kSpartan: return std::make_unique<SpartanWriter>(sink, o);
    case SynthFormat::kAlinePci: return std::make_unique<AlinePciWriter>(sink, o);
    case SynthFormat::kAlineIsa: return std::make_unique<AlineIsaWriter>(sink, o);
    }
    return nullptr;
}

struct FormatName {
    SynthFormat format;
    const char* name;
};
constexpr FormatName kFormatNames[] = {
    {SynthFormat::kDisp, "disp"},
    {SynthFormat::kSpartan, "spartan"},
    {SynthFormat::kAlinePci, "aline-pci"},
    {SynthFormat::kAlineIsa, "aline-isa"},
};

}  // namespace

// The name must match exactly, including case; anything else gives an empty result.
std::optional<SynthFormat> ParseSynthFormat(std::string_view name) {
    for (const FormatName& f : kFormatNames) {
        if (name == f.name) return f.format;
    }
    return std::nullopt;
}

const char* SynthFormatName(SynthFormat format) {
    for (const FormatName& f : kFormatNames) {
        if (f.format == format) return f.name;
    }
    return "";
}

int SynthMaxChannels(SynthFormat format) { return format == SynthFormat::kAlineIsa ? 32 : 128; }

// Options and path are checked before the output is opened, so a bad request throws without
// touching the target. Failures are reported as ESynthError.
SynthSummary WriteSynthFile(const SynthOptions& options, const std::string& path) {
    namespace fs = std::filesystem;
    if (options.hits < 0 || options.hits > kSynthMaxHits) {
        throw ESynthError("The number of hits must be between 0 and " + std::to_string(kSynthMaxHits));
    }
    const int maxChannels = SynthMaxChannels(options.format);
    if (options.channels < 1 || options.channels > maxChannels) {
        throw ESynthError("The number of channels must be between 1 and " + std::to_string(maxChannels) +
                          " for " + SynthFormatName(options.format) + " files");
    }
    if (path.empty()) throw ESynthError("No output file given");
    const fs::path out(path);
    std::error_code ec;
    // With the error code this overload does not throw; a path that does not exist counts as no
    // folder.
    if (fs::is_directory(out, ec)) throw ESynthError("Cannot write " + path + ": it is a folder");

    AtomicFile file(path);
    if (file.status() == AtomicFile::Status::kNotWritable)
        throw ESynthError("Cannot write " + path + ": the file is read-only");
    if (!file.IsOpen()) throw ESynthError("Cannot write " + path + ": " + std::strerror(errno));

    ByteSink sink(file.Stream(), path);
    auto writer = MakeFormatWriter(sink, options);
    writer->Begin();
    Scenario scenario(options);
    // Reused for all records. Next leaves the hit fields of an earlier record in place, so writers
    // may read hit only when the kind is kHit.
    SynthRecord record;
    while (scenario.Next(record)) writer->Write(record);
    writer->End();
    // Bytes still gathered in the sink must reach the stream before Commit. An exception on the
    // way here skips Commit.
    sink.Flush();
    if (!file.Commit()) sink.Fail();
    return writer->Summary();
}

}  // namespace ae
