// SPDX-License-Identifier: GPL-3.0-or-later
// The standard output and error as the person at the console reads them.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace educa::platform {

// Writes `text` (UTF-8, which may quote a path in the system's code page) to `stream`, stdout or
// stderr, and flushes it. To a console it goes as characters, shown right whatever the console's
// code page; to a pipe or a file as the bytes themselves (on Windows with CR LF line ends, as
// the C library writes text). False when it could not all be written.
bool WriteText(std::FILE* stream, std::string_view text);

// Writes a program's answer to --help or --version to stdout; gives the exit status: 0, or 1
// after a message on stderr that names `program` when the answer could not be written.
int AnswerOnStandardOutput(std::string_view program, std::string_view text);

// Writes bytes to the standard output as they are, whatever it is (a pipe, a file, a terminal),
// past the C library: for a document handed to another program. Throws educa::SystemError
// when they cannot all be written; a reader that went away is EPIPE, not the end of the
// program by a signal.
void WriteStandardOutput(const char* bytes, std::size_t size);

}  // namespace educa::platform
