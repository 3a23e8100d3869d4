// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's handlers do, the same in the Qt window and the Win32 window.
#include "ui/form/FormSteps.h"

#include "base/Ascii.h"
#include "platform/DrivePath.h"
#include "platform/HandleText.h"
#include "platform/PrivateProfile.h"
#include "platform/ProgramFolder.h"
#include "platform/UserRegionalSettings.h"
#include "ui/form/FormLayout.h"

#include <utility>

namespace educa::ui {

int LaunchParamCount = 0;
int TransformResult = 0;
std::string OutputFileName;

FormSteps::FormSteps(FormFrontEnd& window, educa::StoredTables& tables, std::vector<std::string> parameters)
    : window_(window), tables_(tables), parameters_(std::move(parameters)) {}

void FormSteps::FormCreate() {
  // Reset on every creation, so a window that never finishes a run reports 0.
  TransformResult = 0;
  if (ParamCount() != 2) return;  // standalone
  const std::string& digits = parameters_[1];
  // If Dock throws, the next line never runs and LaunchParamCount stays 0. The window then behaves
  // as standalone: it never closes by itself and FormClose writes no result.
  window_.Dock(platform::HandleFromText(digits), digits);
  LaunchParamCount = ParamCount();
}

void FormSteps::FormShow() {
  if (AutomaticRunAsked()) BImportarClick();
}

bool FormSteps::AutomaticRunAsked() const {
  // The count is tested first, which keeps parameters_[0] in range.
  return ParamCount() == 2 && educa::AsciiLowered(parameters_[0]) == layout::kAutomaticRunWord;
}

void FormSteps::BImportarClick() {
  // A cancelled dialog keeps the earlier path, so the name is empty only when no path was ever
  // confirmed.
  if (std::optional<std::string> chosen = window_.AskOutputFile()) OutputFileName = std::move(*chosen);
  if (OutputFileName.empty()) {
    NoFileName();
    return;
  }

  // An exception from the export skips every step below: TransformResult stays 0 and the accept
  // button stays visible.
  window_.RunExport([this] { ExportTables(); });

  window_.HideAcceptButton();
  window_.RestoreCursor();
  TransformResult = 1;
  window_.ShowMessage(layout::kFinishedMessage);
  // The close is queued, so it happens only after the finished message box has been dismissed.
  if (LaunchParamCount == 2) window_.CloseLater();
}

void FormSteps::NoFileName() {
  window_.ShowMessage(layout::kNoFileNameMessage);
  // Hosted, a run without a file ends the session and reports 0 to the host.
  if (LaunchParamCount == 2) {
    TransformResult = 0;
    window_.CloseLater();
  }
}

void FormSteps::ExportTables() {
  // The user's regional settings of the moment.
  const educa::RegionalSettings settings = platform::UserRegionalSettings();
  tables_.Configure(platform::ResolveFile, settings);
  educa::ExportToFile(tables_.Tables(), platform::ProgramFolder(), educa::FechaText(educa::Now(), settings),
                      OutputFileName);
}

void FormSteps::FormClose() {
  // Standalone windows write no result file.
  if (LaunchParamCount != 2) return;
  const std::string path = platform::ProgramFolder() + layout::kResultFile;
  platform::WriteProfileValue(path, layout::kResultSection, layout::kResultKey, std::to_string(TransformResult));
}

}  // namespace educa::ui
