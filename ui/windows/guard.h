// Runs a handler so that no error escapes into the event loop: the error's text is shown in a
// message box titled "Kerbona" and the program goes on.
#pragma once

#include <exception>
#include <utility>

#include <QString>
#include <QWidget>

#include "ui/windows/messagebox.h"

namespace kerbona::ui {

inline void showError(QWidget* parent, const QString& text) {
    showMessage(parent, QMessageBox::Critical, QStringLiteral("Kerbona"), text);
}

template <class Handler>
void guarded(QWidget* parent, Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& e) {
        showError(parent, QString::fromUtf8(e.what()));
    }
}

}  // namespace kerbona::ui
