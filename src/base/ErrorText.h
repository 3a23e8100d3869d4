// SPDX-License-Identifier: GPL-3.0-or-later
// An error's text as the user reads it, and the system's reasons in Spanish.
#pragma once

#include <stdexcept>
#include <string>

namespace educa {

// Appends `prefix` and `value` in `digits` upper-case hexadecimal digits: "\\x1B", "\\u202E".
void AppendEscape(std::string& out, const char* prefix, unsigned value, int digits);

// The message as a terminal or a message box shows it. Characters that would act rather than
// show, which a damaged table's names or a path may carry, are written as escapes: control
// characters as \xNN (C0 and DEL) or \uNNNN (C1), and the marks that reorder text as \uNNNN.
// Then a full stop is added when the last character sorts after "." (letters, digits, accented
// letters), so that "... válido" reads "... válido." and "'EMAIL'" stays.
std::string ErrorText(const std::string& message);

// The system's description of `error`, an errno value: Spanish for the causes a user meets
// with files (the same words as the C library's Spanish catalogue, so that the message does
// not depend on the locale the program runs under, nor on the system), the system's own text
// for the rest. The Windows edition reports its system errors as these errno values.
std::string SystemErrorText(int error);

// A system call that failed, carrying its errno value; what() is SystemErrorText. The platform
// layer throws it; the layers above name the file and say what they were doing.
class SystemError : public std::runtime_error {
 public:
  explicit SystemError(int error) : std::runtime_error(SystemErrorText(error)), error_(error) {}
  int Code() const { return error_; }

 private:
  int error_;
};

}  // namespace educa
