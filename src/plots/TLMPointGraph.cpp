#include "plots/TLMPointGraph.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <span>

#include "base/ParallelRuns.h"
#include "base/SweepGroup.h"
#include "base/Platform.h"
#include "datafiles/LoadWatch.h"
#include "plots/HitFields.h"
#include "evaluation/ATestSetup.h"
#include "selection/EventScan.h"
#include "selection/TCommonData.h"
#include "shell/AOptions.h"
#include "shell/AProtocol.h"

namespace ae {
namespace {

constexpr std::uint32_t kNothing = 0xFFFFFFFFu;
// Column keys of times before and past a time axis.
constexpr std::int64_t kBelow = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kPast = std::numeric_limits<std::int64_t>::max();

#if defined(__GNUC__)
#define AE_PER_HIT [[gnu::always_inline]] inline
#define AE_OFF_HIT_PATH [[gnu::noinline]]
#else
#define AE_PER_HIT inline
#define AE_OFF_HIT_PATH
#endif

// log10 of the whole values 0..65535 (0 taken as 1): most hit parameters are small integers.
const std::vector<double>& SmallLogs() {
    static const std::vector<double> table = [] {
        std::vector<double> t(65536);
        t[0] = 0;
        for (std::size_t v = 1; v < t.size(); ++v) t[v] = std::log10(static_cast<double>(v));
        return t;
    }();
    return table;
}

AE_PER_HIT double LogOf(double v, const double* small) {
    if (v >= 0 && v < 65536) {
        const auto i = static_cast<std::size_t>(v);
        if (static_cast<double>(i) == v) return small[i];
    }
    return std::log10(v == 0 ? 1.0 : v);
}

// Points larger than one pixel; kept out of the per-hit path, and given values only, so that
// the pass keeps its mapping in registers.
void Block(QRgb* const* rows, int width, int height, int size, int col, int row, QRgb c);

// A point over one pixel whose drawing waits for the memo of the ranges before its own: the
// first hit on its pixel in a range later than the first. `order` places it among the points
// of its range.
struct Deferred {
    std::uint32_t pixel, colour, order;
};

// The points a range after the first leaves: drawn ones with their order at each pixel, the
// first ones at each pixel waiting.
struct RangeLayer {
    std::uint32_t* order = nullptr;  // per pixel, of the point drawn there last
    std::vector<Deferred> deferred;
    std::uint32_t next = 0;  // order of the range's next point
};
void OrderedBlock(QRgb* const* rows, std::uint32_t* order, int width, int height, int size, int col, int row, QRgb c,
                  std::uint32_t at);

// Columns a point of `size` reaches left and right of its own.
int ReachLeft(int size) { return size == 2 ? 0 : size / 2; }
int ReachRight(int size) { return size - 1 - ReachLeft(size); }

// A band of columns of a pass split by columns, and the pixels its points reach past them:
// `left` over the last columns of the band before, `right` over the first of the band after
// (rows × reach, 0 where none), and which of its own first columns it drew (where the band
// before reaches).
struct Band {
    std::size_t from = 0;  // first record
    int lo = 0, hi = 0;    // columns [lo, hi)
    std::vector<QRgb> left, right;
    std::vector<std::uint8_t> own;
    std::unique_ptr<QRgb[]> saved;  // its columns of the image before the pass
};
void BandBlock(Band& band, QRgb* const* rows, int width, int height, int size, int col, int row, QRgb c);

// The mapping of one pass, computed once: bounds, log flags, origin and scale of both axes.
struct PointMap {
    std::uint32_t* memo = nullptr;
    QRgb* const* rows = nullptr;
    int width = 0, height = 0;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    bool xLog = false, yLog = false;
    double x0 = 0, y0 = 0, xs = 0, ys = 0;
    int left = 0, bottom = 0;
    int size = 1;
    const double* logs = nullptr;
    RangeLayer* layer = nullptr;  // a range after the first: points over one pixel in order
    Band* band = nullptr;         // a band of columns: points over one pixel kept to its columns

    // A point over one pixel at a pixel of the image, through the memo; kept out of the
    // per-hit path of one-pixel points.
    AE_OFF_HIT_PATH void Point(int col, int row, std::uint32_t colour) const {
        const auto pixel = static_cast<std::uint32_t>(row * width + col);
        std::uint32_t& seen = memo[pixel];
        if (seen == colour) return;
        const bool first = seen == kNothing;
        seen = colour;
        if (!layer) {
            if (band) BandBlock(*band, rows, width, height, size, col, row, 0xFF000000u | colour);
            else Block(rows, width, height, size, col, row, 0xFF000000u | colour);
            return;
        }
        const std::uint32_t at = layer->next++;
        if (first) layer->deferred.push_back({pixel, colour, at});
        else OrderedBlock(rows, layer->order, width, height, size, col, row, 0xFF000000u | colour, at);
    }

    AE_PER_HIT void Put(double x, double y, std::uint32_t colour) const {
        if (!(xMin <= x && x <= xMax && yMin <= y && y <= yMax)) return;
        if (xLog) x = LogOf(x, logs);
        if (yLog) y = LogOf(y, logs);
        const int col = left + static_cast<int>((x - x0) * xs);
        const int row = bottom - static_cast<int>((y - y0) * ys);
        if (static_cast<unsigned>(col) >= static_cast<unsigned>(width) ||
            static_cast<unsigned>(row) >= static_cast<unsigned>(height))
            return;
        // A one-pixel point leaves the colour of the last hit on its pixel, memo or not.
        if (size == 1) {
            rows[row][col] = 0xFF000000u | colour;
            return;
        }
        Point(col, row, colour);
    }
};

// What the main pass of fields reads besides the mapping.
struct FieldPassArgs {
    FieldAxis x, y;
    const bool* drawn = nullptr;
    const std::uint32_t* colours = nullptr;
    bool showParam = false;  // parametric records drawn, in `hitsColour`
    std::uint32_t hitsColour = 0;
    // A y field of one byte (or none): the row of each of its 256 values, -1 off the axis.
    const int* yRows = nullptr;
    // A band of a pass split by columns: a hit outside the columns [bandLo, bandHi) of the
    // image sets `outOfBand` and ends the pass (hits out of time order).
    std::atomic<bool>* outOfBand = nullptr;
    std::int64_t bandLo = kBelow, bandHi = kPast;
};

// The column of the ticks of a time on a time axis, as the main pass takes it; kBelow and
// kPast outside the axis, so that the column does not decrease as the ticks grow.
struct TimeColumn {
    FieldAxis xf;
    double xMin, xMax, x0, xs;
    int left;
    std::int64_t operator()(std::uint64_t ticks) const {
        const double x = xf.Seconds(ticks);
        if (!(xMin <= x)) return kBelow;
        if (!(x <= xMax)) return kPast;
        return left + static_cast<int>((x - x0) * xs);
    }
};

// A y axis of a field of one byte, whose rows the pass takes from FieldPassArgs::yRows.
constexpr int kFieldRowTable = 3;

// The main pass of points whose axes read fields, with no time window or event scan: the
// mapping held in locals, the axis kinds fixed per instance.
template <int kX, int kY, bool kXLog, bool kYLog>
void FieldPass(std::span<const LMShortHit> recs, const PointMap& m, const FieldPassArgs& a) {
    const FieldAxis xf = a.x, yf = a.y;
    // Each channel's colour, with bit 32 set for a channel not drawn: one look-up a hit.
    std::array<std::uint64_t, 256> channelColour;
    for (std::size_t c = 0; c < channelColour.size(); ++c)
        channelColour[c] = a.drawn[c] ? a.colours[c] : std::uint64_t{1} << 32;
    const bool showParam = a.showParam;
    const std::uint32_t hitsColour = a.hitsColour;
    const double xMin = m.xMin, xMax = m.xMax, yMin = m.yMin, yMax = m.yMax;
    const double x0 = m.x0, y0 = m.y0, xs = m.xs, ys = m.ys;
    const int left = m.left, bottom = m.bottom;
    const auto width = static_cast<unsigned>(m.width), height = static_cast<unsigned>(m.height);
    QRgb* const* const rows = m.rows;
    const std::uint32_t* const memo = m.memo;
    const int size = m.size;
    const double* const logs = m.logs;
    const int* const yRows = a.yRows;
    // A time axis takes its columns by runs of ticks.
    const bool byRuns = kX == kFieldSeconds && !kXLog && xs > 0;
    const TimeColumn columnOf{xf, xMin, xMax, x0, xs, left};
    std::atomic<bool>* const outOfBand = a.outOfBand;
    const std::int64_t bandLo = a.bandLo, bandHi = a.bandHi;
    if (outOfBand && !byRuns) {  // bands are checked by runs only
        outOfBand->store(true);
        return;
    }
    TickRuns runs(xf.mask);
    TickRuns::Run run;
    for (const LMShortHit& h : recs) {
        if (h.IsDeleted()) continue;
        std::uint32_t colour;
        if (h.kind == kHit) [[likely]] {
            const std::uint64_t c = channelColour[h.channel];
            if (c >> 32) continue;
            colour = static_cast<std::uint32_t>(c);
        } else if (h.kind == kParametric && showParam) {
            colour = hitsColour;
        } else {
            continue;
        }
        constexpr bool kRows = kY == kFieldRowTable;
        double y = 0;
        int row = 0;
        if constexpr (kRows) row = yRows[yf.Raw(h)];
        else y = yf.Read<kY>(h);
        int col;
        if (byRuns) {
            const std::uint64_t ticks = xf.Raw(h);
            if (!run.Has(ticks)) [[unlikely]] {
                run = runs.Find(ticks, static_cast<std::size_t>(&h - recs.data()), columnOf);
                const std::int64_t k = run.key;
                if (outOfBand && ((k >= 0 && k < static_cast<std::int64_t>(width) && (k < bandLo || k >= bandHi)) ||
                                  outOfBand->load(std::memory_order_relaxed))) {
                    outOfBand->store(true, std::memory_order_relaxed);
                    return;
                }
            }
            const std::int64_t c = run.key;
            if (c == kBelow || c == kPast || (!kRows && !(yMin <= y && y <= yMax))) continue;
            col = static_cast<int>(c);
        } else {
            double x = xf.Read<kX>(h);
            if (!(xMin <= x && x <= xMax) || (!kRows && !(yMin <= y && y <= yMax))) continue;
            if constexpr (kXLog) x = LogOf(x, logs);
            col = left + static_cast<int>((x - x0) * xs);
        }
        if constexpr (!kRows) {
            if constexpr (kYLog) y = LogOf(y, logs);
            row = bottom - static_cast<int>((y - y0) * ys);
        }
        if (static_cast<unsigned>(col) >= width || static_cast<unsigned>(row) >= height) continue;
        if (size == 1) {
            rows[row][col] = 0xFF000000u | colour;
            continue;
        }
        // Most hits of a dense plot find their colour in the memo already.
        if (memo[static_cast<std::size_t>(row) * width + static_cast<std::size_t>(col)] == colour) continue;
        m.Point(col, row, colour);
    }
}

using FieldPassFn = void (*)(std::span<const LMShortHit>, const PointMap&, const FieldPassArgs&);

template <int kX, int kY>
FieldPassFn FieldPassFor(bool xLog, bool yLog) {
    if (xLog) return yLog ? &FieldPass<kX, kY, true, true> : &FieldPass<kX, kY, true, false>;
    return yLog ? &FieldPass<kX, kY, false, true> : &FieldPass<kX, kY, false, false>;
}

template <int kX>
FieldPassFn FieldPassFor(int yKind, bool xLog, bool yLog) {
    switch (yKind) {
        case kFieldSeconds: return FieldPassFor<kX, kFieldSeconds>(xLog, yLog);
        case kFieldParametric: return FieldPassFor<kX, kFieldParametric>(xLog, yLog);
        case kFieldRowTable: return FieldPassFor<kX, kFieldRowTable>(xLog, false);  // log y in the table
        default: return FieldPassFor<kX, kFieldWhole>(xLog, yLog);
    }
}

FieldPassFn FieldPassFor(int xKind, int yKind, bool xLog, bool yLog) {
    switch (xKind) {
        case kFieldSeconds: return FieldPassFor<kFieldSeconds>(yKind, xLog, yLog);
        case kFieldParametric: return FieldPassFor<kFieldParametric>(yKind, xLog, yLog);
        default: return FieldPassFor<kFieldWhole>(yKind, xLog, yLog);
    }
}

// The event scan of one pass: a first hit opens an event (counted for the data set); the
// other hits of an event pass only with shadow hits on.
struct EventGate {
    EventGate(bool eventView, bool shadowHits, const ATestSetup* setup, std::int32_t& eventCount)
        : on(eventView), shadows(shadowHits), out(eventCount) {
        if (on) scan.Reset(setup ? EventWindow::FromMicroseconds(setup->mpt, setup->lockout) : EventWindow{});
    }
    bool Admit(const LMShortHit& h, bool& first) {
        if (!on) return true;
        first = scan.Next(h) == kFirstHit;
        if (first) {
            ++events;
            firstChannel = h.channel;
            return true;
        }
        return shadows;
    }
    ~EventGate() { out = events; }
    EventGate(const EventGate&) = delete;
    EventGate& operator=(const EventGate&) = delete;
    bool on, shadows;
    std::int32_t& out;
    std::int32_t events = 0;
    EventScan scan;
    std::uint8_t firstChannel = 0;
};

// The pixels of a point of `size` at (col, row): columns c0..c1-1, rows r0..r1-1 of the image.
struct BlockArea {
    int c0, r0, c1, r1;
    BlockArea(int width, int height, int size, int col, int row) {
        c0 = col - ReachLeft(size);
        r0 = row - (size == 2 ? 1 : size / 2);
        c1 = std::min(c0 + size, width), r1 = std::min(r0 + size, height);
        c0 = std::max(c0, 0);
        r0 = std::max(r0, 0);
    }
};

void Block(QRgb* const* rows, int width, int height, int size, int col, int row, QRgb c) {
    const BlockArea a(width, height, size, col, row);
    for (int r = a.r0; r < a.r1; ++r)
        for (int k = a.c0; k < a.c1; ++k) rows[r][k] = c;
}

void OrderedBlock(QRgb* const* rows, std::uint32_t* order, int width, int height, int size, int col, int row, QRgb c,
                  std::uint32_t at) {
    const BlockArea a(width, height, size, col, row);
    for (int r = a.r0; r < a.r1; ++r)
        for (int k = a.c0; k < a.c1; ++k) {
            rows[r][k] = c;
            order[static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(k)] = at;
        }
}

void BandBlock(Band& band, QRgb* const* rows, int width, int height, int size, int col, int row, QRgb c) {
    const BlockArea a(width, height, size, col, row);
    const int reachL = ReachLeft(size), reachR = ReachRight(size);
    for (int r = a.r0; r < a.r1; ++r)
        for (int k = a.c0; k < a.c1; ++k) {
            if (k < band.lo) {
                band.left[static_cast<std::size_t>(r * reachL + k - (band.lo - reachL))] = c;
            } else if (k >= band.hi) {
                band.right[static_cast<std::size_t>(r * reachR + k - band.hi)] = c;
            } else {
                rows[r][k] = c;
                if (k < band.lo + reachR) band.own[static_cast<std::size_t>(r * reachR + k - band.lo)] = 1;
            }
        }
}

// A waiting point drawn where no later point of its range lies over it.
void LateBlock(QRgb* const* rows, std::uint32_t* order, int width, int height, int size, int col, int row, QRgb c,
               std::uint32_t at) {
    const BlockArea a(width, height, size, col, row);
    for (int r = a.r0; r < a.r1; ++r)
        for (int k = a.c0; k < a.c1; ++k) {
            std::uint32_t& o =
                order[static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(k)];
            if (rows[r][k] == 0 || o < at) rows[r][k] = c, o = at;
        }
}

double Seconds(const LMShortHit& h) { return static_cast<double>(h.time.Ticks()) / kTicksPerSecond; }

}  // namespace

namespace {

// What a main pass of fields reads besides the records: a pass under one key writes the
// pixels that any pass under an equal one writes.
struct FieldPointKey {
    int width = 0, height = 0, left = 0, bottom = 0, size = 1;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0, x0 = 0, y0 = 0, xs = 0, ys = 0;
    bool xLog = false, yLog = false;
    FieldAxis x, y;
    std::array<bool, 256> drawn{};
    std::array<std::uint32_t, 256> colours{};
    bool showParam = false;
    std::uint32_t hitsColour = 0;
    std::array<int, 256> yRows{};
    bool byteRows = false;
    FieldPassFn pass = nullptr;
    bool operator==(const FieldPointKey&) const = default;
};

}  // namespace

struct TLMPointGraph::FollowedPoints {
    FieldPointKey key;
    QImage layer;  // the pixels the pass wrote, alpha 0 elsewhere
};

TLMPointGraph::~TLMPointGraph() = default;

TLMPointGraph::TLMPointGraph(QWidget* owner, TPlotContext& ctx, std::vector<TLMGraph*>* list, int idx)
    : TLMGraph(owner, ctx, list, idx) {
    kind = kPointPlot;
}

bool TLMPointGraph::BeginPass(QImage& img, bool clearMemo) {
    const int w = img.width(), h = img.height();
    if (w <= 0 || h <= 0) return false;
    if (!std::isfinite(xScale) || !std::isfinite(yScale)) return false;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (PointSize() > 1) {
        if (memoCells != n) {
            pixelMemo.reset(new std::uint32_t[n]);  // not cleared: the pass or its bands clear it
            memoCells = n;
        }
        if (clearMemo) std::fill_n(pixelMemo.get(), n, kNothing);
    } else {
        pixelMemo.reset();
        memoCells = 0;
    }
    rowTable.resize(static_cast<std::size_t>(h));
    for (int r = 0; r < h; ++r) rowTable[static_cast<std::size_t>(r)] = reinterpret_cast<QRgb*>(img.scanLine(r));
    return true;
}

namespace {

PointMap MapOf(const TLMPointGraph& g, const QImage& img, std::uint32_t* memo, const std::vector<QRgb*>& rows,
               int pointSize) {
    PointMap m;
    m.memo = memo;
    m.rows = rows.data();
    m.width = img.width();
    m.height = img.height();
    m.xMin = g.xMin, m.xMax = g.xMax, m.yMin = g.yMin, m.yMax = g.yMax;
    m.xLog = g.xLog, m.yLog = g.yLog;
    m.x0 = g.xLog ? std::log10(g.xMin == 0 ? 1.0 : g.xMin) : g.xMin;
    m.y0 = g.yLog ? std::log10(g.yMin == 0 ? 1.0 : g.yMin) : g.yMin;
    m.xs = g.xScale, m.ys = g.yScale;
    m.left = g.area.left, m.bottom = g.area.bottom;
    m.size = std::clamp(pointSize, 1, 10);
    if (g.xLog || g.yLog) m.logs = SmallLogs().data();
    return m;
}

// Channels 1..128 that are checked (and, with special channels, among them), by channel byte.
std::array<bool, 256> ChannelTable(const AOptions* o, const ChannelMask* special) {
    std::array<bool, 256> t{};
    for (int c = 1; c <= kMaxChannel; ++c) {
        bool on = !o || o->checkedChan[static_cast<std::size_t>(c - 1)];
        if (special && !special->Has(c)) on = false;
        t[static_cast<std::size_t>(c)] = on;
    }
    return t;
}

// Zero-filled 32-bit cells in a mapping of their own (in a vector where there is none).
class ZeroCells {
public:
    explicit ZeroCells(std::size_t count)
        : bytes_(count * sizeof(std::uint32_t)), mapped_(static_cast<std::uint32_t*>(ReserveMemory(bytes_))) {
        if (!mapped_) fallback_.assign(count, 0);
    }
    ~ZeroCells() { ReleaseMemory(mapped_, bytes_); }
    ZeroCells(const ZeroCells&) = delete;
    ZeroCells& operator=(const ZeroCells&) = delete;
    std::uint32_t* data() { return mapped_ ? mapped_ : fallback_.data(); }

private:
    std::size_t bytes_;
    std::uint32_t* mapped_;
    std::vector<std::uint32_t> fallback_;
};

// A row of a layer laid over a row of the image: the pixels the layer has a colour at.
void LayRowOver(QRgb* out, const QRgb* in, std::size_t width) {
    for (std::size_t c = 0; c < width; ++c)
        if (in[c]) out[c] = in[c];
}

// Memory the layers of one split pass may take at most.
constexpr std::size_t kLayerBytes = std::size_t{64} << 20;

// Runs `body(records, map)` over the records of a pass, split into `parts` ranges taken on
// several threads. The first range draws into the image, each later one into a layer of its
// own; the layers are then laid over the image in order, so every pixel ends with the colour
// of the last hit on it, as in one run. Points over one pixel skip a hit whose colour their
// memo already holds at that pixel, so only the first hit on each pixel of a later range
// depends on the ranges before it: those wait, each range keeps the order of its points at
// each pixel, and once the memos of the ranges are laid over in order, a waiting point is
// drawn where the memo before its range differs, under the points of its range after it.
// Only passes without the event scan split. A light pass (see TLMGraph::Splits) offers the
// sweep of the page's plots `swept` ranges; any other (0) is not swept.
template <class Body>
void RunRanges(std::span<const LMShortHit> recs, const PointMap& m, unsigned parts, unsigned swept, Body&& body) {
    const std::size_t w = static_cast<std::size_t>(m.width), h = static_cast<std::size_t>(m.height);
    const bool memo = m.size != 1;
    // The layers (with memos and orders) of a large image would cost more memory than the split gains.
    const std::size_t perRange = w * h * sizeof(QRgb) * (memo ? 3 : 1);
    const std::size_t most = 1 + kLayerBytes / std::max<std::size_t>(perRange, 1);
    parts = static_cast<unsigned>(std::min<std::size_t>(parts, most));
    swept = static_cast<unsigned>(std::min<std::size_t>(swept, most));
    if (parts <= 1) {
        LeaveSweepGroup();
        body(recs, m);
        return;
    }
    auto bands = [&](std::size_t count, auto&& rowRun) {
        RunInParallel(count, [&](std::size_t band) {
            for (std::size_t r = h * band / count; r < h * (band + 1) / count; ++r) rowRun(r);
        });
    };
    // The layers (memos, orders) of the ranges after the first, index i - 1 for range i, in
    // one zero-filled block: in huge pages its first writes take few page faults.
    const std::size_t cells = w * h, perLayer = memo ? 3 : 1;
    std::optional<ZeroCells> block;
    auto layerOf = [&](std::size_t k) { return block->data() + k * perLayer * cells; };
    auto memoOf = [&](std::size_t k) { return layerOf(k) + cells; };
    std::vector<std::vector<QRgb*>> layerRows;
    std::vector<RangeLayer> later;
    std::vector<PointMap> maps;  // of each range
    SweepPass sweep;
    sweep.items = recs.size();
    sweep.parts = parts;
    sweep.sweptParts = swept;
    sweep.prepare = [&](const RangeBounds& b) {
        const std::size_t n = b.size() - 1;
        block.emplace((n - 1) * perLayer * cells);
        layerRows.resize(n - 1);
        later.resize(memo ? n - 1 : 0);
        maps.assign(n, m);
        return true;
    };
    sweep.run = [&](std::size_t i, std::size_t from, std::size_t to) {
        PointMap& part = maps[i];
        if (i > 0 && layerRows[i - 1].empty()) {  // the range's first call
            QRgb* layer = layerOf(i - 1);  // no colour written: alpha 0
            std::vector<QRgb*>& rows = layerRows[i - 1];
            rows.resize(h);
            for (std::size_t r = 0; r < h; ++r) rows[r] = layer + r * w;
            part.rows = rows.data();
            if (memo) {
                std::fill_n(memoOf(i - 1), cells, kNothing);
                later[i - 1].order = layer + 2 * cells;
                part.memo = memoOf(i - 1);
                part.layer = &later[i - 1];
            }
        }
        body(recs.subspan(from, to - from), part);
    };
    const std::size_t count = SweepRanges(sweep).size() - 1;
    if (memo) {
        // A waiting point of range i is drawn when the memo before its range differs at its
        // pixel: the memo of the last range before i that has a hit there, else range 0's.
        RunInParallel(count - 1, [&](std::size_t k) {
            for (const Deferred& d : later[k].deferred) {
                std::uint32_t before = kNothing;
                for (std::size_t j = k; j-- > 0 && before == kNothing;) before = memoOf(j)[d.pixel];
                if (before == kNothing) before = m.memo[d.pixel];
                if (before == d.colour) continue;
                LateBlock(layerRows[k].data(), later[k].order, m.width, m.height, m.size, static_cast<int>(d.pixel % w),
                          static_cast<int>(d.pixel / w), 0xFF000000u | d.colour, d.order);
            }
        });
    }
    bands(count, [&](std::size_t r) {
        QRgb* out = m.rows[r];
        for (std::size_t k = 0; k + 1 < count; ++k) LayRowOver(out, layerOf(k) + r * w, w);
    });
}

// The main pass of a time axis split by columns: hits in time order fall into consecutive
// columns, so each band of columns takes the records whose times fall into it (found by
// bisection) and draws straight into the image and the memo, where no other band has a point
// centred. What points of more than one pixel reach past a band is laid over once all are
// done: over the first columns of the band after where that band drew nothing of its own
// (its records come later), over the last columns of the band before in any case. A hit
// outside its band (time out of order) ends the bands: the image is as before and false is
// returned, as when the records do not split into two bands or more; the memo is then clear.
// Each band clears its columns of the memo and keeps those of the image on its own thread.
// A light pass offers the sweep of the page's plots `swept` ranges (its bands come from them).
bool RunBands(std::span<const LMShortHit> recs, const PointMap& m, unsigned parts, unsigned swept, FieldPassFn pass,
              const FieldPassArgs& args) {
    const int w = m.width, h = m.height, reachL = ReachLeft(m.size), reachR = ReachRight(m.size);
    const TimeColumn column{args.x, m.xMin, m.xMax, m.x0, m.xs, m.left};
    auto columnAt = [&](std::size_t i) { return column(args.x.Raw(recs[i])); };
    const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::atomic<bool> outOfBand{false};
    // The first column of each band after the first, found with the bounds.
    std::vector<int> starts;
    std::vector<Band> bands;
    std::vector<PointMap> maps;
    std::vector<FieldPassArgs> passArgs;
    SweepPass sweep;
    sweep.items = recs.size();
    sweep.parts = parts;
    sweep.sweptParts = swept;
    // Each band at least as wide as a point, so that what a point reaches past its band lies
    // in the next band.
    sweep.adjust = [&](const RangeBounds& even) {
        RangeBounds b{0};
        starts.clear();
        int lo = 0;
        for (std::size_t k = 1; k + 1 < even.size(); ++k) {
            const std::size_t at = even[k];
            const std::int64_t c = columnAt(at);
            if (c == kBelow || c == kPast || c < lo + m.size || c > w - m.size) continue;
            std::size_t first = b.back(), past = at;  // the first record at column c or past it
            while (first < past) {
                const std::size_t mid = first + (past - first) / 2;
                if (columnAt(mid) >= c) past = mid;
                else first = mid + 1;
            }
            b.push_back(first);
            lo = static_cast<int>(c);
            starts.push_back(lo);
        }
        b.push_back(recs.size());
        return b;
    };
    sweep.prepare = [&](const RangeBounds& b) {
        if (b.size() < 3) {
            if (m.memo) std::fill_n(m.memo, cells, kNothing);
            return false;
        }
        bands.resize(b.size() - 1);
        for (std::size_t k = 0; k < bands.size(); ++k) {
            Band& band = bands[k];
            band.from = b[k];
            band.lo = k == 0 ? 0 : starts[k - 1];
            band.hi = k + 1 < bands.size() ? starts[k] : w;
        }
        maps.assign(bands.size(), m);
        passArgs.assign(bands.size(), args);
        return true;
    };
    sweep.run = [&](std::size_t k, std::size_t from, std::size_t to) {
        Band& b = bands[k];
        PointMap& pm = maps[k];
        FieldPassArgs& a = passArgs[k];
        if (!pm.band) {
            b.left.assign(static_cast<std::size_t>(h * reachL), 0);
            b.right.assign(static_cast<std::size_t>(h * reachR), 0);
            b.own.assign(static_cast<std::size_t>(h * reachR), 0);
            const auto cols = static_cast<std::size_t>(b.hi - b.lo);
            b.saved.reset(new QRgb[static_cast<std::size_t>(h) * cols]);
            for (int r = 0; r < h; ++r) {
                std::copy_n(m.rows[r] + b.lo, cols, b.saved.get() + static_cast<std::size_t>(r) * cols);
                if (m.memo) std::fill_n(m.memo + static_cast<std::size_t>(r) * w + b.lo, cols, kNothing);
            }
            pm.band = &b;
            a.outOfBand = &outOfBand;
            a.bandLo = k == 0 ? kBelow : b.lo;
            a.bandHi = k + 1 == bands.size() ? kPast : b.hi;
        }
        pass(recs.subspan(from, to - from), pm, a);
    };
    if (SweepRanges(sweep).empty()) return false;
    if (outOfBand) {
        for (const Band& b : bands) {
            const auto cols = static_cast<std::size_t>(b.hi - b.lo);
            for (int r = 0; r < h; ++r)
                std::copy_n(b.saved.get() + static_cast<std::size_t>(r) * cols, cols, m.rows[r] + b.lo);
        }
        if (m.memo) std::fill_n(m.memo, cells, kNothing);
        return false;
    }
    for (std::size_t k = 0; k + 1 < bands.size(); ++k) {
        const Band &before = bands[k], &after = bands[k + 1];
        const int edge = after.lo;
        for (int r = 0; r < h; ++r) {
            for (int j = 0; j < reachR; ++j) {
                const auto i = static_cast<std::size_t>(r * reachR + j);
                if (before.right[i] && !after.own[i]) m.rows[r][edge + j] = before.right[i];
            }
            for (int j = 0; j < reachL; ++j) {
                const QRgb c = after.left[static_cast<std::size_t>(r * reachL + j)];
                if (c) m.rows[r][edge - reachL + j] = c;
            }
        }
    }
    return true;
}

}  // namespace

int TLMPointGraph::PointSize() const { return std::clamp(ctx_.options ? ctx_.options->pointSize : 1, 1, 10); }

void TLMPointGraph::DrawDeletedPass(QImage& img) {
    const LMDataSet* ds = Data();
    if (!ds || !BeginPass(img)) return;
    const AOptions* o = ctx_.options;
    const PointMap m = MapOf(*this, img, pixelMemo.get(), rowTable, o ? o->pointSize : 1);
    const std::uint32_t colour = SchemeColor(ColorScheme(), kClrDeleted);
    const bool window = o && o->timeWindowOn;
    const double from = window ? o->timeFrom : 0, to = window ? o->timeTo : 0;
    const auto xp = static_cast<std::uint32_t>(xParam), yp = static_cast<std::uint32_t>(yParam);
    RunRanges(ds->Records(), m, Splits(ds->RecordCount()), 0, [&](std::span<const LMShortHit> recs, const PointMap& pm) {
        for (const LMShortHit& h : recs) {
            if (!h.IsDeleted() || h.kind != kHit) continue;
            if (h.channel < 1 || h.channel > kMaxChannel) continue;
            if (window) {
                const double t = Seconds(h);
                if (t < from || t > to) continue;
            }
            pm.Put(HitValue(h, xp), HitValue(h, yp), colour);
        }
    });
}

void TLMPointGraph::DrawMainPass(QImage& img) { MainPass(img, nullptr); }

bool TLMPointGraph::FollowLoad(const LoadWatch& watch) {
    // An image of its own, within the memory the layers of a split pass may take.
    if (image.isNull() || static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) *
                              sizeof(QRgb) > kLayerBytes)
        return false;
    QImage layer(image.size(), QImage::Format_ARGB32);
    if (layer.isNull()) return false;
    layer.fill(0);
    return MainPass(layer, &watch);
}

bool TLMPointGraph::MainPass(QImage& img, const LoadWatch* follow) {
    const LMDataSet* ds = follow ? nullptr : Data();
    if (!ds && !follow) return false;
    std::unique_ptr<FollowedPoints> followed = std::move(followed_);
    if (!follow) StartEventCount();
    const AOptions* o = ctx_.options;
    const ATestSetup* setup = ctx_.setup;
    const int scheme = ColorScheme();
    const int viewType = o ? o->viewType : 1;
    const bool events = o && o->eventView;
    const bool shadows = o && o->shadowHits;
    const bool window = o && o->timeWindowOn;
    const double from = window ? o->timeFrom : 0, to = window ? o->timeTo : 0;
    const bool showParam = o && o->showParamData &&
                           (xParam == kParParametric || yParam == kParParametric);
    const auto xp = static_cast<std::uint32_t>(xParam), yp = static_cast<std::uint32_t>(yParam);
    const bool xPar = xParam == kParParametric, yPar = yParam == kParParametric;
    const bool convert = (xPar || yPar) && setup;

    const std::array<bool, 256> drawn = ChannelTable(o, hasSpecialChannels ? &specialChannels : nullptr);
    const std::array<bool, 256> checked = ChannelTable(o, nullptr);
    const std::uint32_t hitsColour = SchemeColor(scheme, kClrHits);
    const std::uint32_t shadowColour = SchemeColor(scheme, kClrShadow);
    const bool oneColourShadow = viewType == 1 && !noColor;
    std::array<std::uint32_t, 256> colours{};
    for (int c = 0; c < 256; ++c) {
        const bool byChannel = viewType == 0 && !noColor;
        colours[static_cast<std::size_t>(c)] = byChannel ? ChannelColor(c) : hitsColour;
    }

    EventGate gate(events, shadows, setup, passEvents_);

    auto value = [&](const LMShortHit& h, std::uint32_t code, bool par) {
        const double v = HitValue(h, code);
        return par && convert ? setup->ParP(v) : v;
    };

    // Without event view, time window and parametric conversion the steps that do nothing are
    // compiled out of the loop.
    auto pass = [&]<bool kFull>(std::span<const LMShortHit> recs, const PointMap& pm) {
        for (const LMShortHit& h : recs) {
            if (h.IsDeleted()) continue;
            if (h.kind != kHit && h.kind != kParametric) continue;
            if constexpr (kFull) {
                if (window) {
                    const double t = Seconds(h);
                    if (t < from || t > to) continue;
                }
            }
            if (h.kind == kParametric) {
                if (!showParam) continue;
                pm.Put(value(h, xp, xPar), value(h, yp, yPar), hitsColour);
                continue;
            }
            bool first = true;
            if constexpr (kFull) {
                if (!gate.Admit(h, first)) continue;
            }
            if (!drawn[h.channel]) continue;
            if constexpr (kFull) {
                if (!first && !checked[gate.firstChannel]) continue;
                pm.Put(value(h, xp, xPar), value(h, yp, yPar),
                       first ? colours[h.channel] : (oneColourShadow ? hitsColour : shadowColour));
            } else {
                pm.Put(HitValue(h, xp), HitValue(h, yp), colours[h.channel]);
            }
        }
    };
    // Both axes straight from their fields: every plot but those of the frequency.
    FieldPassArgs fieldArgs;
    const double conversion[] = {setup ? setup->divV : 1, setup ? setup->shiftV : 0, setup ? setup->divP : 1,
                                 setup ? setup->shiftP : 0};
    const bool fields = FieldAxisOf(xp, fieldArgs.x, convert ? conversion : nullptr) &&
                        FieldAxisOf(yp, fieldArgs.y, convert ? conversion : nullptr);
    fieldArgs.drawn = drawn.data();
    fieldArgs.colours = colours.data();
    fieldArgs.showParam = showParam;
    fieldArgs.hitsColour = hitsColour;
    const bool byteRows = fields && fieldArgs.y.kind == kFieldWhole && fieldArgs.y.mask <= 0xFFu;
    const FieldPassFn fieldPass =
        FieldPassFor(fieldArgs.x.kind, byteRows ? kFieldRowTable : fieldArgs.y.kind, xLog, yLog);
    // The event scan carries its state from hit to hit: one range then. Fields on linear axes
    // are read faster than memory gives them: those passes share the sweep.
    const bool light = fields && !events && !window && !xLog && !yLog;
    const unsigned parts = events || follow ? 1 : Splits(ds->RecordCount());
    const unsigned swept = light && !follow ? Splits(ds->RecordCount(), true) : 0;
    // Hits on a time axis split by columns; the bands clear the memo.
    const bool byColumns =
        fields && !events && !window && fieldArgs.x.kind == kFieldSeconds && !xLog && xScale > 0 && parts > 1;
    if (!BeginPass(img, !byColumns)) return false;
    const PointMap m = MapOf(*this, img, pixelMemo.get(), rowTable, o ? o->pointSize : 1);
    // A y field of one byte takes its rows from a table, worked out as the pass works out a row.
    std::array<int, 256> yRows{};
    if (byteRows) {
        for (std::size_t v = 0; v < yRows.size(); ++v) {
            double y = static_cast<double>(v) + fieldArgs.y.add;
            if (!(m.yMin <= y && y <= m.yMax)) {
                yRows[v] = -1;
                continue;
            }
            if (m.yLog) y = LogOf(y, m.logs);
            yRows[v] = m.bottom - static_cast<int>((y - m.y0) * m.ys);
        }
        fieldArgs.yRows = yRows.data();
    }
    const FieldPointKey key{m.width, m.height, m.left, m.bottom, m.size, m.xMin, m.xMax, m.yMin, m.yMax, m.x0, m.y0,
                            m.xs, m.ys, m.xLog, m.yLog, fieldArgs.x, fieldArgs.y, drawn, colours, showParam,
                            hitsColour, yRows, byteRows, fieldPass};
    if (follow) {
        if (!light || !follow->Follow([&](std::span<const LMShortHit> recs) { fieldPass(recs, m, fieldArgs); }))
            return false;
        followed_ = std::make_unique<FollowedPoints>(FollowedPoints{key, std::move(img)});
        return true;
    }
    // The points that followed the load under the same key, laid over as a later range's.
    if (light && followed && followed->key == key && followed->layer.size() == img.size()) {
        LeaveSweepGroup();
        for (int r = 0; r < img.height(); ++r)
            LayRowOver(reinterpret_cast<QRgb*>(img.scanLine(r)),
                       reinterpret_cast<const QRgb*>(followed->layer.constScanLine(r)),
                       static_cast<std::size_t>(img.width()));
        return true;
    }
    if (byColumns && RunBands(ds->Records(), m, parts, swept, fieldPass, fieldArgs)) return true;
    RunRanges(ds->Records(), m, parts, swept, [&](std::span<const LMShortHit> recs, const PointMap& pm) {
        if (fields && !events && !window) fieldPass(recs, pm, fieldArgs);
        else if (events || window || convert) pass.template operator()<true>(recs, pm);
        else pass.template operator()<false>(recs, pm);
    });
    return true;
}

void TLMPointGraph::DrawSelectionPass(QImage& img) {
    const LMDataSet* ds = Data();
    if (!ds) return;
    StartEventCount();
    if (!BeginPass(img)) return;
    const AOptions* o = ctx_.options;
    const ATestSetup* setup = ctx_.setup;
    const PointMap m = MapOf(*this, img, pixelMemo.get(), rowTable, o ? o->pointSize : 1);
    const bool events = o && o->eventView;
    const bool shadows = o && o->shadowHits;
    const bool window = o && o->timeWindowOn;
    const double from = window ? o->timeFrom : 0, to = window ? o->timeTo : 0;
    const auto xp = static_cast<std::uint32_t>(xParam), yp = static_cast<std::uint32_t>(yParam);
    const std::array<bool, 256> drawn = ChannelTable(o, hasSpecialChannels ? &specialChannels : nullptr);
    const std::array<bool, 256> checked = ChannelTable(o, nullptr);
    const std::uint32_t grouped = SchemeColor(ColorScheme(), kClrGrouped);

    EventGate gate(events, shadows, setup, passEvents_);
    auto pass = [&](std::span<const LMShortHit> recs, const PointMap& pm) {
        for (const LMShortHit& h : recs) {
            if (h.IsDeleted() || h.kind != kHit) continue;
            // Without event view the order of the tests does not matter: the rare selected hits first.
            if (!events && !h.IsGrouped() && (h.frames & 0xFFu) == 0) continue;
            bool first = true;
            if (!gate.Admit(h, first)) continue;
            if (!drawn[h.channel]) continue;
            if (!first && !checked[gate.firstChannel]) continue;
            const std::uint32_t frames = h.frames & 0xFFu;
            if (!h.IsGrouped() && frames == 0) continue;
            if (window) {
                const double t = Seconds(h);
                if (t < from || t > to) continue;
            }
            std::uint32_t colour = grouped;
            if (!h.IsGrouped()) colour = FramePaletteColor(31 - std::countl_zero(frames));
            pm.Put(HitValue(h, xp), HitValue(h, yp), colour);
        }
    };
    RunRanges(ds->Records(), m, events ? 1 : Splits(ds->RecordCount()), 0, pass);
}

void TLMPointGraph::DrawData(QImage& img, QPainter&) {
    const AOptions* o = ctx_.options;
    if (o && o->showDeleted) DrawDeletedPass(img);
    TPerfLogger timing("drawAll");
    DrawMainPass(img);
    const int viewType = o ? o->viewType : 1;
    // Without the event scan a pass over no selected hit would draw and count nothing.
    const bool nothing = nothingSelected_ && !(o && o->eventView);
    if ((viewType == 0 || (viewType == 2 && !noColor)) && !nothing) DrawSelectionPass(img);
}

}  // namespace ae
