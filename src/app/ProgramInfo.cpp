// SPDX-License-Identifier: GPL-3.0-or-later
// What the window program answers on its command line without opening a window: its version
// and its usage.
#include "app/ProgramInfo.h"

#include "base/ProgramIdentity.h"
#include "platform/CommandLine.h"

namespace educa::app {

namespace {

constexpr char kUsage[] =
    "uso: TransVeloraEDUCA [ACCION VENTANA]\n"
    "\n"
    "Exporta el horario de Plenhora al documento de intercambio de EDUCA (raíz SERVICIO).\n"
    "\n"
    "Sin parámetros abre su ventana independiente. Plenhora lo inicia con dos: una palabra de\n"
    "acción y el identificador de su ventana en hexadecimal sin prefijo (por ejemplo\n"
    "\"importar 3A0000F\"). La ventana se integra entonces en la de Plenhora; con \"importar\"\n"
    "la exportación empieza al abrirse. Al cerrarse escribe Transformado=1 (exportación hecha)\n"
    "o Transformado=0 en la sección [Transformadores] de Plenhora.ini, junto al programa.\n"
    "Con otro número de parámetros la ventana es independiente.\n"
    "\n"
    "  --help     muestra esta ayuda (como único parámetro)\n"
    "  --version  muestra la versión (como único parámetro)\n";

}  // namespace

InfoRequest RequestedInfo() {
  // Counted as the program counts its parameters: an empty one is no parameter.
  if (platform::ParamCount() != 1) return InfoRequest::kNone;
  const std::string parameter = platform::ParamStr(1);
  if (parameter == "--version") return InfoRequest::kVersion;
  if (parameter == "--help") return InfoRequest::kHelp;
  return InfoRequest::kNone;
}

std::string InfoText(InfoRequest request) {
  switch (request) {
    case InfoRequest::kVersion:
      return educa::VersionText("TransVeloraEDUCA");
    case InfoRequest::kHelp:
      return kUsage + ("\n" + educa::BugReportText());
    case InfoRequest::kNone:
      break;
  }
  return {};
}

}  // namespace educa::app
