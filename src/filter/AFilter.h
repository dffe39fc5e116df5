#pragma once
// The filter: three parameter windows (A, B, C) of min-max rows, one correlation window (D)
// of rows Y ⋚ a·X + b, and a relationship expression over the window letters.
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "datafiles/AWDiskFile.h"
#include "filter/FilterForm.h"

namespace ae {

// Every filter and run failure; the text is ready to show.
class EFilter : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// An error in one row of a min-max grid, or a blank row or cell of any grid.
class EFRowError : public EFilter {
public:
    using EFilter::EFilter;
};
// An error in one row of the correlation grid.
class EFRecError : public EFRowError {
public:
    using EFRowError::EFRowError;
};

// Parameter code of a row's parameter text ("Time" → 1 …); 0 for any other text.
std::uint32_t ParamCodeOfName(const std::string& name);
// The text of a parameter code, empty for a code without a name.
const char* ParamNameOfCode(std::uint32_t code);
inline constexpr int kParamNameCount = 11;
extern const std::array<const char*, kParamNameCount> kFilterParamNames;

enum FilterToken : int { kTokEqual = 0, kTokGreater, kTokLess, kTokGreaterEq, kTokLessEq, kTokIllegal };
int TokenOfText(const std::string& text);
const char* TokenText(int token);

struct AFilterRec {
    double value = 0;             // value read by the last test (min-max rows)
    std::uint32_t parameter = 0;  // for a correlation row: X
};

struct AMinMaxFilterRec : AFilterRec {
    double minimum = 0;
    double maximum = 0;
    // File is AWDiskFile or a final reader class, whose calls then bind directly.
    template <class File>
    bool Matches(File& file) {
        if constexpr (requires { file.ParamValue(parameter); }) {
            value = file.ParamValue(parameter);
        } else {
            value = static_cast<double>(file.GetParam(parameter));
        }
        return minimum <= value && value <= maximum;
    }
};

struct AEquationFilterRec : AFilterRec {
    std::uint32_t parameterY = 0;
    double a = 0;
    double b = 0;
    int token = kTokIllegal;
    template <class File>
    bool Matches(File& file) const {
        const double y = static_cast<double>(file.GetParam(parameterY));
        const double rhs = static_cast<double>(file.GetParam(parameter) * static_cast<long double>(a) +
                                               static_cast<long double>(b));
        return Compare(token, y, rhs);
    }
    // y compared with the right side by the token ("=" exactly).
    static bool Compare(int token, double y, double rhs) {
        switch (token) {
            case kTokEqual: return y == rhs;
            case kTokGreater: return y > rhs;
            case kTokLess: return y < rhs;
            case kTokGreaterEq: return y >= rhs;
            case kTokLessEq: return y <= rhs;
            default: return false;
        }
    }
};

template <class Rec>
struct AFilterWin {
    std::int32_t gridRows = 0;
    std::int32_t rowCount = 0;  // 0: the window is not active
    bool joinAnd = false;
    std::vector<Rec> rows;

    bool Active() const { return rowCount > 0; }
    template <class File>
    bool Result(File& file) {
        if (!Active()) return false;
        for (auto& r : rows) {
            if (r.Matches(file) != joinAnd) return !joinAnd;
        }
        return joinAnd;
    }
};
using AMinMaxFilterWin = AFilterWin<AMinMaxFilterRec>;
using AEquationFilterWin = AFilterWin<AEquationFilterRec>;

// One node of a parsed expression: a leaf names window 0–3, an operator node is '&' or '|'
// with both children.
struct ExprNode {
    int code = 0;
    std::unique_ptr<ExprNode> left;
    std::unique_ptr<ExprNode> right;
    bool IsOperator() const { return left && right; }
};

// Parses an expression without precedence (A&B|C is (A&B)|C); parentheses group. Throws
// EFilter for a text that does not form a full tree; an empty result for a text without
// any window letter.
std::unique_ptr<ExprNode> ParseExpression(const std::string& text);
bool EvaluateExpression(const ExprNode& node, const std::array<bool, 4>& windows);
// The tree written back as text with every operator node parenthesised ("((A&B)|C)").
std::string ExpressionTreeText(const ExprNode* node);

struct AFilterExpression {
    std::string text;
    int scope = 0;  // 0 "All hits", 1 "Second hit", 2 "Third hit", 3 "Any hit"
};

inline constexpr int kMaxExpressionDepth = 200;

class AFilter {
public:
    // Builds and checks the filter; throws EFilter, EFRowError or EFRecError.
    explicit AFilter(const FilterForm& form);

    // The relationship expression over the windows for the current hit of `file`.
    template <class File>
    bool ExpressionTrue(File& file) {
        if (!trees[0]) return false;
        std::array<signed char, 4> known = {-1, -1, -1, -1};
        return Evaluate(*trees[0], file, known);
    }
    // Whether the current hit passes: the expression by the filtration type.
    template <class File>
    bool PassesHit(File& file) { return ExpressionTrue(file) != (excluded != 0); }
    void SetExpression(int scope, const std::string& text);

    std::int32_t excluded = 0;
    std::int32_t treatment = kTreatHits;
    bool deleteParametric = false;
    bool deleteTR = false;
    bool smartEndOfTime = false;
    std::uint32_t mpt = 0;
    std::uint32_t lock = 0;
    std::uint32_t forward = 0;
    std::uint32_t back = 0;
    std::string name;
    std::string source;
    std::string destination;
    std::array<std::unique_ptr<ExprNode>, kExpressionScopes> trees;
    std::array<AMinMaxFilterWin, 3> minMax;
    AEquationFilterWin equation;
    std::array<AFilterExpression, kExpressionScopes> expressions;

private:
    // Window results are taken as the tree asks for them, each at most once per hit; they
    // have no side effects, so skipping the right side of a decided operator changes nothing.
    template <class File>
    bool Evaluate(const ExprNode& node, File& file, std::array<signed char, 4>& known) {
        if (!node.IsOperator()) {
            const std::size_t w = static_cast<std::size_t>(node.code & 3);
            if (known[w] < 0) known[w] = (w < 3 ? minMax[w].Result(file) : equation.Result(file)) ? 1 : 0;
            return known[w] != 0;
        }
        const bool l = Evaluate(*node.left, file, known);
        if (node.code == '&' ? !l : l) return l;
        return Evaluate(*node.right, file, known);
    }
};

}  // namespace ae
