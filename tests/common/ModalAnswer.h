#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace vantorel::test {

// Answers the next modal dialog of that type from inside its event loop.
template <typename Dialog, typename Answer>
void answerNextModal(Answer answer)
{
    QTimer::singleShot(0, [answer] {
        const bool found = QTest::qWaitFor([] { return qobject_cast<Dialog *>(QApplication::activeModalWidget()); });
        if (found)
            answer(qobject_cast<Dialog *>(QApplication::activeModalWidget()));
    });
}

} // namespace vantorel::test
