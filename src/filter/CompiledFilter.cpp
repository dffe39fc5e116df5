/*
 * Prepares a filter for testing raw record bytes without decoding whole hits. The constructor
 * reduces the expression to a 16-bit truth table and copies the rows of the windows that matter.
 * Compile then binds those rows to the byte places of one RecordLayout, so it has to run after
 * construction and again for another layout. The layouts map a parameter code to a FieldRead,
 * found by the code's single bit.
 */
#include "filter/CompiledFilter.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "datafiles/LDFile.h"

namespace ae {

namespace {

// Code 8 gives 3. The code must have exactly one bit set, which Field checks before it calls this.
std::size_t BitOf(std::uint32_t code) { return static_cast<std::size_t>(std::countr_zero(code)); }

FieldRead TimeRead() {
    FieldRead f;
    f.kind = FieldRead::kTime;
    return f;
}

// This frequency has no bytes of its own; the read keeps the places of counts and duration
// instead.
FieldRead FrequencyRead(const FieldRead& counts, const FieldRead& duration) {
    FieldRead f;
    f.kind = FieldRead::kFrequency;
    f.at = counts.at;
    f.width = counts.width;
    f.at2 = duration.at;
    f.width2 = duration.width;
    return f;
}

struct Builder {
    RecordLayout layout;
    void Set(std::uint32_t code, const FieldRead& f) { layout.fields[BitOf(code)] = f; }
};

}  // namespace

// The offset just past the last byte the read touches, from which Compile works out how long a
// record must be. A frequency needs both its sources: counts at 16..17 and duration at 20..23 give
// 24.
std::size_t FieldRead::End() const {
    switch (kind) {
    case kInt: return std::size_t{at} + width;
    case kTime: return 7;
    case kVolts: return std::size_t{at} + 2;
    case kFrequency: return std::max<std::size_t>(std::size_t{at} + width, std::size_t{at2} + width2);
    default: return 0;
    }
}

const FieldRead& RecordLayout::Field(std::uint32_t code) const {
    static const FieldRead zero;
    // A code that is 0, has several bits or lies beyond the table gets the shared default read, so
    // the caller needs no check of its own.
    return std::has_single_bit(code) && BitOf(code) < fields.size() ? fields[BitOf(code)] : zero;
}

// From byte 7 on the fields follow one another without gaps, so a changed width moves all the
// places behind it. Frequency reuses the places of counts and duration and must change with them.
RecordLayout RecordLayout::Spartan() {
    Builder b;
    b.Set(kParTime, TimeRead());
    b.Set(kParChannel, FieldRead::Int(7, 1));
    b.Set(kParSequence, FieldRead::Int(8, 4));
    b.Set(kParRiseTime, FieldRead::Int(12, 2));
    b.Set(kParCountsToPeak, FieldRead::Int(14, 2));
    b.Set(kParCounts, FieldRead::Int(16, 2));
    b.Set(kParEnergy, FieldRead::Int(18, 2));
    b.Set(kParDuration, FieldRead::Int(20, 4));
    b.Set(kParAmplitude, FieldRead::Int(24, 1));
    b.Set(kParRMS, FieldRead::Int(25, 1));
    b.Set(kParThreshold, FieldRead::Int(26, 1));
    FieldRead volts;
    volts.kind = FieldRead::kVolts;
    volts.at = 27;
    b.Set(kParParametric, volts);
    b.Set(kParDP, FieldRead::Int(29, 1));
    b.Set(kParGain, FieldRead::Int(30, 1));
    b.Set(kParFrequency, FrequencyRead(FieldRead::Int(16, 2), FieldRead::Int(20, 4)));
    return b.layout;
}

// With no definition the byte count is 0, so no feature or parametric gets a place; time and
// channel do.
RecordLayout RecordLayout::Disp() { return DispDefinition(nullptr, 0); }

// A hit carries its features in the order and widths of the definition's CHIDs from byte 8,
// then the first parametric's number and value. Only the first kMaxChids CHIDs are decoded;
// the bytes of the others still come before the parametric. A CHID named twice takes the
// later place.
RecordLayout RecordLayout::DispDefinition(const std::uint8_t* def, std::size_t size) {
    // Bytes past the end of the definition read as 0, so a short one announces fewer features and
    // no parametric.
    auto at = [&](std::size_t i) -> std::uint8_t { return i < size ? def[i] : 0; };
    const std::size_t announced = at(1);
    const std::size_t kept = std::min<std::size_t>(announced, LDFile::kMaxChids);
    std::array<FieldRead, LDFile::kChidCount + 1> chid{};
    bool recordedFrequency = false;
    std::size_t off = 8;
    for (std::size_t i = 0; i < announced; ++i) {
        const std::uint8_t c = at(2 + i);
        const int width = LDFile::ChidWidth(c);
        if (i < kept && width > 0) chid[c] = FieldRead::Int(off, width);
        if (i < kept && c == 13) recordedFrequency = true;
        // Two features of 2 and 4 bytes take offsets 8 and 10 and leave off at 14. The
        // parametric's number is then byte 14 and its value starts at 15.
        off += static_cast<std::size_t>(width);
    }
    const bool parametric = at(announced + 2) != 0;

    Builder b;
    b.Set(kParTime, TimeRead());
    b.Set(kParChannel, FieldRead::Int(7, 1));
    b.Set(kParRiseTime, chid[1]);
    b.Set(kParCountsToPeak, chid[2]);
    b.Set(kParCounts, chid[3]);
    b.Set(kParEnergy, chid[4]);
    b.Set(kParDuration, chid[5]);
    b.Set(kParAmplitude, chid[6]);
    b.Set(kParRMS, chid[7]);
    b.Set(kParGain, chid[9]);
    b.Set(kParThreshold, chid[10]);
    // A recorded frequency takes precedence over the one derived from counts and duration.
    b.Set(kParFrequency, recordedFrequency ? chid[13] : FrequencyRead(chid[3], chid[5]));
    if (parametric) b.Set(kParParametric, FieldRead::Int(off + 1, 2));
    return b.layout;
}

CompiledFilter::CompiledFilter(const AFilter& filter) : excluded_(filter.excluded != 0) {
    const ExprNode* tree = filter.trees[0].get();
    if (!tree) return;
    for (unsigned bits = 0; bits < 16; ++bits) {
        std::array<bool, 4> results{};
        for (std::size_t w = 0; w < 4; ++w) results[w] = (bits >> w) & 1u;
        // Bit w of the index is the result of window w. A&B is true for 3, 7, 11 and 15, which
        // makes the table 0x8888.
        if (EvaluateExpression(*tree, results)) table_ |= 1u << bits;
    }
    // Only the windows whose result can change the expression's value are tested.
    std::array<bool, 4> named{};
    for (unsigned bits = 0; bits < 16; ++bits) {
        for (std::size_t w = 0; w < 4; ++w) {
            // Flips the result of one window and compares the two table entries. In A&(A|B)
            // flipping B changes nothing, so B is left out although the expression names it.
            if (((table_ >> bits) ^ (table_ >> (bits ^ (1u << w)))) & 1u) named[w] = true;
        }
    }
    auto add = [&](std::size_t w, bool joinAnd, auto&& rows) {
        if (!named[w] || rows.empty()) return;
        Window win;
        win.bit = 1u << w;
        win.joinAnd = joinAnd;
        for (const auto& rec : rows) {
            Row row;
            row.parameter = rec.parameter;
            // Only min-max records have a minimum. Their token is left at its default, as a
            // negative token is what marks a min-max row in MatchesValue and Place.
            if constexpr (requires { rec.minimum; }) {
                row.minimum = rec.minimum;
                row.maximum = rec.maximum;
            } else {
                row.parameterY = rec.parameterY;
                row.a = rec.a;
                row.b = rec.b;
                row.token = rec.token;
            }
            win.rows.push_back(row);
        }
        windows_.push_back(std::move(win));
    };
    for (std::size_t w = 0; w < 3; ++w) {
        if (filter.minMax[w].Active()) add(w, filter.minMax[w].joinAnd, filter.minMax[w].rows);
    }
    if (filter.equation.Active()) add(3, filter.equation.joinAnd, filter.equation.rows);
}

bool CompiledFilter::Row::MatchesValue(const std::uint8_t* r) const {
    if (token < 0) {
        const double v = Value(x, r);
        return minimum <= v && v <= maximum;
    }
    // The right side is rounded to double before the comparison, as in
    // AEquationFilterRec::Matches, since "=" compares exactly.
    return AEquationFilterRec::Compare(token, Value(y, r), static_cast<double>(ExactValue(x, r) * a + b));
}

void CompiledFilter::Row::Place(const RecordLayout& layout) {
    x = layout.Field(parameter);
    if (token >= 0) y = layout.Field(parameterY);
    // A whole number v lies between the bounds when it lies between the whole numbers
    // inside them; no whole number inside leaves an empty range.
    constexpr double kTop = 4294967295.0;
    // The shortcut takes four bytes that end with the field, so the field must end at byte 4 or
    // later for them not to start before the record.
    wholeRange = token < 0 && x.kind == FieldRead::kInt && x.at + x.width >= 4;
    if (!wholeRange) return;
    base = static_cast<std::uint16_t>(x.at + x.width - 4);
    // Counts at 16 with width 2 give base 14 and shift 16, the bits of the two bytes in front of
    // the field.
    shift = static_cast<std::uint8_t>(32 - 8 * x.width);
    // Bounds of 39.5 and 60.5 become 40 and 60, kept as low 40 and span 20; v is inside when v −
    // low, taken unsigned, is at most span. Limiting the bounds first keeps negative and huge
    // values out of the conversions below.
    const double lo = minimum <= 0 ? 0 : std::ceil(minimum);
    const double hi = maximum >= kTop ? kTop : std::floor(maximum);
    if (lo > hi) {
        // No 32-bit value reaches 2^33, so with span 0 nothing matches. Bounds of 40.2 and 40.8
        // end here, as 41 and 40.
        low = std::uint64_t{1} << 33;
        span = 0;
    } else {
        low = static_cast<std::uint64_t>(lo);
        span = static_cast<std::uint64_t>(hi) - low;
    }
}

void CompiledFilter::Compile(const RecordLayout& layout) {
    // Starts from 0 so that an earlier layout leaves no trace. Place must come before End, because
    // it sets the reads that End measures.
    need_ = 0;
    for (Window& w : windows_) {
        for (Row& row : w.rows) {
            row.Place(layout);
            need_ = std::max(need_, row.x.End());
            if (row.token >= 0) need_ = std::max(need_, row.y.End());
        }
    }
}

}  // namespace ae
