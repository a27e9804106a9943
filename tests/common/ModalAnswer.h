#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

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

// Answers the next save dialog with the file `chosen`, after `prepare` (a type picked, say). A
// question it then asks (replace a file that exists?) is answered yes when `replace`, and its
// text kept in `asked`; a dialog still open after that is cancelled.
inline void answerSaveDialog(const QString &chosen, bool replace, QString *asked = nullptr,
                             std::function<void(QFileDialog *)> prepare = {})
{
    answerNextModal<QFileDialog>([chosen, replace, asked, prepare](QFileDialog *dialog) {
        answerNextModal<QMessageBox>([replace, asked](QMessageBox *box) {
            if (asked)
                *asked = box->text();
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        if (prepare)
            prepare(dialog);
        dialog->selectFile(chosen);
        static_cast<QDialog *>(dialog)->accept();
        if (dialog->isVisible())
            dialog->reject();
    });
}

} // namespace vantorel::test
