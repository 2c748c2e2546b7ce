// Drives a modal dialog from inside its own event loop, and a private working directory.
#pragma once

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace kerbona::test {

// Runs `steps` once `dialog`'s modal loop is running; a dialog the steps left open (also by a
// failed check) is closed with the result -1, and *leftOpen says whether that was needed.
inline void whenShown(QDialog& dialog, const std::function<void()>& steps,
                      bool* leftOpen = nullptr) {
    if (leftOpen)
        *leftOpen = false;
    QTimer::singleShot(0, &dialog, [&dialog, steps, leftOpen] {
        (void)QTest::qWaitForWindowActive(&dialog);
        steps();
        if (dialog.isVisible()) {
            if (leftOpen)
                *leftOpen = true;
            dialog.done(-1);
        }
    });
}

// The same around exec(); returns its result.
inline int execWith(QDialog& dialog, const std::function<void()>& steps, bool* leftOpen = nullptr) {
    whenShown(dialog, steps, leftOpen);
    return dialog.exec();
}

// A key typed where the focus is, as the user would type it.
inline void typeKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    QTest::keyClick(target, key, modifiers);
}

// Text typed into a widget one character at a time, accented letters included.
inline void typeText(QWidget* target, const QString& text) {
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Answers the next message box that opens (from anywhere, also nested in another modal loop)
// with OK, and keeps its caption and text.
struct MessageBoxCatcher {
    QString title;
    QString text;
    int seen = 0;

    void arm() {
        QTimer::singleShot(0, &context_, [this] { poll(); });
    }

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(5, &context_, [this] { poll(); });  // stops with the catcher
            return;
        }
        title = box->windowTitle();
        text = box->text();
        ++seen;
        box->done(QMessageBox::Ok);
    }

    QObject context_;
};

// Every test runs in a fresh, empty working directory, as the game reads its files from there.
class WorkingDirectory {
public:
    WorkingDirectory() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    ~WorkingDirectory() { QDir::setCurrent(previous_); }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

}  // namespace kerbona::test
