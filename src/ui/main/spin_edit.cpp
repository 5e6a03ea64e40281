#include "ui/main/spin_edit.h"

#include <algorithm>
#include <climits>

namespace pellucor {

SpinEdit::SpinEdit(QWidget *parent) : QSpinBox(parent) {
    setRange(INT_MIN, INT_MAX);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAccelerated(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

void SpinEdit::setLimits(int minimum, int maximum) {
    m_limited = true;
    m_minimum = minimum;
    m_maximum = maximum;
    setLimitedValue(value());
}

int SpinEdit::limitedValue() const {
    return m_limited ? qBound(m_minimum, value(), m_maximum) : value();
}

void SpinEdit::setLimitedValue(qint64 v) {
    const qint64 low = m_limited ? m_minimum : INT_MIN;
    const qint64 high = m_limited ? m_maximum : INT_MAX;
    const qint64 limited = std::clamp(v, low, high);
    setValue(int(limited));
}

void SpinEdit::focusOutEvent(QFocusEvent *event) {
    QSpinBox::focusOutEvent(event);
    if (m_limited && value() != limitedValue())
        setValue(limitedValue());
}

} // namespace pellucor
