#pragma once
// A frame: a rectangle drawn on a plot that selects the hits whose two plot parameters lie
// within its value ranges (bounds inclusive) on the channels enabled when it was finished.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "datafiles/LMShortHit.h"

namespace ae {

inline constexpr int kMaxChannel = 128;
inline constexpr int kFrameSlots = 8;

// 128 channel bits, bit c-1 for channel c, as eight 16-bit words.
struct ChannelMask {
    std::array<std::uint16_t, 8> words{};

    static ChannelMask All() {
        ChannelMask m;
        m.words.fill(0xFFFF);
        return m;
    }
    static ChannelMask None() { return {}; }
    // False for channel 0 and channels above 128.
    bool Has(int channel) const {
        if (channel < 1 || channel > kMaxChannel) return false;
        const unsigned b = static_cast<unsigned>(channel - 1);
        return (words[b >> 4] >> (b & 15) & 1u) != 0;
    }
    void Set(int channel, bool on = true) {
        if (channel < 1 || channel > kMaxChannel) return;
        const unsigned b = static_cast<unsigned>(channel - 1);
        const auto bit = static_cast<std::uint16_t>(1u << (b & 15));
        words[b >> 4] = static_cast<std::uint16_t>(on ? words[b >> 4] | bit : words[b >> 4] & ~bit);
    }
    bool Empty() const {
        for (auto w : words)
            if (w) return false;
        return true;
    }
    friend bool operator==(const ChannelMask&, const ChannelMask&) = default;
};

struct TRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    // left <= right and top <= bottom.
    TRect Normalized() const;
    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TPoint {
    std::int32_t x = 0, y = 0;
};

// What a plot offers to frame finishing: its parameters, its axis titles and its
// conversions from pixels to values. The plot base implements it.
class TFramePlot {
public:
    virtual ~TFramePlot() = default;
    virtual std::uint32_t FrameXParam() const = 0;
    virtual std::uint32_t FrameYParam() const = 0;
    virtual std::string FrameXName() const = 0;  // x axis title
    virtual std::string FrameYName() const = 0;
    virtual double FrameXValueAt(std::int32_t px) const = 0;
    virtual double FrameYValueAt(std::int32_t py) const = 0;
};

// Axis title of a parameter code: "Time", "Amplitude" … "AE Hits" for any other code.
const char* AxisTitleOf(std::uint32_t code);

// Whole-number parameters of a hit (time in ticks); 0 for the others.
inline std::uint64_t WholeValue(const LMShortHit& h, std::uint32_t code) {
    switch (code) {
        case kParCount: return 1;
        case kParTime: return h.time.Ticks();
        case kParChannel: return h.channel;
        case kParRiseTime: return h.riseTime;
        case kParCounts: return h.counts;
        case kParEnergy: return h.energy;
        case kParDuration: return h.duration;
        case kParAmplitude: return h.amplitude;
        default: return 0;
    }
}

// Value of a parameter of a hit, the same as LMShortHit::Param but inline for the passes
// over the whole data set; time in seconds as ticks / 4e6.
inline double HitValue(const LMShortHit& h, std::uint32_t code) {
    switch (code) {
        case kParTime: return static_cast<double>(h.time.Ticks()) / kTicksPerSecond;
        case kParParametric: return h.parametric;
        case kParFrequency: return FrequencyOf(h.counts, h.duration);
        default: return static_cast<double>(WholeValue(h, code));
    }
}

struct TFrame {
    TRect rect{};
    TPoint anchor{};
    bool drawing = false;
    const TFramePlot* owner = nullptr;  // only this plot draws the frame
    int slot = 0;
    std::uint32_t xParam = kParTime;
    std::uint32_t yParam = kParAmplitude;
    double xMin = 0, xMax = 0;
    double yMin = 0, yMax = 0;
    ChannelMask channels = ChannelMask::All();

    // Values and channel only; selection bits and the time window are the caller's.
    bool Contains(const LMShortHit& h) const {
        if (!channels.Has(h.channel)) return false;
        const double x = HitValue(h, xParam);
        const double y = HitValue(h, yParam);
        return xMin <= x && x <= xMax && yMin <= y && y <= yMax;
    }
};

// Exactly 8 slots; frames occupy slots 0..n-1 without gaps.
class TFrameArray {
public:
    int Count() const { return count_; }
    bool Full() const { return count_ == kFrameSlots; }
    // Stores a copy in the first empty slot and sets its slot index; null when full.
    TFrame* Add(const TFrame& frame);
    // Frees every frame; returns how many were freed.
    int Clear();
    // Frees the frame stored last (a frame that could not be applied).
    void RemoveLast() {
        if (count_ > 0) slots_[static_cast<std::size_t>(--count_)].reset();
    }
    const TFrame* operator[](int slot) const {
        return slot >= 0 && slot < count_ ? slots_[static_cast<std::size_t>(slot)].get() : nullptr;
    }
    TFrame* operator[](int slot) {
        return slot >= 0 && slot < count_ ? slots_[static_cast<std::size_t>(slot)].get() : nullptr;
    }
    std::uint8_t Mask() const { return static_cast<std::uint8_t>((1u << count_) - 1u); }
    // A plot going away: its frames stay in their slots but no plot draws them.
    void ForgetOwner(const TFramePlot* plot) {
        for (auto& f : slots_)
            if (f && f->owner == plot) f->owner = nullptr;
    }

private:
    std::array<std::unique_ptr<TFrame>, kFrameSlots> slots_{};
    int count_ = 0;
};

}  // namespace ae
