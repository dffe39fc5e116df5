#pragma once
// The listing of framed hits (the data view's lines) and the CSV dump of a data set.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "datafiles/LMDataSet.h"
#include "selection/EventScan.h"

namespace ae {

// Every column of LMShortHit::ListLine.
inline constexpr std::uint32_t kAllListColumns = kParTime | kParChannel | kParRiseTime |
                                                 kParCounts | kParDuration | kParEnergy |
                                                 kParAmplitude | kParFrequency | kParParametric;

// Parametric reading to engineering units: (data / divV + shiftV) / divP + shiftP.
struct ParametricScale {
    double divV = 1.0, shiftV = 0.0, divP = 1.0, shiftP = 0.0;
    double operator()(double data) const { return (data / divV + shiftV) / divP + shiftP; }
};

struct ListingOptions {
    bool eventMode = false;
    bool shadows = false;   // list second hits too (event mode)
    bool everyHit = false;  // treat every hit as framed
    EventWindow eventWindow{};
    ParametricScale parametric{};
    std::size_t maxLines = 0;  // 0: no limit
};

// value in fixed notation with 0 to 8 decimals (more: the general formatter), the same text as
// std::to_chars(first, last, value, std::chars_format::fixed, decimals) and printf "%.*f";
// first needs kFixedRoom bytes. Returns the end of the text.
inline constexpr std::size_t kFixedRoom = 400;
char* ToCharsFixed(char* first, double value, int decimals);

enum class LineColour { Black, Red, Blue };

// One listed hit: its record index, event class (kFirstHit outside event mode) and delay.
struct ListedHit {
    std::size_t record;
    const LMShortHit* hit;
    EventClass eventClass;
    std::uint64_t delayUs;
};

// Visits the hits the listing shows, in file order: hits that are not deleted and are framed
// (or every hit); in event mode first hits, and second hits when shadows are listed; never
// locked-out hits. The event scan sees every non-deleted hit. Throws ELMData on hits out of
// time order after visiting those before.
void ForEachListedHit(const LMDataSet& ds, const ListingOptions& opt,
                      const std::function<void(const ListedHit&)>& visit);

// "   Num" + column titles (+ "    dT" in event mode).
std::string ListingHeader(const ListingOptions& opt);
// The line of one listed hit, numbered from 1, and its colour.
std::string ListingLine(const ListedHit& h, std::size_t number, const ListingOptions& opt);
LineColour ListingColour(const ListedHit& h, const ListingOptions& opt);

// Header and one line per listed hit; returns the number of lines. Lines written before a
// time-order error stay in out.
std::size_t WriteListing(const LMDataSet& ds, const ListingOptions& opt, std::ostream& out);

// "record,kind,time_s,channel,rise_us,counts_to_peak,counts,energy,duration_us,amplitude_db,
// frequency_khz,parametric"
extern const char* const kCsvHeader;
// Header and one CSV line per listed hit (what WriteListing lists); lines written before a
// time-order error stay in out.
void WriteListedCsv(const LMDataSet& ds, const ListingOptions& opt, std::ostream& out);
// Header and every record of every kind, in file order.
void WriteCsv(const LMDataSet& ds, std::ostream& out);

}  // namespace ae
