#pragma once
// A window's child by its object name; the test program stops when there is none.
#include <QString>
#include <QWidget>
#include <QtGlobal>

namespace ae::test {

template <typename T>
T* Child(QWidget* window, const char* name) {
    T* c = window->findChild<T*>(QString::fromLatin1(name));
    if (!c) qFatal("no child %s", name);
    return c;
}

}  // namespace ae::test
