#pragma once

#include <QValidator>

namespace pellucor {

// Turns whatever is typed or pasted into a line box into lower case, as the extension boxes
// want it.
class LowerCaseValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &position) const override;
};

} // namespace pellucor
