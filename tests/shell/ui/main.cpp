/*
 * Runs the registered test classes in turn; exits with 1 if their results add up to anything but
 * 0.
 */
#include <QApplication>

#include "UiTestMain.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int failed = 0;
    for (const auto& run : ae::test::UiTests()) failed += run(argc, argv);
    return failed == 0 ? 0 : 1;
}
