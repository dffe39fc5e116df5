#pragma once
// The test setup of the analysis program: test label, threshold, pressure holds, event
// times, parametric conversion, MONPAC+ and Local/Dynamic settings; kept in an INI file.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/NumberText.h"

namespace ae {

class UserPrompt;

// One pressure hold: times in seconds of test time.
struct AHold {
    std::string label;
    float pressure = 0.0f;
    float start = 0.0f;
    float length = 0.0f;
    float delay = 0.0f;
    bool operator==(const AHold&) const = default;
};

class ATestSetup {
public:
    std::string fileName;              // INI file the setup was last loaded from
    std::string testLabel = "Default test";
    bool showHolds = true;             // draw the holds on time plots
    std::int32_t testThreshold = 50;   // dB, kept and shown only
    std::vector<AHold> holds;          // in order
    std::uint32_t mpt = 5000;          // maximum propagation time, us
    std::uint32_t lockout = 20000;     // lockout time, us
    double divV = 1.0;                 // parametric: system to volts divisor
    double shiftV = 0.0;               // volts offset
    double divP = 1.0;                 // volts to engineering units divisor
    double shiftP = 0.0;               // engineering units offset
    std::int32_t evalThreshold = 50;   // MONPAC+ evaluation threshold, dB
    std::int32_t hiAmpLevel = 65;      // MONPAC+ high amplitude level, dB
    std::int32_t sevHits = 10;         // highest-energy events for the severity
    std::int32_t hstLimit1 = 10;       // historic index rules
    std::int32_t hstLimit2 = 15;
    std::int32_t hstLimit3 = 75;
    std::int32_t hstLimit4 = 1000;
    std::int32_t hstK2 = 0;            // kept and shown only
    std::int32_t hstK3 = 15;
    float hstK4 = 0.8f;
    std::int32_t hstK5 = 200;
    double ldExponent = 4.0;           // exponent of the V calculation
    std::int32_t class1 = 10;          // Local/Dynamic class limits
    std::int32_t class2 = 100;
    std::int32_t class3 = 1000;

    std::uint32_t HoldCount() const { return static_cast<std::uint32_t>(holds.size()); }
    void ClearHolds() { holds.clear(); }

    // Parametric conversion: ParV = data / DivV + ShiftV; ParP = ParV / DivP + ShiftP.
    double ParV(double data) const { return data / divV + shiftV; }
    double ParP(double data) const { return ParV(data) / divP + shiftP; }

    // Loads the INI file at path. A file without a non-empty section "VLTWIN" (or a missing
    // file) is not a test setup: the warning "StrUnknINI" / "StrWarning" goes to prompt
    // (when given), the setup stays unchanged and the result is false.
    bool Load(const std::string& path, UserPrompt* prompt);
    // Writes the setup to path (keys in their fixed order, floats with decimalSeparator).
    // The file is replaced only once wholly written; false when it cannot be written.
    // The file name is not changed.
    bool Save(const std::string& path, char decimalSeparator) const;
    bool Save(const std::string& path) const;
};

// The setup read at start-up: the program's own path with its extension replaced by ".INI".
std::string DefaultTestSetupPath(const std::string& programPath);

}  // namespace ae
