// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ProgramIdentity.h"

namespace educa {

namespace {

constexpr std::string_view kPackage = "TransVeloraEDUCA";

}  // namespace

std::string VersionText(std::string_view program) {
  std::string text(program);
  if (program != kPackage) text += " (" + std::string(kPackage) + ")";
  return text + " " EDUCA_VERSION
                "\n"
                "Copyright (C) " EDUCA_COPYRIGHT
                "\n"
                "Licencia GPLv3+: GPL de GNU versión 3 o posterior <https://gnu.org/licenses/gpl.html>.\n"
                "Esto es software libre: usted es libre de cambiarlo y redistribuirlo.\n"
                "No hay NINGUNA GARANTÍA, hasta donde permite la ley.\n";
}

std::string BugReportText() { return "Informe de los errores a: <" EDUCA_BUG_ADDRESS ">\n"; }

}  // namespace educa
