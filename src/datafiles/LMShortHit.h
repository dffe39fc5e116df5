#pragma once
// Record kinds, parameter codes and the compact in-memory record of every format.
#include <cstdint>
#include <iosfwd>
#include <type_traits>

#include "datafiles/AETime.h"

namespace ae {

enum RecordKind : std::int32_t {
    kHit = 0,
    kTestStop = 1,
    kTestResume = 2,
    kTestPause = 3,
    kComment = 4,
    kParametric = 5,
    kTimeMark = 6,
    kOther = 7,
    kEmpty = 8,
};
const char* RecordKindName(std::int32_t kind);  // "Hit", "TestStop" …

// One-bit codes naming a parameter of a record.
enum ParamCode : std::uint32_t {
    kParCount = 0,
    kParTime = 1,
    kParChannel = 2,
    kParSequence = 4,
    kParRiseTime = 8,
    kParCountsToPeak = 16,
    kParCounts = 32,
    kParEnergy = 64,
    kParDuration = 128,
    kParAmplitude = 256,
    kParDP = 512,
    kParRMS = 1024,
    kParParametric = 2048,
    kParGain = 4096,
    kParThreshold = 8192,
    kParFrequency = 16384,
};

// Selection bits of `status`.
inline constexpr std::uint32_t kStatusGrouped = 1u << 0;
inline constexpr std::uint32_t kStatusDeleted = 1u << 1;

// Frequency in kHz from counts and duration (µs); a hit of duration 0 has frequency 0.
inline double FrequencyOf(double counts, double duration) {
    return duration == 0 ? 0.0 : counts / duration * 1000.0;
}

struct LMRec {
    std::int32_t kind = kEmpty;
    std::uint16_t frames = 0;   // one bit per frame slot
    std::uint32_t status = 0;   // kStatusGrouped, kStatusDeleted
    AETime time{};
};

// The record the data set keeps, one per file record.
struct LMShortHit : LMRec {
    std::uint8_t channel = 0;
    std::uint8_t amplitude = 0;
    std::uint16_t riseTime = 0;
    std::uint16_t counts = 0;
    std::uint16_t countsToPeak = 0;
    std::uint16_t energy = 0;
    std::uint32_t duration = 0;
    float parametric = 0;

    bool IsHit() const { return kind == kHit; }
    bool IsDeleted() const { return (status & kStatusDeleted) != 0; }
    bool IsGrouped() const { return (status & kStatusGrouped) != 0; }

    // Value of one parameter by ParamCode; codes the data set does not keep give 0.
    double Param(std::uint32_t code) const;

    // Listing of the data view; neither ends the line.
    void ListHeader(std::ostream& out, std::uint32_t columns) const;
    void ListLine(std::ostream& out, std::uint32_t columns) const;
};
static_assert(std::is_trivially_copyable_v<LMShortHit>);
static_assert(sizeof(LMShortHit) <= 40);

}  // namespace ae
