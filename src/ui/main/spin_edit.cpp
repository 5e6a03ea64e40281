#include "ui/main/spin_edit.h"

#include <QLineEdit>

#include <algorithm>
#include <climits>

namespace pellucor {

SpinEdit::SpinEdit(QWidget *parent) : QSpinBox(parent) {
    setRange(INT_MIN, INT_MAX);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAccelerated(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // QSpinBox tells of new numbers, set or typed; its line edit alone tells of typed text that
    // holds none (its signals are blocked while the box sets a number itself).
    connect(this, &QSpinBox::textChanged, this, &SpinEdit::numberChanged);
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
        if (!cleanText().isEmpty() && number() == value())
            return; // the spin box reports this one itself
        emit numberChanged();
    });
}

void SpinEdit::setLimits(int minimum, int maximum) {
    m_limited = true;
    m_minimum = minimum;
    m_maximum = maximum;
    // The spin box's own range is what stops the arrows at the ends; typed text outside it
    // only counts as unfinished until the box is left.
    setRange(minimum, maximum);
    setLimitedValue(value());
}

int SpinEdit::number() const {
    bool ok = false;
    const int parsed = cleanText().toInt(&ok, 10);
    if (ok)
        return parsed;
    // The spin box writes its lowest number with group separators whatever it is told.
    const int grouped = locale().toInt(cleanText(), &ok);
    if (ok)
        return grouped;
    return m_limited ? m_minimum : 0;
}

int SpinEdit::limitedValue() const {
    return m_limited ? qBound(m_minimum, number(), m_maximum) : number();
}

void SpinEdit::setLimitedValue(qint64 v) {
    const qint64 low = m_limited ? m_minimum : INT_MIN;
    const qint64 high = m_limited ? m_maximum : INT_MAX;
    const qint64 limited = std::clamp(v, low, high);
    setValue(int(limited));
}

void SpinEdit::focusOutEvent(QFocusEvent *event) {
    QSpinBox::focusOutEvent(event);
    if (m_limited && number() != limitedValue())
        setValue(limitedValue());
}

} // namespace pellucor
