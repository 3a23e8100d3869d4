// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's handlers share and do without drawing anything.
#include "ui/form/FormState.h"

#include "base/Ascii.h"
#include "platform/CommandLine.h"
#include "platform/DrivePath.h"
#include "platform/PrivateProfile.h"
#include "platform/ProgramFolder.h"
#include "platform/RegionalSettings.h"
#include "ui/form/FormLayout.h"

namespace ui {

int LaunchParamCount = 0;
int TransformResult = 0;
std::string OutputFileName;

// Both tests must hold, and the count is checked first: "IMPORTAR" alone gives false, and so does
// the word followed by a third parameter.
bool AutomaticRunAsked() {
  return platform::ParamCount() == 2 && educa::AsciiLowered(platform::ParamStr(1)) == layout::kAutomaticRunWord;
}

void ExportTables(educa::StoredTables& tables) {
  const educa::RegionalSettings settings = platform::UserRegionalSettings();
  // The tables are configured with the same settings that then format the date text, so both
  // follow one regional setup.
  tables.Configure(platform::ResolveFile, settings);
  educa::ExportToFile(tables.Tables(), platform::ProgramFolder(), educa::FechaText(educa::Now(), settings),
                      OutputFileName);
}

void WriteResultForHost() {
  // Folder and file name are joined as they stand, with nothing between them, and the result is
  // written as decimal text, "0" or "1".
  const std::string path = platform::ProgramFolder() + layout::kResultFile;
  platform::WriteProfileValue(path, layout::kResultSection, layout::kResultKey, std::to_string(TransformResult));
}

}  // namespace ui
