// A small number box whose text may hold out-of-range or empty text, read by the settings' rules.
#pragma once

#include <QAbstractSpinBox>
#include <QString>

namespace kerbona::ui {

class SpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    // Read by Qt's accessible interface of a spin box, which a screen reader asks for the value
    // it says after each change; without them every value reads 0 and only the first is said.
    Q_PROPERTY(int value READ value)
    Q_PROPERTY(int minimum READ minimum)
    Q_PROPERTY(int maximum READ maximum)
public:
    SpinEdit(int minimum, int maximum, QWidget* parent = nullptr);

    int minimum() const { return min_; }
    int maximum() const { return max_; }
    // The whole number in the text, limited to the range; anything else reads 1.
    int value() const;
    // Limits the value to the range and replaces the text.
    void setValue(int value);
    // The text as it stands, as typed or set (no limiting).
    QString text() const;
    void setText(const QString& text);

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void stepBy(int steps) override;
    // While a key or a button steps the value, which replaces and selects the text on the way.
    bool stepping() const { return stepping_; }

signals:
    // The text changed, by typing, by the buttons or keys, or by the program.
    void textChanged(const QString& text);

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int min_;
    int max_;
    bool stepping_ = false;
};

}  // namespace kerbona::ui
