#include "selection/DataListing.h"

#include <charconv>
#include <cstdio>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace ae {

const char* const kCsvHeader =
    "record,kind,time_s,channel,rise_us,counts_to_peak,counts,energy,duration_us,amplitude_db,"
    "frequency_khz,parametric";

void ForEachListedHit(const LMDataSet& ds, const ListingOptions& opt,
                      const std::function<void(const ListedHit&)>& visit) {
    EventScan scan(opt.eventWindow);
    std::size_t listed = 0;
    const auto records = ds.Records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (opt.maxLines != 0 && listed >= opt.maxLines) return;
        const LMShortHit& h = records[i];
        if (h.kind != kHit || h.IsDeleted()) continue;
        EventClass cls = kFirstHit;
        if (opt.eventMode) cls = scan.Next(h);
        if (!opt.everyHit && h.frames == 0) continue;
        if (cls == kLockedOutHit || (cls == kSecondHit && !opt.shadows)) continue;
        ++listed;
        visit(ListedHit{i, &h, cls, opt.eventMode ? scan.DelayMicroseconds() : 0});
    }
}

std::string ListingHeader(const ListingOptions& opt) {
    std::ostringstream s;
    s << std::setw(6) << "Num";
    LMShortHit{}.ListHeader(s, kAllListColumns);
    if (opt.eventMode) s << std::setw(6) << "dT";
    return s.str();
}

std::string ListingLine(const ListedHit& h, std::size_t number, const ListingOptions& opt) {
    std::ostringstream s;
    s << std::setw(6) << number;
    h.hit->ListLine(s, kAllListColumns);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%8.2f", opt.parametric(h.hit->parametric));
    s << buf;
    if (opt.eventMode && h.eventClass == kSecondHit) s << std::setw(6) << h.delayUs;
    return s.str();
}

LineColour ListingColour(const ListedHit& h, const ListingOptions& opt) {
    if (!opt.eventMode) return LineColour::Black;
    return h.eventClass == kSecondHit ? LineColour::Blue : LineColour::Red;
}

std::size_t WriteListing(const LMDataSet& ds, const ListingOptions& opt, std::ostream& out) {
    out << ListingHeader(opt) << '\n';
    std::size_t n = 0;
    ForEachListedHit(ds, opt, [&](const ListedHit& h) { out << ListingLine(h, ++n, opt) << '\n'; });
    return n;
}

namespace {

template <typename... Format>
void AppendNumber(std::string& line, auto value, Format... format) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, format...);
    line.append(buf, r.ptr);
}

}  // namespace

void WriteCsvLine(std::ostream& out, std::size_t record, const LMShortHit& h) {
    // Locale-independent numbers: scripts read this.
    std::string line;
    line.reserve(128);
    AppendNumber(line, record);
    line += ',';
    line += RecordKindName(h.kind);
    line += ',';
    AppendNumber(line, static_cast<double>(h.time.Ticks()) / kTicksPerSecond,
                 std::chars_format::fixed, 7);
    for (unsigned v :
         {unsigned{h.channel}, unsigned{h.riseTime}, unsigned{h.countsToPeak}, unsigned{h.counts},
          unsigned{h.energy}, unsigned{h.duration}, unsigned{h.amplitude}}) {
        line += ',';
        AppendNumber(line, v);
    }
    line += ',';
    AppendNumber(line, FrequencyOf(h.counts, h.duration), std::chars_format::fixed, 1);
    line += ',';
    AppendNumber(line, static_cast<double>(h.parametric), std::chars_format::fixed, 3);
    line += '\n';
    out << line;
}

void WriteCsv(const LMDataSet& ds, std::ostream& out) {
    out << kCsvHeader << '\n';
    const auto records = ds.Records();
    for (std::size_t i = 0; i < records.size(); ++i) WriteCsvLine(out, i, records[i]);
}

}  // namespace ae
