// Building and checking a filter, the expression language and the hit test.
#include <gtest/gtest.h>

#include <functional>

#include "FilterTestSupport.h"
#include "filter/AFilter.h"

namespace ae {
namespace {

using test::FakeRecord;
using test::FormWithA;
using test::Key;

// Checks how a form becomes a filter and how that filter judges a hit. Building turns the form's
// text cells into numbers, parameter ids and expression trees, and the first bad cell ends it with
// an exception whose class and text are both compared. The parser is tested through a printed form
// of its tree and the evaluation with fixed window results. The last group puts the parts
// together: a fake record supplies parameter values, the windows give true or false, and the
// expression and the filter type decide. The fixture loads the test language, in which a message
// appears as its key in brackets.
class FilterModel : public testing::Test {
protected:
    void SetUp() override { test::UseTestLanguage(dir); }
    test::TempDir dir;
};

// ---- build errors: the first failure, its class and its text ----

// Test names from the cases' descriptions.
const auto CaseName = test::NamedBy([](const auto& c) { return c.what; });

enum class ErrClass { kFilter, kRow, kRec };

struct BuildCase {
    const char* what;
    // Applied to a form that builds without error, so the change alone causes the failure.
    std::function<void(FilterForm&)> change;
    ErrClass cls;
    std::string text;  // filled with the test language's composition
};

// Rows are counted from 1: RowErr('B', 2, "ERR_BLANK_ROWS") gives "Window B Record 2", a line
// break and "[ERR_BLANK_ROWS]".
std::string RowErr(char win, int row, const char* key) {
    return "Window " + std::string(1, win) + " Record " + std::to_string(row) + "\n[" + key + "]";
}

class FilterBuildErrors : public FilterModel, public testing::WithParamInterface<BuildCase> {};

TEST_P(FilterBuildErrors, FailsWithItsText) {
    FilterForm form = FormWithA({{"Time", "0", "10"}});
    GetParam().change(form);
    try {
        AFilter f(form);
        FAIL() << "built without error";
    } catch (const EFRecError& e) {
        EXPECT_EQ(GetParam().cls, ErrClass::kRec);
        EXPECT_EQ(e.what(), GetParam().text);
    } catch (const EFRowError& e) {
        EXPECT_EQ(GetParam().cls, ErrClass::kRow);
        EXPECT_EQ(e.what(), GetParam().text);
    } catch (const EFilter& e) {
        EXPECT_EQ(GetParam().cls, ErrClass::kFilter);
        EXPECT_EQ(e.what(), GetParam().text);
    }
}

// Several cases hold two errors to fix the order of checks. Minimum 5 over maximum 3 is reported
// before the unknown name "Bogus", and in window D the constant "b" is reported before the bad
// token and name. A blank cell in window D raises the row class, while a bad constant or token
// raises the record class. A cell with just a space counts as blank.
INSTANTIATE_TEST_SUITE_P(Build, FilterBuildErrors, testing::Values(
    BuildCase{"events mpt not a number", [](FilterForm& f) { f.treatment = kTreatEvents; f.mpt = "2x"; f.lock = "10"; },
              ErrClass::kFilter, "[ERR_CONVERT_EVNT]"},
    BuildCase{"events negative lock", [](FilterForm& f) { f.treatment = kTreatEvents; f.mpt = "1"; f.lock = "-10"; },
              ErrClass::kFilter, "[ERR_CONVERT_EVNT]"},
    BuildCase{"lock one less than mpt", [](FilterForm& f) { f.treatment = kTreatEvents; f.mpt = "200"; f.lock = "199"; },
              ErrClass::kFilter, "[ERR_MPT_MORE_LOCK]"},
    BuildCase{"interference back empty", [](FilterForm& f) { f.treatment = kTreatInterference; f.forward = "5"; },
              ErrClass::kFilter, "[ERR_CONVERT_MECH]"},
    BuildCase{"blank row between rows", [](FilterForm& f) { f.minMax[1] = {{"Time", "0", "1"}, {"", " ", ""}, {"Channel", "1", "2"}}; },
              ErrClass::kRow, RowErr('B', 2, "ERR_BLANK_ROWS")},
    BuildCase{"blank cell", [](FilterForm& f) { f.minMax[2] = {{"Time", "0", "1"}, {"Channel", "", "2"}}; },
              ErrClass::kRow, RowErr('C', 2, "ERR_BLANK_CELLS")},
    BuildCase{"minimum not a number", [](FilterForm& f) { f.minMax[0] = {{"Time", "zero", "1"}}; },
              ErrClass::kRow, RowErr('A', 1, "ERR_CONVERT_VAL")},
    BuildCase{"min above max wins over illegal name", [](FilterForm& f) { f.minMax[0] = {{"Bogus", "5", "3"}}; },
              ErrClass::kRow, RowErr('A', 1, "ERR_MIN_MORE_MAX")},
    BuildCase{"name is case sensitive", [](FilterForm& f) { f.minMax[0] = {{"time", "0", "10"}}; },
              ErrClass::kRow, RowErr('A', 1, "ERR_ILLEGAL_TYPE")},
    BuildCase{"correlation blank cell", [](FilterForm& f) { f.equation = {{"Amplitude", ">", "", "Counts", "1"}}; },
              ErrClass::kRow, RowErr('D', 1, "ERR_BLANK_CELLS")},
    BuildCase{"correlation constant", [](FilterForm& f) { f.equation = {{"Bogus", "?", "2", "Counts", "b"}}; },
              ErrClass::kRec, RowErr('D', 1, "ERR_CONVERT_VAL")},
    BuildCase{"correlation token", [](FilterForm& f) { f.equation = {{"Amplitude", "=>", "2", "Counts", "1"}}; },
              ErrClass::kRec, RowErr('D', 1, "ERR_ILLEGAL_TYPE")},
    BuildCase{"no main expression", [](FilterForm& f) { f.expressions[0].clear(); f.expressions[1] = "A"; },
              ErrClass::kFilter, "[ERR_NO_MAIN_EXPR]"},
    BuildCase{"second-scope expression incomplete", [](FilterForm& f) { f.expressions[1] = "A|"; },
              ErrClass::kFilter, "[MSG_EXPR_INCOMPLETE]"}),
    CaseName);

// Equal MPT and LOCK are accepted; the build errors above show 199 against 200 failing. The fields
// of the treatment not in use are not parsed, so "junk" does no harm and forward stays 0. Spaces
// around a number are allowed.
TEST_F(FilterModel, AcceptsLimitsOfTheTimeFields) {
    FilterForm form = FormWithA({{"Time", "0", "10"}});
    form.treatment = kTreatEvents;
    form.mpt = "200";
    form.lock = "200";
    form.forward = "junk";  // not read for events
    AFilter f(form);
    EXPECT_EQ(f.mpt, 200u);
    EXPECT_EQ(f.lock, 200u);
    EXPECT_EQ(f.forward, 0u);

    form.treatment = kTreatInterference;
    form.forward = "2000";
    form.back = " 1000 ";
    AFilter g(form);
    EXPECT_EQ(g.forward, 2000u);
    EXPECT_EQ(g.back, 1000u);
}

TEST_F(FilterModel, OneEmptyRowLeavesTheWindowInactive) {
    FilterForm form = FormWithA({{"Time", "0", "10"}}, "A|B");
    AFilter f(form);
    EXPECT_TRUE(f.minMax[0].Active());
    EXPECT_FALSE(f.minMax[1].Active());
    // The blank row is still counted as a grid row although the window has no active condition.
    EXPECT_EQ(f.minMax[1].gridRows, 1);
    EXPECT_FALSE(f.equation.Active());
    FakeRecord rec;
    // 20 lies outside 0 to 10, so window A is false. The inactive window B must read false as
    // well, or A|B would let the hit through.
    rec.values[kParTime] = 20;
    EXPECT_FALSE(f.minMax[1].Result(rec));
    EXPECT_FALSE(f.ExpressionTrue(rec));
}

TEST_F(FilterModel, ParsesNumbersWithEitherSeparator) {
    // A decimal comma and a point mean the same, so "40,5" is 40.5, and an exponent or a leading
    // plus is accepted too: "1e2" is 100.
    AFilter f(FormWithA({{"Amplitude", "40,5", "1e2"}, {"Parametric 2", "+1.25", "3"}}));
    ASSERT_EQ(f.minMax[0].rows.size(), 2u);
    EXPECT_DOUBLE_EQ(f.minMax[0].rows[0].minimum, 40.5);
    EXPECT_DOUBLE_EQ(f.minMax[0].rows[0].maximum, 100.0);
    EXPECT_EQ(f.minMax[0].rows[1].parameter, kParDP);
    EXPECT_DOUBLE_EQ(f.minMax[0].rows[1].minimum, 1.25);
}

TEST_F(FilterModel, UnknownScopeFails) {
    AFilter f(FormWithA({{"Time", "0", "10"}}));
    // A filter has four expression slots, 0 to 3; these are the nearest numbers on either side.
    EXPECT_THROW(f.SetExpression(4, "A"), EFilter);
    EXPECT_THROW(f.SetExpression(-1, "A"), EFilter);
}

// ---- expressions ----

struct ParseCase {
    const char* text;
    // The tree is printed with a pair of parentheses around each operation, which makes the
    // grouping visible.
    const char* tree;  // nullptr: rejected
};

class ExpressionParsing : public FilterModel, public testing::WithParamInterface<ParseCase> {};

TEST_P(ExpressionParsing, BuildsTheTreeOrRejects) {
    if (GetParam().tree) {
        EXPECT_EQ(ExpressionTreeText(ParseExpression(GetParam().text).get()), GetParam().tree);
    } else {
        try {
            ParseExpression(GetParam().text);
            FAIL() << "accepted";
        } catch (const EFilter& e) {
            EXPECT_EQ(std::string(e.what()), "[MSG_EXPR_INCOMPLETE]");
        }
    }
}

// Both operators have the same rank and group from the left, so "a | b & c" becomes ((A|B)&C) and
// parentheses are needed for anything else. Letters may be lower case. A group left open is closed
// by the end of the text, but a closing parenthesis without an opening one is rejected, as are two
// windows with no operator between them.
INSTANTIATE_TEST_SUITE_P(Parse, ExpressionParsing, testing::Values(
    ParseCase{"A", "A"},
    ParseCase{"A&B|C", "((A&B)|C)"},
    ParseCase{"a | b & c", "((A|B)&C)"},
    ParseCase{"(A|B)&C", "((A|B)&C)"},
    ParseCase{"A & (B | C)", "(A&(B|C))"},
    ParseCase{"((d))", "D"},
    ParseCase{"A&(B|C", "(A&(B|C))"},  // an open group ends with the text
    ParseCase{"1A x& 2B", "(A&B)"},     // other characters are skipped
    ParseCase{"A&", nullptr},
    ParseCase{"&B", nullptr},
    ParseCase{"()", nullptr},
    ParseCase{"A&()", nullptr},
    ParseCase{"AB", nullptr},
    ParseCase{"A&B C", nullptr},
    ParseCase{"A&&B", nullptr},
    ParseCase{"(A)(B)", nullptr},
    ParseCase{"A)&B", nullptr}),
    test::NamedBy([](const ParseCase& c) {
        // GoogleTest allows letters, digits and underscores in these names and wants them unique.
        // If the signs were simply dropped, "A" and "A&" would end up with the same name.
        return test::SpellOut(c.text, {{'&', "and"}, {'|', "or"}, {'(', "open"}, {')', "close"}});
    }));

TEST_F(FilterModel, TextWithoutWindowsGivesNoTreeAndIsRejectedAsMain) {
    // No window letter at all gives a null tree instead of an error, so a caller has to check
    // before evaluating. As the main expression such text is refused.
    EXPECT_EQ(ParseExpression("  xyz "), nullptr);
    EXPECT_THROW(AFilter(FormWithA({{"Time", "0", "1"}}, " ")), EFilter);
}

TEST_F(FilterModel, OverlongExpressionIsRejected) {
    std::string e = "A";
    // One window and 500 repeats make 501 windows in 1001 characters. The length has a message of
    // its own, apart from that for incomplete text.
    for (int i = 0; i < 500; ++i) e += "&A";
    try {
        ParseExpression(e);
        FAIL();
    } catch (const EFilter& ex) {
        EXPECT_EQ(std::string(ex.what()), "[MSG_EXPR_TOO_LONG]");
    }
}

TEST(ExpressionEvaluation, FollowsTheTree) {
    auto t = ParseExpression("A|B&C");
    // With A alone true, (A|B)&C is true & false = false. The grouped form below gives true for
    // the same window results, since there A decides by itself.
    EXPECT_FALSE(EvaluateExpression(*t, {true, false, false, false}));
    EXPECT_TRUE(EvaluateExpression(*t, {true, false, true, false}));
    auto g = ParseExpression("A|(B&C)");
    EXPECT_TRUE(EvaluateExpression(*g, {true, false, false, false}));
}

// ---- hit test ----

struct HitCase {
    const char* what;
    FilterForm form;
    std::map<std::uint32_t, long double> values;
    bool passes;
};

// Type 0 keeps hits for which the expression is true and type 1 those for which it is false.
// Window D is set when rows are given; otherwise the form keeps its own empty grid.
FilterForm MakeForm(std::vector<std::vector<std::string>> a, const char* expr, int type = 0, bool joinA = false,
                    std::vector<std::vector<std::string>> d = {}) {
    FilterForm f = FormWithA(std::move(a), expr);
    f.filterType = type;
    f.joinAnd[0] = joinA;
    if (!d.empty()) f.equation = std::move(d);
    return f;
}

class HitTest : public FilterModel, public testing::WithParamInterface<HitCase> {};

TEST_P(HitTest, DecidesTheHit) {
    AFilter f(GetParam().form);
    FakeRecord rec;
    rec.values = GetParam().values;
    EXPECT_EQ(f.PassesHit(rec), GetParam().passes);
}

// Bounds are inclusive. A correlation compares Y with constant A * X + constant B: with Counts 20
// the limit is 2 * 20 + 10 = 50, so 51 is greater and 50 is equal. With Duration 100 it is 0.5 *
// 100 - 1 = 49, so Energy 50 is not at or below it. Channel 2 misses its row while amplitude 70
// fits, which passes with OR and fails with AND.
INSTANTIATE_TEST_SUITE_P(Hits, HitTest, testing::Values(
    HitCase{"upper bound included", MakeForm({{"Time", "0", "10"}}, "A"), {{kParTime, 10}}, true},
    HitCase{"above the window", MakeForm({{"Time", "0", "10"}}, "A"), {{kParTime, 10.0000001L}}, false},
    HitCase{"excluded passes a false expression", MakeForm({{"Time", "0", "10"}}, "A", 1), {{kParTime, 11}}, true},
    HitCase{"excluded drops a true expression", MakeForm({{"Time", "0", "10"}}, "A", 1), {{kParTime, 5}}, false},
    HitCase{"or join: one row suffices", MakeForm({{"Channel", "1", "1"}, {"Amplitude", "60", "99"}}, "A"),
            {{kParChannel, 2}, {kParAmplitude, 70}}, true},
    HitCase{"and join: every row", MakeForm({{"Channel", "1", "1"}, {"Amplitude", "60", "99"}}, "A", 0, true),
            {{kParChannel, 2}, {kParAmplitude, 70}}, false},
    HitCase{"inactive window reads false", MakeForm({{"Time", "0", "10"}}, "A&B"), {{kParTime, 5}}, false},
    HitCase{"inactive window with excluded", MakeForm({{"Time", "0", "10"}}, "B", 1), {{kParTime, 5}}, true},
    HitCase{"correlation greater", MakeForm({{"Time", "0", "10"}}, "D", 0, false, {{"Amplitude", ">", "2", "Counts", "10"}}),
            {{kParAmplitude, 51}, {kParCounts, 20}}, true},
    HitCase{"correlation equal is exact", MakeForm({{"Time", "0", "10"}}, "D", 0, false, {{"Amplitude", "=", "2", "Counts", "10"}}),
            {{kParAmplitude, 50}, {kParCounts, 20}}, true},
    HitCase{"correlation at or below", MakeForm({{"Time", "0", "10"}}, "D", 0, false, {{"Energy", "<=", "0.5", "Duration", "-1"}}),
            {{kParEnergy, 50}, {kParDuration, 100}}, false}),
    CaseName);

}  // namespace
}  // namespace ae
