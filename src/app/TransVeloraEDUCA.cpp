// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: the application object, the main window and the message loop.
#include "platform/HostWindow.h"
#include "ui/Application.h"
#include "ui/FormLayout.h"
#include "ui/MainForm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Without any display the toolkit would abort with a core dump; say what is missing instead.
bool HasDisplay() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("TransVeloraEDUCA %s\n", EDUCA_VERSION);
      return 0;
    }
  }
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "TransVeloraEDUCA: no hay pantalla gráfica (DISPLAY no está definida).\n"
                 "Ejecútelo dentro de un escritorio, o con un servidor X virtual: "
                 "xvfb-run -a TransVeloraEDUCA\n");
    return 1;
  }

  ui::Application application(argc, argv);
  application.SetHelpFile(QString::fromUtf8(ui::layout::kHelpFile));
  application.SetTitle(QString::fromUtf8(ui::layout::kApplicationTitle));

  ui::TMForm MForm;
  try {
    MForm.CreateHandle();
  } catch (const platform::HostWindowMissing& error) {
    // No window to show and nothing to report to a host that is not there.
    application.ShowException(error);
    return 1;
  }
  MForm.show();
  return application.exec();
}
