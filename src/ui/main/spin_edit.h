#pragma once

#include <QSpinBox>

namespace pellucor {

// A number box. With a range, the arrows, the wheel and the page keys stop at its ends, and a
// number typed outside it shows until the box is left, then it is corrected into the range;
// what the box reports as its value to store or to run with is always inside the range.
// Without a range it takes any 32-bit number.
class SpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget *parent = nullptr);

    void setLimits(int minimum, int maximum);
    // What the box holds: its number, or the minimum (0 without a range) when the text is not
    // a number, such as an emptied box.
    int number() const;
    // The number with the range applied, as a run reads it.
    int limitedValue() const;
    // Sets the value, corrected into the range.
    void setLimitedValue(qint64 value);

signals:
    // The text changed, whether or not it holds a number (an emptied box counts too). Store
    // limitedValue(), never number().
    void numberChanged();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_limited = false;
    int m_minimum = 0;
    int m_maximum = 0;
};

} // namespace pellucor
