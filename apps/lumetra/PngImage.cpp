#include "PngImage.h"

#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QRgb>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "base/ParallelRuns.h"

namespace ae::cli {
namespace {

// The rows are split in bands of about this many bytes; each band is mapped to colour indices
// and deflated by one of a few threads. zlib's level 3 is as fast as its fastest on pages of
// plots (mostly runs of one colour) and packs antialiased text a third smaller.
constexpr std::size_t kBandBytes = 64 * 1024;
constexpr int kLevel = 3;
constexpr int kStrategy = Z_DEFAULT_STRATEGY;
constexpr std::size_t kThreads = 4;  // starting more threads costs about what they gain

// Up to 256 opaque colours in the order first met, with an open-addressing index over twice as
// many slots. Opaque colours are never 0, so 0 marks a free slot.
class ColourTable {
public:
    // The colour's index, the colour added when new; -1 for a 257th colour.
    int Find(QRgb c) {
        for (unsigned slot = (c * 0x9E3779B1u) >> (32 - kBits);; slot = (slot + 1) & (kSlots - 1)) {
            if (keys_[slot] == c) return index_[slot];
            if (keys_[slot] == 0) {
                if (size_ == 256) return -1;
                keys_[slot] = c;
                index_[slot] = static_cast<std::uint8_t>(size_);
                colours_[static_cast<std::size_t>(size_)] = c;
                return size_++;
            }
        }
    }
    int size() const { return size_; }
    QRgb operator[](int i) const { return colours_[static_cast<std::size_t>(i)]; }

private:
    static constexpr int kBits = 9;
    static constexpr unsigned kSlots = 1u << kBits;
    std::array<QRgb, 256> colours_{};
    int size_ = 0;
    std::array<QRgb, kSlots> keys_{};
    std::array<std::uint8_t, kSlots> index_{};
};

// Rows of a 32-bit image as PNG rows of colour indices: a filter byte (none), then one index a
// pixel, into `colours`; false at a 257th colour.
bool MapRows(const QImage& img, int from, int to, std::uint8_t* out, ColourTable& colours) {
    constexpr std::uint64_t kOpaquePair = 0xFF000000FF000000ull;
    // The colours met last, by a hash of the colour, in front of the table.
    std::array<QRgb, 256> cacheKey{};
    std::array<std::uint8_t, 256> cacheIndex{};
    std::uint64_t lastPair = 0;  // no opaque colour: the first pixel is looked up
    std::uint8_t lastIndex = 0;
    const auto width = static_cast<std::size_t>(img.width());
    for (int y = from; y < to; ++y, out += 1 + width) {
        const auto* in = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        out[0] = 0;
        std::uint8_t* index = out + 1;
        for (std::size_t x = 0; x < width;) {
            // A run of the last colour, four pixels at a time.
            if (x + 4 <= width) {
                std::uint64_t four[2];
                std::memcpy(four, in + x, sizeof four);
                if ((((four[0] | kOpaquePair) ^ lastPair) | ((four[1] | kOpaquePair) ^ lastPair)) == 0) {
                    std::memset(index + x, lastIndex, 4);
                    x += 4;
                    continue;
                }
            }
            const QRgb c = in[x] | 0xFF000000u;
            const unsigned slot = (c * 0x9E3779B1u) >> 24;
            if (cacheKey[slot] != c) {
                const int i = colours.Find(c);
                if (i < 0) return false;
                cacheKey[slot] = c;
                cacheIndex[slot] = static_cast<std::uint8_t>(i);
            }
            lastIndex = cacheIndex[slot];
            lastPair = std::uint64_t{c} << 32 | c;
            index[x++] = lastIndex;
        }
    }
    return true;
}

// A band's indices into its own colours made indices into the image's table; runs of one
// index eight at a time.
void Renumber(std::uint8_t* rows, std::size_t size, std::size_t stride, const std::array<std::uint8_t, 256>& to) {
    constexpr std::uint64_t kEachByte = 0x0101010101010101ull;
    const std::size_t width = stride - 1;
    for (std::size_t row = 0; row < size; row += stride) {
        std::uint8_t* index = rows + row + 1;
        std::size_t x = 0;
        for (; x + 8 <= width; x += 8) {
            std::uint64_t eight;
            std::memcpy(&eight, index + x, sizeof eight);
            const std::uint8_t first = index[x];
            if (eight == first * kEachByte) {
                eight = to[first] * kEachByte;
                std::memcpy(index + x, &eight, sizeof eight);
            } else {
                for (std::size_t i = x; i < x + 8; ++i) index[i] = to[index[i]];
            }
        }
        for (; x < width; ++x) index[x] = to[index[x]];
    }
}

// One band of rows: its own colours while mapping, then raw deflate blocks. All but the last
// band end on a byte boundary with a sync flush, so that the bands joined make one stream.
struct Band {
    ColourTable colours;
    std::string deflated;
    uLong adler = 0;
    bool ok = false;
};

void Deflate(const std::uint8_t* data, std::size_t size, bool last, Band& band) {
    band.adler = adler32_z(adler32_z(0, nullptr, 0), data, size);
    z_stream z{};
    if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, kStrategy) != Z_OK) return;
    const std::size_t room = deflateBound(&z, static_cast<uLong>(size)) + 16;  // and the flush marker
    const auto out = std::make_unique_for_overwrite<Bytef[]>(room);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.get();
    z.avail_out = static_cast<uInt>(room);
    const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    band.ok = (last ? status == Z_STREAM_END : status == Z_OK) && z.avail_in == 0 && z.avail_out > 0;
    band.deflated.assign(reinterpret_cast<const char*>(out.get()), z.total_out);
    deflateEnd(&z);
}

void PutBE32(std::string& out, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    out.append(b, 4);
}

// A PNG chunk: length, type, the data `fill` appends, then the CRC of type and data.
template <class Fill>
void PutChunk(std::string& out, const char* type, Fill&& fill) {
    const std::size_t start = out.size();
    PutBE32(out, 0);
    out.append(type, 4);
    fill();
    const std::size_t length = out.size() - start - 8;
    for (std::size_t i = 0; i < 4; ++i) out[start + i] = static_cast<char>(length >> (24 - 8 * i));
    const auto* typeAndData = reinterpret_cast<const Bytef*>(out.data() + start + 4);
    PutBE32(out, static_cast<std::uint32_t>(crc32_z(crc32_z(0, nullptr, 0), typeAndData, length + 4)));
}

// The palette PNG file of a 32-bit image; nothing when it has more than 256 colours. Each band
// is mapped with colours of its own; then, in band order, its colours join the image's table
// (so the table holds the colours in the order first met, however the bands were shared out),
// its indices are renumbered where they differ and it is deflated.
std::optional<std::string> PalettePng(const QImage& img) {
    const int height = img.height();
    const std::size_t stride = 1 + static_cast<std::size_t>(img.width());
    const int bandRows =
        static_cast<int>(std::clamp<std::size_t>(kBandBytes / stride, 1, static_cast<std::size_t>(height)));
    const std::size_t bandCount = static_cast<std::size_t>((height + bandRows - 1) / bandRows);
    auto firstRow = [&](std::size_t b) { return static_cast<int>(b) * bandRows; };
    auto rowsOf = [&](std::size_t b) { return std::min(bandRows, height - firstRow(b)); };
    auto bytesOf = [&](std::size_t b) { return static_cast<std::size_t>(rowsOf(b)) * stride; };
    std::vector<Band> bands(bandCount);
    ColourTable colours;

    // Bands whose colours have joined the table, with kFailed set once one did not fit.
    constexpr std::size_t kFailed = std::size_t{1} << (sizeof(std::size_t) * 8 - 1);
    std::atomic<std::size_t> joined{0};
    // A band's turn to join its colours, in band order; a band leaving without taking it (a
    // throw) gives it up as failed, so that no later band waits for ever.
    struct Turn {
        std::atomic<std::size_t>& joined;
        bool taken = false;
        // False when an earlier band did not fit.
        bool Wait(std::size_t band) {
            std::size_t seen;
            while ((seen = joined.load(std::memory_order_acquire)) < band) joined.wait(seen, std::memory_order_acquire);
            return !(seen & kFailed);
        }
        void Take(bool fits) {
            taken = true;
            if (fits)
                joined.fetch_add(1, std::memory_order_release);
            else
                joined.fetch_or(kFailed, std::memory_order_release);
            joined.notify_all();
        }
        ~Turn() {
            if (!taken) Take(false);
        }
    };
    RunInParallel(
        bandCount,
        [&](std::size_t b) {
            Turn turn{joined};
            Band& band = bands[b];
            const std::size_t size = bytesOf(b);
            const auto data = std::make_unique_for_overwrite<std::uint8_t[]>(size);
            bool fits = MapRows(img, firstRow(b), firstRow(b) + rowsOf(b), data.get(), band.colours);
            if (!turn.Wait(b)) return;
            std::array<std::uint8_t, 256> renumber{};
            bool same = true;
            for (int i = 0; fits && i < band.colours.size(); ++i) {
                const int to = colours.Find(band.colours[i]);
                fits = to >= 0;
                renumber[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(to);
                same = same && to == i;
            }
            turn.Take(fits);
            if (!fits) return;
            if (!same) Renumber(data.get(), size, stride, renumber);
            Deflate(data.get(), size, b + 1 == bandCount, band);
        },
        ParallelWidth(std::min(bandCount, kThreads)));
    if (joined.load() & kFailed) return std::nullopt;

    std::size_t deflated = 0;
    for (const Band& b : bands) {
        if (!b.ok) return std::string();  // zlib could not be set up
        deflated += b.deflated.size();
    }
    std::string out;
    out.reserve(128 + 3 * static_cast<std::size_t>(colours.size()) + deflated);
    out.append("\x89PNG\r\n\x1a\n", 8);
    PutChunk(out, "IHDR", [&] {
        PutBE32(out, static_cast<std::uint32_t>(img.width()));
        PutBE32(out, static_cast<std::uint32_t>(height));
        out.append("\x08\x03\x00\x00\x00", 5);  // 8-bit indices into a colour table; deflate, no interlace
    });
    PutChunk(out, "PLTE", [&] {
        for (int i = 0; i < colours.size(); ++i) {
            const char rgb[3] = {static_cast<char>(qRed(colours[i])), static_cast<char>(qGreen(colours[i])),
                                 static_cast<char>(qBlue(colours[i]))};
            out.append(rgb, 3);
        }
    });
    if (img.dotsPerMeterX() > 0 || img.dotsPerMeterY() > 0) {
        PutChunk(out, "pHYs", [&] {
            PutBE32(out, static_cast<std::uint32_t>(std::max(0, img.dotsPerMeterX())));
            PutBE32(out, static_cast<std::uint32_t>(std::max(0, img.dotsPerMeterY())));
            out.push_back('\x01');  // per metre
        });
    }
    PutChunk(out, "IDAT", [&] {
        out.append("\x78\x01", 2);  // zlib stream, 32 KiB window
        uLong adler = bands.front().adler;
        for (std::size_t b = 0; b < bandCount; ++b) {
            out += bands[b].deflated;
            if (b > 0) adler = adler32_combine(adler, bands[b].adler, static_cast<z_off_t>(bytesOf(b)));
        }
        PutBE32(out, static_cast<std::uint32_t>(adler));
    });
    PutChunk(out, "IEND", [] {});
    return out;
}

}  // namespace

std::string EncodePng(const QImage& img) {
    if (img.format() == QImage::Format_RGB32 && !img.isNull())
        if (std::optional<std::string> png = PalettePng(img)) return std::move(*png);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, "PNG")) return {};
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace ae::cli
