// Numbers in the parameter dialogs' fields: shown with printf formats, read
// back with the common decimal rule.
#pragma once

#include <string>
#include <string_view>

namespace sporavel {

// The decimal rule: leading blanks and tabs skipped; an optional sign,
// digits, an optional point with digits and an optional exponent are taken;
// the conversion stops at the first character that does not fit. Text that
// does not begin with a number reads 0 (so "nan" and "inf" read 0). A number
// too large for a double reads as infinity.
double readDecimal(std::string_view text);
// The same with an optional sign and decimal digits only (no point, no
// exponent), saturating at the ends of the int range.
int readWhole(std::string_view text);

// printf of one double (or int) with a dialog's format such as "%-10lg".
std::string formatReal(const char* format, double value);
std::string formatWhole(const char* format, int value);

// The value an edit field stores on OK. `shown` is the text the dialog put
// into the field, `text` what it holds now. A field the user did not touch
// stores its shown (rounded) value, except where that text would turn a
// nonzero value into 0: then the value is kept as it was.
double fieldValue(std::string_view text, std::string_view shown, double stored);

}  // namespace sporavel
