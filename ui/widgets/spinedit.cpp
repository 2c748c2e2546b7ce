// The number box of the settings dialog.
#include "ui/widgets/spinedit.h"

#include <algorithm>
#include <optional>

#include <QFocusEvent>
#include <QLineEdit>

#include "data/wholenumber.h"

namespace kerbona::ui {

SpinEdit::SpinEdit(int minimum, int maximum, QWidget* parent)
    : QAbstractSpinBox(parent), min_(minimum), max_(maximum) {
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setAccelerated(false);
    setKeyboardTracking(true);
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinEdit::textChanged);
}

int SpinEdit::value() const {
    return data::readWholeNumber(text().toStdString(), min_, max_);
}

void SpinEdit::setValue(int value) {
    setText(QString::number(std::clamp(value, min_, max_)));
}

QString SpinEdit::text() const {
    return lineEdit()->text();
}

void SpinEdit::setText(const QString& text) {
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

QValidator::State SpinEdit::validate(QString& input, int&) const {
    for (QChar c : input) {
        if (!(c.isDigit() && c.unicode() < 128) && c != u'+' && c != u'-')
            return QValidator::Invalid;
    }
    return QValidator::Acceptable;
}

void SpinEdit::fixup(QString& input) const {
    // Only whole numbers count for the fix-up; "", "+" or "12a" are not numbers and stay as typed.
    const std::optional<int> value = data::parseWholeNumber(input.toStdString());
    if (value && (*value < min_ || *value > max_))
        input = QString::number(std::clamp(*value, min_, max_));
}

void SpinEdit::stepBy(int steps) {
    // A screen reader says the new value once; the text replaced and selected on the way would
    // make it say pieces of it ("unselected", "0", "selected") beside the value.
    stepping_ = true;
    setValue(value() + steps);
    selectAll();
    stepping_ = false;
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const {
    const int v = value();
    StepEnabled enabled = StepNone;
    if (v < max_)
        enabled |= StepUpEnabled;
    if (v > min_)
        enabled |= StepDownEnabled;
    return enabled;
}

void SpinEdit::focusOutEvent(QFocusEvent* event) {
    QString fixed = text();
    fixup(fixed);
    setText(fixed);
    QAbstractSpinBox::focusOutEvent(event);
}

}  // namespace kerbona::ui
