// The number box of the settings dialog.
#include "ui/spinedit.h"

#include <algorithm>

#include <QFocusEvent>
#include <QLineEdit>

#include "data/settingsinforce.h"

namespace kerbona::ui {

namespace {

// Only whole numbers count for the fix-up; "", "+" or "12a" are not numbers and stay as typed.
bool wholeNumber(const QString& text, long long& value) {
    QString digits = text;
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-')) {
        negative = digits.front() == u'-';
        digits.remove(0, 1);
    }
    if (digits.isEmpty())
        return false;
    value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return false;
        // The cap keeps long input from overflowing: "99999999999" stops at 1000000000, and one
        // more digit still fits a long long.
        value = std::min<long long>(value * 10 + (c.unicode() - u'0'), 1'000'000'000LL);
    }
    if (negative)
        value = -value;
    return true;
}

}  // namespace

SpinEdit::SpinEdit(int minimum, int maximum, QWidget* parent)
    : QAbstractSpinBox(parent), min_(minimum), max_(maximum) {
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setAccelerated(false);
    setKeyboardTracking(true);
    // Passes on each change of the line edit's text, whether it was typed or came through
    // setText().
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinEdit::textChanged);
}

// No number is stored: the text is the only state, read afresh on each call.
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
    // Setting a line edit's text moves the cursor and drops the selection and undo history, so
    // equal text is left alone.
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

// Checks characters only, so half-typed text such as "" or "-" can stand; the range is left to
// fixup().
QValidator::State SpinEdit::validate(QString& input, int&) const {
    for (QChar c : input) {
        if (!(c.isDigit() && c.unicode() < 128) && c != u'+' && c != u'-')
            return QValidator::Invalid;
    }
    return QValidator::Acceptable;
}

// With a range of 1 to 10, "25" becomes "10" and "0" becomes "1".
void SpinEdit::fixup(QString& input) const {
    long long value = 0;
    if (wholeNumber(input, value) && (value < min_ || value > max_)) {
        input = QString::number(std::clamp<long long>(value, min_, max_));
    }
}

// setValue() clamps the sum: in a range of 1 to 10, 8 plus 10 steps gives 10.
void SpinEdit::stepBy(int steps) {
    setValue(value() + steps);
    selectAll();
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

// The text is corrected before the base class handles the loss of focus, so that handler already
// finds a number within the range.
void SpinEdit::focusOutEvent(QFocusEvent* event) {
    QString fixed = text();
    fixup(fixed);
    setText(fixed);
    QAbstractSpinBox::focusOutEvent(event);
}

}  // namespace kerbona::ui
