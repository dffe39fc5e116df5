/*
 * Gives an in-memory record as a number for one parameter code, or as text columns for a listing.
 * The header and the lines walk the same column table and pick from it with a bit mask, so titles
 * and values line up when both get the same mask and no value outgrows its column. Records are
 * only read here, never changed.
 */
#include "datafiles/LMShortHit.h"

#include <iomanip>
#include <ostream>

namespace ae {
namespace {

// Listing columns in their fixed order, whatever the order of the bits.
struct ListColumn {
    std::uint32_t bit;
    const char* title;
    int width;
};
// A column added here needs a case in ListLine too; without one, the width set for it would stay
// pending and pad whatever is printed next.
constexpr ListColumn kListColumns[] = {
    {kParTime, "Time (sec.)", 14}, {kParChannel, "Chn", 4},     {kParRiseTime, "Rise", 6},
    {kParCounts, "Count", 6},      {kParDuration, "Durat", 7},  {kParEnergy, "Ener", 6},
    {kParAmplitude, "Amp", 4},     {kParFrequency, "Freq", 7},  {kParParametric, "Prm", 8},
};

}  // namespace

const char* RecordKindName(std::int32_t kind) {
    static const char* const names[] = {"Hit",        "TestStop", "TestResume",
                                        "TestPause",  "Comment",  "Parametric",
                                        "TimeMark",   "Other",    "Empty"};
    // Kinds index the table, so the names must keep the order of RecordKind: 8 gives "Empty",
    // while -1 or 9 gives "Other".
    return kind >= 0 && kind <= kEmpty ? names[kind] : "Other";
}

double LMShortHit::Param(std::uint32_t code) const {
    switch (code) {
        // One per record, so a sum of this parameter over records is their number.
        case kParCount: return 1;
        case kParTime: return static_cast<double>(time.Seconds());
        case kParChannel: return channel;
        case kParRiseTime: return riseTime;
        case kParCounts: return counts;
        case kParEnergy: return energy;
        case kParDuration: return duration;
        case kParAmplitude: return amplitude;
        case kParParametric: return parametric;
        case kParFrequency: return FrequencyOf(counts, duration);
        default: return 0;
    }
}

void LMShortHit::ListHeader(std::ostream& out, std::uint32_t columns) const {
    for (const ListColumn& c : kListColumns) {
        if (columns & c.bit) out << std::setw(c.width) << c.title;
    }
}

void LMShortHit::ListLine(std::ostream& out, std::uint32_t columns) const {
    const auto flags = out.flags();
    const auto precision = out.precision();
    for (const ListColumn& c : kListColumns) {
        if (!(columns & c.bit)) continue;
        out << std::setw(c.width);
        switch (c.bit) {
            case kParTime:
                out << std::fixed << std::setprecision(7) << static_cast<double>(time.Seconds());
                break;
            // Without the conversion a uint8_t prints as a character, channel 65 as "A".
            case kParChannel: out << unsigned{channel}; break;
            case kParRiseTime: out << riseTime; break;
            case kParCounts: out << counts; break;
            case kParDuration: out << duration; break;
            case kParEnergy: out << energy; break;
            case kParAmplitude: out << unsigned{amplitude}; break;
            case kParFrequency:
                out << std::fixed << std::setprecision(1) << FrequencyOf(counts, duration);
                break;
            case kParParametric:
                out << std::fixed << std::setprecision(2) << parametric;
                break;
        }
    }
    // The fixed flag and the precision stay on a stream, unlike the width, so the caller's
    // settings are put back.
    out.flags(flags);
    out.precision(precision);
}

}  // namespace ae
