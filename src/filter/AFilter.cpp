/*
 * Turns the texts of a filter form into checked numbers, parameter codes and expression trees. The
 * AFilter constructor reads the time settings, fills windows A to C through BuildMinMax and window
 * D through BuildEquation, and last hands the expression texts to SetExpression, which parses them
 * with ParseExpression. Both grid builders first ask CheckGrid whether the window is in use. The
 * first problem found ends the construction with an exception whose message is already looked up
 * in the language texts, so a filter that exists has passed these checks.
 */
#include "filter/AFilter.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "datafiles/AWDiskFile.h"
#include "datafiles/LMShortHit.h"
#include "shell/LangText.h"

namespace ae {

const std::array<const char*, kParamNameCount> kFilterParamNames = {
    "Time", "Channel", "Amplitude", "Counts", "Counts to Peak", "Duration",
    "Rise Time", "Energy", "Parametric 1", "Parametric 2", "Frequency"};

namespace {

// Runs parallel to kFilterParamNames: the same index must hold the name and its code, as both
// lookups below rely on it.
constexpr std::array<std::uint32_t, kParamNameCount> kFilterParamCodes = {
    kParTime, kParChannel, kParAmplitude, kParCounts, kParCountsToPeak, kParDuration,
    kParRiseTime, kParEnergy, kParParametric, kParDP, kParFrequency};

// The index is the FilterToken value, so the order must follow that enum: ">=" at 3 is
// kTokGreaterEq.
constexpr std::array<const char*, 5> kTokenTexts = {"=", ">", "<", ">=", "<="};

std::string Trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    // At least one other character exists here, so the search from the end cannot fail.
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool IsBlank(const std::string& s) { return Trimmed(s).empty(); }

// Decimal number as the user types it: surrounding spaces allowed, "." or "," as separator.
bool ToDouble(const std::string& text, double& out) {
    std::string t = Trimmed(text);
    // std::from_chars does not accept a leading plus sign.
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    for (char& c : t) {
        if (c == ',') c = '.';
    }
    if (t.empty()) return false;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), out, std::chars_format::general);
    // The whole text must be used up: "1,5" gives 1.5, but "1.234,5" becomes "1.234.5" and fails
    // at the second point. The last test turns away "inf" and "nan", which from_chars can read.
    return r.ec == std::errc{} && r.ptr == t.data() + t.size() && std::isfinite(out);
}

// Microseconds: a whole number 0 … 2^32 − 1.
bool ToMicroseconds(const std::string& text, std::uint32_t& out) {
    const std::string t = Trimmed(text);
    if (t.empty()) return false;
    const char* b = t.data() + (t[0] == '+' ? 1 : 0);
    const auto r = std::from_chars(b, t.data() + t.size(), out, 10);
    // A minus sign, a fraction such as "1.5" and 4294967296 all fail here, the first as no number,
    // the second for its unread rest and the third as out of range.
    return r.ec == std::errc{} && r.ptr == t.data() + t.size() && b != t.data() + t.size();
}

[[noreturn]] void Fail(const char* key) { throw EFilter(LangText(key)); }

std::string RowText(int row, const char* key) {
    return LangText("MSG_RECORD") + std::to_string(row) + "\n" + LangText(key);
}

std::string WinPrefix(int window) {
    return LangText("MSG_WIN") + static_cast<char>('A' + window) + " ";
}

// The caller picks the exception type, so that code catching it can tell correlation rows from the
// others. Rows count from 1, windows from 0 (0 is A, 3 is D).
template <class Error>
[[noreturn]] void FailRow(int window, int row, const char* key) {
    throw Error(WinPrefix(window) + RowText(row, key));
}

// Whether the grid is active; blank rows and cells fail.
bool CheckGrid(const FilterGrid& grid, int window) {
    auto rowBlank = [](const std::vector<std::string>& r) {
        for (const auto& c : r) {
            if (!IsBlank(c)) return false;
        }
        return true;
    };
    // No rows, or a single blank one, means an unused window and is no error. From two rows on, a
    // blank row is one.
    if (grid.empty() || (grid.size() == 1 && rowBlank(grid[0]))) return false;
    // Blank rows are looked for in the whole grid first, so a blank row 3 is reported before a
    // blank cell in row 1.
    for (std::size_t r = 0; r < grid.size(); ++r) {
        if (rowBlank(grid[r])) FailRow<EFRowError>(window, static_cast<int>(r) + 1, "ERR_BLANK_ROWS");
    }
    for (std::size_t r = 0; r < grid.size(); ++r) {
        for (const auto& c : grid[r]) {
            if (IsBlank(c)) FailRow<EFRowError>(window, static_cast<int>(r) + 1, "ERR_BLANK_CELLS");
        }
    }
    return true;
}

// A row may have fewer cells than its window needs, which CheckGrid does not notice. The missing
// cell reads as empty text and then fails as a number or a name.
const std::string& Cell(const std::vector<std::string>& row, std::size_t c) {
    static const std::string empty;
    return c < row.size() ? row[c] : empty;
}

// For an unused window rowCount stays 0, which makes it inactive, while gridRows still records the
// size of the grid. The checks run number, range, name, and the first that fails gives the
// message. Equal bounds are allowed.
void BuildMinMax(AMinMaxFilterWin& win, const FilterGrid& grid, bool joinAnd, int window) {
    win.gridRows = static_cast<std::int32_t>(grid.size());
    win.joinAnd = joinAnd;
    if (!CheckGrid(grid, window)) return;
    for (std::size_t r = 0; r < grid.size(); ++r) {
        const int row = static_cast<int>(r) + 1;
        AMinMaxFilterRec rec;
        // Names are compared exactly, without trimming, so " Time" gives code 0 and is refused
        // below.
        rec.parameter = ParamCodeOfName(Cell(grid[r], 0));
        if (!ToDouble(Cell(grid[r], 1), rec.minimum) || !ToDouble(Cell(grid[r], 2), rec.maximum))
            FailRow<EFRowError>(window, row, "ERR_CONVERT_VAL");
        if (rec.minimum > rec.maximum) FailRow<EFRowError>(window, row, "ERR_MIN_MORE_MAX");
        if (rec.parameter == 0) FailRow<EFRowError>(window, row, "ERR_ILLEGAL_TYPE");
        win.rows.push_back(rec);
    }
    win.rowCount = static_cast<std::int32_t>(win.rows.size());
}

void BuildEquation(AEquationFilterWin& win, const FilterGrid& grid, bool joinAnd) {
    constexpr int kWindowD = 3;
    win.gridRows = static_cast<std::int32_t>(grid.size());
    win.joinAnd = joinAnd;
    if (!CheckGrid(grid, kWindowD)) return;
    for (std::size_t r = 0; r < grid.size(); ++r) {
        const int row = static_cast<int>(r) + 1;
        AEquationFilterRec rec;
        // The cells read as the formula does: Y, sign, a, X, b. The row "Counts", ">", "2",
        // "Duration", "10" means Counts > 2 · Duration + 10.
        rec.parameter = ParamCodeOfName(Cell(grid[r], 3));
        rec.parameterY = ParamCodeOfName(Cell(grid[r], 0));
        if (!ToDouble(Cell(grid[r], 2), rec.a) || !ToDouble(Cell(grid[r], 4), rec.b))
            FailRow<EFRecError>(kWindowD, row, "ERR_CONVERT_VAL");
        rec.token = TokenOfText(Cell(grid[r], 1));
        if (rec.parameter == 0 || rec.parameterY == 0 || rec.token == kTokIllegal)
            FailRow<EFRecError>(kWindowD, row, "ERR_ILLEGAL_TYPE");
        win.rows.push_back(rec);
    }
    win.rowCount = static_cast<std::int32_t>(win.rows.size());
}

// Reads the text once from left to right, building the tree as it goes. It keeps only a reference
// to the text, which must outlive the parser.
class ExprParser {
public:
    explicit ExprParser(const std::string& text) : s_(text) {}

    std::unique_ptr<ExprNode> Parse() {
        auto root = ParseLevel(false);
        if (root) Check(*root);
        return root;
    }

private:
    [[noreturn]] static void Incomplete() { Fail("MSG_EXPR_INCOMPLETE"); }

    static std::unique_ptr<ExprNode> Node(int code) {
        auto n = std::make_unique<ExprNode>();
        n->code = code;
        return n;
    }

    // Tells operators by code and not by ExprNode::IsOperator, which needs both children and so
    // would take an operator still waiting for its right side for a leaf.
    static bool IsOperatorCode(int code) { return code == '&' || code == '|'; }

    // A leaf or group goes to the right of a pending operator; anywhere else it has no place.
    static void Attach(std::unique_ptr<ExprNode>& cur, std::unique_ptr<ExprNode> n) {
        if (!cur) {
            cur = std::move(n);
        } else if (IsOperatorCode(cur->code) && cur->left && !cur->right) {
            cur->right = std::move(n);
        } else {
            Incomplete();
        }
    }

    // cur is the tree read so far on this level. An operator takes all of it as its left side, so
    // A|B&C becomes (A|B)&C. Lower case letters count as upper case, and characters without a
    // meaning here are skipped. The result is null if the level held nothing.
    std::unique_ptr<ExprNode> ParseLevel(bool nested) {
        std::unique_ptr<ExprNode> cur;
        while (pos_ < s_.size()) {
            const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s_[pos_++])));
            if (c >= 'A' && c <= 'D') {
                Attach(cur, Node(c - 'A'));
            } else if (c == '&' || c == '|') {
                if (!cur || (IsOperatorCode(cur->code) && !cur->right)) Incomplete();
                auto op = Node(c);
                op->left = std::move(cur);
                cur = std::move(op);
            } else if (c == '(') {
                // The inner call moves the shared pos_ past the closing parenthesis, so this level
                // goes on right behind the group.
                auto sub = ParseLevel(true);
                if (!sub) Incomplete();
                Attach(cur, std::move(sub));
            } else if (c == ')') {
                if (!nested) Incomplete();  // a ")" without its "(" would drop the rest
                return cur;
            }
        }
        return cur;
    }

    // Finds an operator left without a right side, as at the end of "A&".
    static void Check(const ExprNode& n) {
        if (IsOperatorCode(n.code)) {
            if (!n.left || !n.right) Incomplete();
            Check(*n.left);
            Check(*n.right);
        }
    }

    const std::string& s_;
    std::size_t pos_ = 0;
};

}  // namespace

std::uint32_t ParamCodeOfName(const std::string& name) {
    for (int i = 0; i < kParamNameCount; ++i) {
        if (name == kFilterParamNames[static_cast<std::size_t>(i)])
            return kFilterParamCodes[static_cast<std::size_t>(i)];
    }
    return 0;
}

const char* ParamNameOfCode(std::uint32_t code) {
    for (int i = 0; i < kParamNameCount; ++i) {
        if (kFilterParamCodes[static_cast<std::size_t>(i)] == code)
            return kFilterParamNames[static_cast<std::size_t>(i)];
    }
    return "";
}

int TokenOfText(const std::string& text) {
    for (int i = 0; i < static_cast<int>(kTokenTexts.size()); ++i) {
        if (text == kTokenTexts[static_cast<std::size_t>(i)]) return i;
    }
    return kTokIllegal;
}

const char* TokenText(int token) {
    return token >= 0 && token < kTokIllegal ? kTokenTexts[static_cast<std::size_t>(token)] : "";
}

std::unique_ptr<ExprNode> ParseExpression(const std::string& text) {
    int nodes = 0;
    // Each of these characters can add one level to the parser's recursion or to the tree, so
    // their number bounds the depth of the recursive functions that walk it.
    for (char c : text) nodes += (c == '&' || c == '|' || c == '(');
    if (nodes > kMaxExpressionDepth) Fail("MSG_EXPR_TOO_LONG");
    return ExprParser(text).Parse();
}

bool EvaluateExpression(const ExprNode& node, const std::array<bool, 4>& windows) {
    // The mask keeps the index within the four windows.
    if (!node.IsOperator()) return windows[static_cast<std::size_t>(node.code & 3)];
    const bool l = EvaluateExpression(*node.left, windows);
    const bool r = EvaluateExpression(*node.right, windows);
    return node.code == '&' ? (l && r) : (l || r);
}

std::string ExpressionTreeText(const ExprNode* node) {
    if (!node) return {};
    if (!node->IsOperator()) return std::string(1, static_cast<char>('A' + (node->code & 3)));
    // An operator written back counts twice towards kMaxExpressionDepth, once for itself and once
    // for its parenthesis: 101 operators give 202, more than ParseExpression takes.
    return "(" + ExpressionTreeText(node->left.get()) + static_cast<char>(node->code) +
           ExpressionTreeText(node->right.get()) + ")";
}

AFilter::AFilter(const FilterForm& form) {
    name = form.name;
    source = form.source;
    destination = form.destination;
    excluded = form.filterType != 0 ? 1 : 0;
    deleteParametric = form.deleteParametric;
    deleteTR = form.deleteTR;
    smartEndOfTime = form.smartEndOfTime;
    treatment = form.treatment;
    // Only the times of the chosen treatment are read. The others stay 0, whatever their texts
    // hold.
    if (treatment == kTreatEvents) {
        if (!ToMicroseconds(form.mpt, mpt) || !ToMicroseconds(form.lock, lock)) Fail("ERR_CONVERT_EVNT");
        if (lock < mpt) Fail("ERR_MPT_MORE_LOCK");
    } else if (treatment == kTreatInterference) {
        if (!ToMicroseconds(form.forward, forward) || !ToMicroseconds(form.back, back))
            Fail("ERR_CONVERT_MECH");
    }
    for (int w = 0; w < 3; ++w) {
        BuildMinMax(minMax[static_cast<std::size_t>(w)], form.minMax[static_cast<std::size_t>(w)],
                    form.joinAnd[static_cast<std::size_t>(w)], w);
    }
    BuildEquation(equation, form.equation, form.joinAnd[3]);
    // SetExpression accepts an empty text, so the main expression has to be tested here.
    if (form.expressions[0].empty()) Fail("ERR_NO_MAIN_EXPR");
    for (int s = 0; s < kExpressionScopes; ++s) SetExpression(s, form.expressions[static_cast<std::size_t>(s)]);
}

void AFilter::SetExpression(int scope, const std::string& text) {
    if (scope < 0 || scope >= kExpressionScopes) Fail("ERR_UNKNOWN_EAREA");
    auto& e = expressions[static_cast<std::size_t>(scope)];
    e.text = text;
    e.scope = scope;
    auto& tree = trees[static_cast<std::size_t>(scope)];
    // The old tree goes before the new text is parsed. If parsing throws, the scope holds the new
    // text and no tree, and for scope 0 ExpressionTrue is then false.
    tree.reset();
    if (text.empty()) return;
    tree = ParseExpression(text);
    // Reached by a text that is not empty but names no window, such as a single space.
    if (!tree) Fail("MSG_EXPR_INCOMPLETE");
}

}  // namespace ae
