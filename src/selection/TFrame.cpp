/*
 * Orders rectangle corners, names plot axes and keeps the fixed set of frames, filled from slot 0
 * upwards.
 */
#include "selection/TFrame.h"

#include <algorithm>

namespace ae {

TRect TRect::Normalized() const {
    return TRect{std::min(left, right), std::min(top, bottom), std::max(left, right),
                 std::max(top, bottom)};
}

const char* AxisTitleOf(std::uint32_t code) {
    switch (code) {
        case kParTime: return "Time";
        case kParChannel: return "Channel";
        case kParRiseTime: return "Rise Time";
        case kParCounts: return "Counts";
        case kParDuration: return "Duration";
        case kParEnergy: return "Energy";
        case kParAmplitude: return "Amplitude";
        case kParParametric: return "Parametric 1";
        case kParFrequency: return "Frequency";
        default: return "AE Hits";
    }
}

// The caller's frame is not altered; the returned pointer refers to the stored copy and stays
// valid until Clear or RemoveLast frees it.
TFrame* TFrameArray::Add(const TFrame& frame) {
    if (Full()) return nullptr;
    auto& slot = slots_[static_cast<std::size_t>(count_)];
    slot = std::make_unique<TFrame>(frame);
    // Overwrites whatever slot number was copied in.
    slot->slot = count_;
    ++count_;
    return slot.get();
}

int TFrameArray::Clear() {
    const int freed = count_;
    for (auto& s : slots_) s.reset();
    count_ = 0;
    return freed;
}

}  // namespace ae
