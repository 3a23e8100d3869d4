// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: the application object, the main window and the message loop.
#include "app/ProgramInfo.h"
#include "platform/Console.h"
#include "platform/DisplayProbe.h"
#include "platform/HostWindow.h"
#include "ui/form/FormLayout.h"
#include "ui/qt/Application.h"
#include "ui/qt/MainForm.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (const educa::app::InfoRequest request = educa::app::RequestedInfo(); request != educa::app::InfoRequest::kNone) {
    return educa::platform::AnswerOnStandardOutput("TransVeloraEDUCA", educa::app::InfoText(request));
  }
  // Where the toolkit would find no display it aborts with a core dump: say why instead.
  educa::platform::DisplayProbe display;
  if (!display.Problem().empty()) {
    std::fputs(display.Problem().c_str(), stderr);
    return 1;
  }

  educa::ui::Application application(argc, argv);
  display.Release();
  application.SetHelpFile(QString::fromUtf8(educa::ui::layout::kHelpFile));
  application.SetTitle(QString::fromUtf8(educa::ui::layout::kApplicationTitle));

  educa::ui::TMForm MForm;
  try {
    MForm.CreateHandle();
  } catch (const educa::platform::HostWindowMissing& error) {
    // No window to show and nothing to report to a host that is not there.
    application.ShowException(error);
    return 1;
  }
  MForm.show();
  return application.exec();
}
