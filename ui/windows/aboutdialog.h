// The About window "Kerbona névjegye", with its hidden credit message.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "ui/windows/fixeddialog.h"

namespace kerbona::ui {

// The word-mark: reports every mouse press (the press, not the click).
class WordMark : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void pressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class AboutDialog : public FixedDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    QLabel* knightPicture = nullptr;
    WordMark* wordMark = nullptr;
    QLabel* platformLabel = nullptr;
    QLabel* versionLabel = nullptr;
    QWidget* separator = nullptr;
    QLabel* makerLabel = nullptr;
    QLabel* rightsLabel = nullptr;
    QPushButton* okButton = nullptr;

    void onWordMarkPressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

protected:
    void build() override;  // the controls, then showMaker

private:
    void showMaker();
};

}  // namespace kerbona::ui
