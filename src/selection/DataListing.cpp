/*
 * Turns the records of a data set into two texts: a fixed-width listing of hits and CSV.
 * ForEachListedHit decides which hits appear and hands them one by one to a visitor, which formats
 * each line straight into raw character memory with the Put helpers and ToCharsFixed. TextBuffer
 * collects those lines and passes them to the stream in large blocks. WriteCsv goes round that
 * selection and writes every record, on several cores when there are enough of them.
 */
#include "selection/DataListing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include "base/ParallelRuns.h"

namespace ae {

// The column order has to match the order in which PutCsvLine writes its twelve fields.
const char* const kCsvHeader =
    "record,kind,time_s,channel,rise_us,counts_to_peak,counts,energy,duration_us,amplitude_db,"
    "frequency_khz,parametric";

void ForEachListedHit(const LMDataSet& ds, const ListingOptions& opt,
                      const std::function<void(const ListedHit&)>& visit) {
    EventScan scan(opt.eventWindow);
    std::size_t listed = 0;
    const auto records = ds.Records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The limit counts hits passed to the visitor, not records read; 0 means no limit.
        if (opt.maxLines != 0 && listed >= opt.maxLines) return;
        const LMShortHit& h = records[i];
        if (h.kind != kHit || h.IsDeleted()) continue;
        EventClass cls = kFirstHit;
        // The scan is fed before the frames test below, so a hit that is then left out for having
        // no frames has still taken part in classifying the others.
        if (opt.eventMode) cls = scan.Next(h);
        if (!opt.everyHit && h.frames == 0) continue;
        // Without event mode the class stays kFirstHit, so this line drops nothing then.
        if (cls == kLockedOutHit || (cls == kSecondHit && !opt.shadows)) continue;
        ++listed;
        visit(ListedHit{i, &h, cls, opt.eventMode ? scan.DelayMicroseconds() : 0});
    }
}

// The widths of the first and last columns repeat those in PutListingLine; change them together.
std::string ListingHeader(const ListingOptions& opt) {
    std::ostringstream s;
    s << std::setw(6) << "Num";
    LMShortHit{}.ListHeader(s, kAllListColumns);
    if (opt.eventMode) s << std::setw(6) << "dT";
    return s.str();
}

// Writes no terminating zero and returns the end of the text; the caller provides kFixedRoom
// bytes. The product magnitude * scale may itself be rounded, so the fused operations below decide
// from its exact value: 2.675 with 2 decimals multiplies to 267.5, but the stored double lies
// slightly below 2.675, so half comes out negative and the text is "2.67".
char* ToCharsFixed(char* first, double value, int decimals) {
    static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    // Zero marks a number of decimals outside the table. The negated comparison below is also true
    // for NaN, which therefore takes the general formatter too.
    const double scale = decimals >= 0 && decimals <= 8 ? kScale[decimals] : 0;
    const double magnitude = std::fabs(value);
    // Outside the range where k / scale is exact in integers: the general formatter.
    if (scale == 0 || !(magnitude * scale < 1e15))
        return std::to_chars(first, first + kFixedRoom, value, std::chars_format::fixed, decimals).ptr;
    // k = floor(|v| * scale), made exact with fused multiply-adds (their sign is exact).
    auto k = static_cast<std::int64_t>(magnitude * scale);
    while (k > 0 && std::fma(magnitude, scale, -static_cast<double>(k)) < 0) --k;
    while (std::fma(magnitude, scale, -static_cast<double>(k + 1)) >= 0) ++k;
    // Round to nearest, exact ties to even, as printf does.
    const double half = std::fma(magnitude, scale, -(static_cast<double>(k) + 0.5));
    // An exact tie moves only an odd k: 0.125 with 2 decimals stays at 12 and gives "0.12", while
    // 0.375 goes from 37 to 38 and gives "0.38".
    if (half > 0 || (half == 0 && (k & 1))) ++k;
    char* p = first;
    // Taken from the sign bit, so a negative value that rounds to zero keeps its minus: -0.04 with
    // 1 decimal gives "-0.0".
    if (std::signbit(value)) *p++ = '-';
    const auto unit = static_cast<std::int64_t>(scale);
    p = std::to_chars(p, p + 24, static_cast<std::uint64_t>(k / unit)).ptr;
    if (decimals > 0) {
        *p++ = '.';
        auto frac = static_cast<std::uint64_t>(k % unit);
        // Filled from the last digit backwards, which keeps leading zeros: 3.05 with 2 decimals
        // has k = 305, frac = 5, and the digits "05".
        for (int d = decimals - 1; d >= 0; --d, frac /= 10) p[d] = static_cast<char>('0' + frac % 10);
        p += decimals;
    }
    return p;
}

namespace {

// Room for the longest line: a double in fixed notation takes up to 310 characters.
constexpr std::size_t kLineRoom = 2048;

// Text gathered in one large buffer and written to the stream in big pieces.
class TextBuffer {
public:
    explicit TextBuffer(std::ostream& out) : out_(out), buf_(std::make_unique<char[]>(kSize)) {}
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    // Where the next line goes, with at least kLineRoom bytes free.
    char* Line() {
        if (kSize - used_ < kLineRoom) Flush();
        return buf_.get() + used_;
    }
    // The end must lie in the line last obtained from Line(), because the fill level is measured
    // from the start of the buffer.
    void Done(const char* end) { used_ = static_cast<std::size_t>(end - buf_.get()); }
    // There is no flush on destruction; Buffered makes the final call.
    void Flush() {
        out_.write(buf_.get(), static_cast<std::streamsize>(used_));
        used_ = 0;
    }

private:
    static constexpr std::size_t kSize = 1u << 20;
    std::ostream& out_;
    std::unique_ptr<char[]> buf_;
    std::size_t used_ = 0;
};

// The text right-aligned in width columns (wider texts as they are), as setw would.
char* PutRight(char* p, std::size_t width, const char* tmp, const char* end) {
    const auto n = static_cast<std::size_t>(end - tmp);
    if (n < width) {
        std::memset(p, ' ', width - n);
        p += width - n;
    }
    std::memcpy(p, tmp, n);
    return p + n;
}

char* PutRight(char* p, std::size_t width, std::uint64_t value) {
    char tmp[24];
    return PutRight(p, width, tmp, std::to_chars(tmp, tmp + sizeof tmp, value).ptr);
}

char* PutRight(char* p, std::size_t width, double value, int decimals) {
    char tmp[kFixedRoom];
    return PutRight(p, width, tmp, ToCharsFixed(tmp, value, decimals));
}

char* Put(char* p, std::uint64_t value) { return std::to_chars(p, p + 24, value).ptr; }

// The columns of kAllListColumns, as LMShortHit::ListLine writes them.
char* PutListingLine(char* p, const ListedHit& l, std::size_t number, const ListingOptions& opt) {
    const LMShortHit& h = *l.hit;
    p = PutRight(p, 6, number);
    p = PutRight(p, 14, static_cast<double>(h.time.Seconds()), 7);
    p = PutRight(p, 4, unsigned{h.channel});
    p = PutRight(p, 6, unsigned{h.riseTime});
    p = PutRight(p, 6, unsigned{h.counts});
    p = PutRight(p, 7, unsigned{h.duration});
    p = PutRight(p, 6, unsigned{h.energy});
    p = PutRight(p, 4, unsigned{h.amplitude});
    p = PutRight(p, 7, FrequencyOf(h.counts, h.duration), 1);
    p = PutRight(p, 8, static_cast<double>(h.parametric), 2);
    p = PutRight(p, 8, opt.parametric(h.parametric), 2);
    // Only second hits carry a delay; other lines simply end before the dT column.
    if (opt.eventMode && l.eventClass == kSecondHit) p = PutRight(p, 6, l.delayUs);
    return p;
}

// Ends the line itself, unlike PutListingLine, whose callers add the newline where they want one.
char* PutCsvLine(char* p, std::size_t record, const LMShortHit& h) {
    // Locale-independent numbers: scripts read this.
    p = Put(p, record);
    *p++ = ',';
    const char* kind = RecordKindName(h.kind);
    const std::size_t n = std::strlen(kind);
    std::memcpy(p, kind, n);
    p += n;
    *p++ = ',';
    p = ToCharsFixed(p, static_cast<double>(h.time.Ticks()) / kTicksPerSecond, 7);
    for (unsigned v :
         {unsigned{h.channel}, unsigned{h.riseTime}, unsigned{h.countsToPeak}, unsigned{h.counts},
          unsigned{h.energy}, unsigned{h.duration}, unsigned{h.amplitude}}) {
        *p++ = ',';
        p = Put(p, v);
    }
    *p++ = ',';
    p = ToCharsFixed(p, FrequencyOf(h.counts, h.duration), 1);
    *p++ = ',';
    p = ToCharsFixed(p, static_cast<double>(h.parametric), 3);
    *p++ = '\n';
    return p;
}

// Runs the listing's visits into a buffer; what was gathered before an error is written too.
template <typename Visit>
void Buffered(std::ostream& out, Visit&& visit) {
    TextBuffer buf(out);
    try {
        visit(buf);
    } catch (...) {
        buf.Flush();
        throw;
    }
    buf.Flush();
}

}  // namespace

std::string ListingLine(const ListedHit& h, std::size_t number, const ListingOptions& opt) {
    char line[kLineRoom];
    return std::string(line, PutListingLine(line, h, number, opt));
}

LineColour ListingColour(const ListedHit& h, const ListingOptions& opt) {
    if (!opt.eventMode) return LineColour::Black;
    return h.eventClass == kSecondHit ? LineColour::Blue : LineColour::Red;
}

// Returns the number of hits written, without the header; the same counter numbers the lines from
// 1, whereas the CSV shows the record's index.
std::size_t WriteListing(const LMDataSet& ds, const ListingOptions& opt, std::ostream& out) {
    out << ListingHeader(opt) << '\n';
    std::size_t n = 0;
    Buffered(out, [&](TextBuffer& buf) {
        ForEachListedHit(ds, opt, [&](const ListedHit& h) {
            char* p = PutListingLine(buf.Line(), h, ++n, opt);
            *p++ = '\n';
            buf.Done(p);
        });
    });
    return n;
}

void WriteListedCsv(const LMDataSet& ds, const ListingOptions& opt, std::ostream& out) {
    out << kCsvHeader << '\n';
    Buffered(out, [&](TextBuffer& buf) {
        ForEachListedHit(ds, opt, [&](const ListedHit& h) {
            buf.Done(PutCsvLine(buf.Line(), h.record, *h.hit));
        });
    });
}

void WriteCsv(const LMDataSet& ds, std::ostream& out) {
    out << kCsvHeader << '\n';
    const auto records = ds.Records();
    // Chunks of records formatted on several cores, a batch at a time, and written in order
    // while the next batch is formatted.
    constexpr std::size_t kChunk = 16384;
    // Rounded up, so 16385 records make 2 chunks.
    const std::size_t chunks = (records.size() + kChunk - 1) / kChunk;
    const std::size_t width = ParallelWidth(8);
    if (chunks < 2 || width < 2) {
        Buffered(out, [&](TextBuffer& buf) {
            for (std::size_t i = 0; i < records.size(); ++i)
                buf.Done(PutCsvLine(buf.Line(), i, records[i]));
        });
        return;
    }
    // A CSV line takes at most 200 characters; the last needs room for a whole number after it.
    constexpr std::size_t kCsvLineMax = 256;
    struct Text {
        // Left uninitialised; only the first size bytes are ever written out.
        std::unique_ptr<char[]> data = std::make_unique_for_overwrite<char[]>(kChunk * kCsvLineMax + kFixedRoom);
        std::size_t size = 0;
    };
    const auto format = [&](std::size_t chunk, Text& text) {
        const std::size_t from = chunk * kChunk, to = std::min(records.size(), from + kChunk);
        char* p = text.data.get();
        for (std::size_t i = from; i < to; ++i) p = PutCsvLine(p, i, records[i]);
        text.size = static_cast<std::size_t>(p - text.data.get());
    };
    // Two sets of buffers, so that run 0 reads one while the other runs fill the other.
    std::vector<Text> ready(width), next(width);
    std::size_t readyCount = 0;
    // With 5 chunks and a width of 2, the passes format chunks 0-1, 2-3, 4 and none, each writing
    // what the pass before formatted; the fourth only writes chunk 4.
    for (std::size_t first = 0; first < chunks || readyCount > 0; first += width) {
        // The test also keeps the unsigned chunks - first from wrapping once first has passed the
        // end.
        const std::size_t count = first < chunks ? std::min(width, chunks - first) : 0;
        // Run 0 writes the batch formatted before; the others format the next one.
        RunInParallel(count + 1, [&](std::size_t run) {
            if (run > 0) return format(first + run - 1, next[run - 1]);
            for (std::size_t k = 0; k < readyCount; ++k)
                out.write(ready[k].data.get(), static_cast<std::streamsize>(ready[k].size));
        }, static_cast<unsigned>(count + 1));
        // Needs every run to have finished. Swapping hands the written buffers back for the next
        // batch without allocating again.
        std::swap(ready, next);
        readyCount = count;
    }
}

}  // namespace ae
