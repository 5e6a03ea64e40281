/*
 * Lower-cases the edited text in place and accepts every input, even an empty one.
 */
#include "ui/main/lower_case_validator.h"

namespace pellucor {

QValidator::State LowerCaseValidator::validate(QString &input, int &) const {
    input = input.toLower();
    return Acceptable;
}

} // namespace pellucor
