// SPDX-License-Identifier: GPL-3.0-or-later
// The texts the Windows edition shows and writes to a console: messages in UTF-8 that may
// quote a path in the ANSI code page (Windows-1252 in the test's Wine prefix).
#include "platform/Win32.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct MessageCase {
  const char* name;
  std::string text;    // as the program holds it
  std::wstring shown;  // what the box shows
};

void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.name; }

class MessageText : public testing::TestWithParam<MessageCase> {};

TEST_P(MessageText, ReadsUtf8AndAnsiEachAsItself) {
  EXPECT_EQ(platform::win32::WideFromMessage(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageText,
    testing::Values(MessageCase{"plain_ascii", "Proceso finalizado", L"Proceso finalizado"},
                    MessageCase{"spanish_in_utf8", "'$0x1A2B' no es un valor entero v\xC3\xA1lido.",
                                L"'$0x1A2B' no es un valor entero v\u00E1lido."},
                    // "Año" as the save dialog gives it (ANSI), inside a UTF-8 sentence.
                    MessageCase{"ansi_path_inside_utf8",
                                "No se puede escribir el archivo C:\\A\xF1o\\horario.xml: Permiso denegado",
                                L"No se puede escribir el archivo C:\\A\u00F1o\\horario.xml: Permiso denegado"},
                    MessageCase{"ansi_byte_at_the_end", "C:\\Espa\xF1", L"C:\\Espa\u00F1"},
                    MessageCase{"utf8_cut_short_is_read_as_ansi", "v\xC3", L"v\u00C3"}, MessageCase{"empty", "", L""}),
    [](const testing::TestParamInfo<MessageCase>& row) { return row.param.name; });

}  // namespace
