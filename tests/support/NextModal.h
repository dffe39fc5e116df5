#pragma once
// Acting on a modal dialog from inside the test: `act` runs on the next modal window once it
// is shown (exec() of the code under test returns when act closes it).
#include <QApplication>
#include <QTimer>
#include <functional>

namespace ae::test {

inline void OnNextModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

}  // namespace ae::test
