// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ProgramIdentity.h"

#include "base/LicenceNotice.h"

namespace educa {

namespace {

constexpr std::string_view kPackage = "TransVeloraEDUCA";

}  // namespace

std::string VersionText(std::string_view program) {
  std::string text(program);
  // When `program` is the package name itself, as for the window, the parenthesised package name
  // is left out so it is not said twice.
  if (program != kPackage) text += " (" + std::string(kPackage) + ")";
  // EDUCA_VERSION and EDUCA_COPYRIGHT are string literals joined to their neighbours at compile
  // time.
  return text + " " EDUCA_VERSION "\nCopyright (C) " EDUCA_COPYRIGHT "\n" + std::string(kLicenceNotice) + "\n";
}

std::string BugReportText() { return "Informe de los errores a: <" EDUCA_BUG_ADDRESS ">\n"; }

}  // namespace educa
