#pragma once
// Several QtTest classes in one program: each file registers its class.
#include <QTest>
#include <functional>
#include <vector>

namespace ae::test {

using UiTestRun = std::function<int(int argc, char** argv)>;

inline std::vector<UiTestRun>& UiTests() {
    static std::vector<UiTestRun> runs;
    return runs;
}

template <typename T>
bool RegisterUiTest() {
    UiTests().push_back([](int argc, char** argv) {
        T test;
        return QTest::qExec(&test, argc, argv);
    });
    return true;
}

}  // namespace ae::test
