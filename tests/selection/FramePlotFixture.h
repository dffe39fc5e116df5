#pragma once
// A plot without a window for frame finishing, and the protocol's messages without their
// date and time.
#include <string>
#include <vector>

#include "datafiles/LMShortHit.h"
#include "selection/TFrame.h"
#include "shell/AProtocol.h"

namespace ae::test {

// A plot 100 px wide: x pixel p is p/10 s, y pixel p is amplitude 100 - p.
class FakePlot final : public TFramePlot {
public:
    std::uint32_t FrameXParam() const override { return kParTime; }
    std::uint32_t FrameYParam() const override { return kParAmplitude; }
    std::string FrameXName() const override { return "Time"; }
    std::string FrameYName() const override { return "Amplitude"; }
    double FrameXValueAt(std::int32_t px) const override { return px / 10.0; }
    double FrameYValueAt(std::int32_t py) const override { return 100.0 - py; }
};

inline std::vector<std::string> Messages(const AProtocol& p) {
    std::vector<std::string> m;
    for (const auto& line : p.lines) m.push_back(line.substr(line.find('\t') + 1));
    return m;
}

}  // namespace ae::test
