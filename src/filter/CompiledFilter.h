#pragma once
// The hit test of a filter compiled against one record layout: every row reads its parameter
// straight from the bytes of the record, with the values GetParam of the format's reader
// gives, and the expression is a table over the window results.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "datafiles/AETime.h"
#include "datafiles/Endian.h"
#include "datafiles/LMShortHit.h"
#include "filter/AFilter.h"

namespace ae {

// Where a parameter's value lies in a record, and how it is made.
struct FieldRead {
    enum Kind : std::uint8_t {
        kZero,       // not in the record: 0
        kInt,        // an unsigned little-endian field of `width` bytes (0: none, reads 0)
        kTime,       // the AETime at bytes 1–6, in seconds
        kVolts,      // a raw parametric at `at`: (raw − 2000) / 200
        kFrequency,  // counts (at, width) / duration (at2, width2) × 1000; 0 for no duration
    };
    Kind kind = kZero;
    std::uint8_t width = 0;
    std::uint8_t width2 = 0;
    std::uint16_t at = 0;
    std::uint16_t at2 = 0;

    static FieldRead Int(std::size_t at, int width) {
        FieldRead f;
        f.kind = width > 0 ? kInt : kZero;
        f.at = static_cast<std::uint16_t>(at);
        f.width = static_cast<std::uint8_t>(width);
        return f;
    }
    // Bytes of the record the read looks at.
    std::size_t End() const;
};

inline std::uint32_t ReadInt(const std::uint8_t* r, std::uint16_t at, std::uint8_t width) {
    switch (width) {
    case 1: return r[at];
    case 2: return le16(r + at);
    case 4: return le32(r + at);
    default: return 0;
    }
}

// GetParam of the format's reader for the record at r.
inline long double ExactValue(const FieldRead& f, const std::uint8_t* r) {
    switch (f.kind) {
    case FieldRead::kInt: return ReadInt(r, f.at, f.width);
    case FieldRead::kTime: return static_cast<long double>(AETime::FromBytes(r + 1).Ticks()) * 2.5e-7L;
    case FieldRead::kVolts: return (le16(r + f.at) - 2000.0L) / 200.0L;
    case FieldRead::kFrequency: return FrequencyOf(ReadInt(r, f.at, f.width), ReadInt(r, f.at2, f.width2));
    default: return 0;
    }
}

// The same as a double, as the min-max rows compare it; whole numbers without long double
// arithmetic.
inline double Value(const FieldRead& f, const std::uint8_t* r) {
    if (f.kind == FieldRead::kInt) return ReadInt(r, f.at, f.width);
    if (f.kind == FieldRead::kFrequency) return FrequencyOf(ReadInt(r, f.at, f.width), ReadInt(r, f.at2, f.width2));
    return static_cast<double>(ExactValue(f, r));
}

// The read of every parameter code (by its bit; count, code 0, reads 0) in one record layout.
struct RecordLayout {
    std::array<FieldRead, 16> fields{};
    const FieldRead& Field(std::uint32_t code) const;

    // Spartan 3000 records.
    static RecordLayout Spartan();
    // DiSP hit messages of a hit definition (the embedded ID 5 message, `size` bytes from its
    // ID); a default layout is that of hits before any definition.
    static RecordLayout DispDefinition(const std::uint8_t* def, std::size_t size);
    static RecordLayout Disp();
};

// The filter's windows and scope-0 expression over one layout.
class CompiledFilter {
public:
    explicit CompiledFilter(const AFilter& filter);
    // Rows read their parameters the way `layout` places them.
    void Compile(const RecordLayout& layout);
    // Bytes of a record that the compiled tests read.
    std::size_t Need() const { return need_; }

    // The expression for the record at r, which holds Need() bytes.
    bool ExpressionTrue(const std::uint8_t* r) const {
        unsigned bits = 0;
        for (const Window& w : windows_) {
            if (w.Result(r)) bits |= w.bit;
        }
        return (table_ >> bits) & 1u;
    }
    // Whether the hit passes: the expression by the filtration type.
    bool PassesHit(const std::uint8_t* r) const { return ExpressionTrue(r) != excluded_; }

private:
    struct Row {
        // A min-max row over a whole-number field of 1 to 4 bytes: the 4 bytes ending at the
        // field's last byte, shifted down, tested against the whole numbers in the bounds.
        bool wholeRange = false;
        std::uint8_t shift = 0;
        std::uint16_t base = 0;
        std::uint64_t low = 0, span = 0;
        FieldRead x;  // min-max: the parameter; correlation: X
        FieldRead y;
        std::uint32_t parameter = 0;
        std::uint32_t parameterY = 0;
        double minimum = 0, maximum = 0;
        long double a = 0, b = 0;
        int token = -1;  // -1: a min-max row
        void Place(const RecordLayout& layout);
        bool Matches(const std::uint8_t* r) const;
        bool MatchesValue(const std::uint8_t* r) const;  // by the value, as a reader gives it
    };
    struct Window {
        unsigned bit = 0;
        bool joinAnd = false;
        std::vector<Row> rows;
        bool Result(const std::uint8_t* r) const {
            for (const Row& row : rows) {
                if (row.Matches(r) != joinAnd) return !joinAnd;
            }
            return joinAnd;
        }
    };

    std::vector<Window> windows_;  // the active windows the expression names
    std::uint32_t table_ = 0;      // expression value by the window bits
    bool excluded_ = false;
    std::size_t need_ = 0;
};

inline bool CompiledFilter::Row::Matches(const std::uint8_t* r) const {
    if (wholeRange) return std::uint64_t{le32(r + base) >> shift} - low <= span;
    return MatchesValue(r);
}

}  // namespace ae
