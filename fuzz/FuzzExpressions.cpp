// Arbitrary text as a filter expression: it parses or throws a filter error; a parsed tree,
// written back and parsed again, is the same tree and gives the same value for every
// combination of the four windows.
#include <array>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "filter/AFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ae;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<ExprNode> tree;
    try {
        tree = ParseExpression(text);
    } catch (const EFilter&) {
        return 0;
    }
    if (!tree) return 0;
    const std::string written = ExpressionTreeText(tree.get());
    std::unique_ptr<ExprNode> again;
    try {
        again = ParseExpression(written);
    } catch (const EFilter& e) {
        // Written with every operator in parentheses, a long expression may pass the limit.
        if (e.what() == LangText("MSG_EXPR_TOO_LONG")) return 0;
        fuzz::Finding("a written expression does not parse");
    }
    if (!again || ExpressionTreeText(again.get()) != written) fuzz::Finding("a written expression parses differently");
    for (int bits = 0; bits < 16; ++bits) {
        const std::array<bool, 4> w{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
        if (EvaluateExpression(*tree, w) != EvaluateExpression(*again, w)) fuzz::Finding("a written expression evaluates differently");
    }
    // The whole filter check on the same text.
    FilterForm form;
    form.minMax[0] = {{"Amplitude", "40", "80"}};
    form.expressions[static_cast<std::size_t>(size % kExpressionScopes)] = text;
    try {
        AFilter filter(form);
    } catch (const EFilter&) {
    }
    return 0;
}
