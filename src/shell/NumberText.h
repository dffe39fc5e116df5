#pragma once
// Real numbers as the user types and reads them: the general format with up to 15
// significant digits and the user's decimal separator; either "." or "," read back.
#include <string>

namespace ae {

// The decimal separator of the user's locale (LC_NUMERIC of the C library).
char UserDecimalSeparator();
// General format, up to 15 significant digits, with the given separator.
std::string FormatSetupFloat(double value, char decimalSeparator);
// A single-precision value with the fewest digits that read back to the same float.
std::string FormatSetupSingle(float value, char decimalSeparator);
// Accepts "." and "," as the separator and blanks around; false when text is not a finite
// number.
bool ParseSetupFloat(const std::string& text, double& value);

}  // namespace ae
