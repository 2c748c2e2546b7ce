// The name entry "Gratula!" for a result that earns a place among the ten best.
#pragma once

#include <optional>
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include "ui/windows/fixeddialog.h"

namespace kerbona::ui {

class NameEntryDialog : public FixedDialog {
    Q_OBJECT
public:
    explicit NameEntryDialog(QWidget* parent = nullptr);

    // Image 1 (thumbs-up) for place 1, image 0 (the okay sign) otherwise; the place text over
    // the picture; the congratulation line.
    void fill(int imageIndex, const QString& rankText, const QString& message);
    // Modal: the text in the box when closed by OK, nothing when closed otherwise.
    std::optional<std::string> ask();

    QWidget* pictureFrame = nullptr;
    QLabel* messageLabel = nullptr;
    QLabel* promptLabel = nullptr;
    QLabel* handPicture = nullptr;
    QWidget* nameFrame = nullptr;
    QLabel* placeLabel = nullptr;
    QLineEdit* nameEdit = nullptr;
    QPushButton* okButton = nullptr;
    QPixmap handPictures[2];

    // The image last drawn into handPicture, -1 while it is empty.
    int imageIndex() const { return imageIndex_; }

protected:
    void build() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int imageIndex_ = -1;
};

}  // namespace kerbona::ui
