// Answers the next one-line entry that runs modally as its user does, from a
// timer while the entry's own modal loop runs: the text is typed over what
// the field holds, and the entry ends with Enter or with its close box.
#pragma once
#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

enum class EntryEnd { Enter, CloseBox };

// answered turns true once the entry was answered; the timer looks for the
// entry every 5 ms, some hundred times at the most.
inline void AnswerNextModalEntry(const QString& text, EntryEnd end, bool* answered, int tries = 400)
{
    QTimer::singleShot(5, [text, end, answered, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        QLineEdit* edit = modal != nullptr ? modal->findChild<QLineEdit*>() : nullptr;
        if (edit == nullptr) {
            if (tries > 0) AnswerNextModalEntry(text, end, answered, tries - 1);
            return;
        }
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        if (end == EntryEnd::CloseBox)
            modal->close();
        else
            QTest::keyClick(edit, Qt::Key_Return);
        *answered = true;
    });
}
