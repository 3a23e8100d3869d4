// SPDX-License-Identifier: GPL-3.0-or-later
// educa-export: the export of the window, from the command line, for scripts.
#include "base/ErrorText.h"
#include "export/ExportRun.h"
#include "platform/DrivePath.h"
#include "platform/ProgramFolder.h"
#include "platform/RegionalSettings.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

namespace {

constexpr char kUsage[] = "uso: educa-export [--tables CARPETA] [--soluc-dir CARPETA] SALIDA.xml\n";

constexpr char kHelp[] =
    "Escribe el documento de intercambio de EDUCA (raíz SERVICIO) con el horario de Plenhora.\n"
    "\n"
    "Opciones:\n"
    "  --tables CARPETA     carpeta de Asig.DBF, NOMASG.DBF, PROF.DBF, GRUP.DBF y AULA.DBF\n"
    "                       (por omisión, la carpeta del programa, como la ventana)\n"
    "  --soluc-dir CARPETA  carpeta de SOLUC.DBF (por omisión c:\\ptemp: $EDUCA_DRIVE_C/ptemp,\n"
    "                       si no $WINEPREFIX/drive_c/ptemp, si no ~/.wine/drive_c/ptemp)\n"
    "  --help               muestra esta ayuda\n"
    "  --version            muestra la versión\n"
    "\n"
    "Los nombres de carpetas y archivos no distinguen mayúsculas de minúsculas. Fechas y\n"
    "números siguen la configuración regional (LC_ALL, LC_NUMERIC, LC_TIME, LANG).\n"
    "SALIDA.xml se escribe entera o no se toca.\n"
    "\n"
    "Estado de salida: 0 escrito; 1 error (el mensaje va a la salida de errores); 2 uso incorrecto.\n";

int UsageError(const std::string& message) {
  std::fprintf(stderr, "educa-export: %s\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string tablesFolder = platform::ProgramFolder();
  std::string solucFolder;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::printf("%s\n%s", kUsage, kHelp);
      return 0;
    }
    if (argument == "--version") {
      std::printf("educa-export %s\n", EDUCA_VERSION);
      return 0;
    }
    if (argument == "--tables" || argument == "--soluc-dir") {
      if (i + 1 >= argc) return UsageError("falta la carpeta tras " + std::string(argument));
      (argument == "--tables" ? tablesFolder : solucFolder) = argv[++i];
    } else if (argument.starts_with("--tables=")) {
      tablesFolder = argument.substr(9);
    } else if (argument.starts_with("--soluc-dir=")) {
      solucFolder = argument.substr(12);
    } else if (argument == "--") {
      if (i + 1 < argc && output.empty()) output = argv[++i];
      if (i + 1 < argc) return UsageError("sobra el argumento '" + std::string(argv[i + 1]) + "'");
    } else if (argument.starts_with("-") && argument.size() > 1) {
      return UsageError("opción desconocida '" + std::string(argument) + "'");
    } else if (output.empty()) {
      output = argument;
    } else {
      return UsageError("sobra el argumento '" + std::string(argument) + "'");
    }
  }
  if (output.empty()) return UsageError("falta el archivo de salida");

  try {
    const auto started = std::chrono::steady_clock::now();
    const educa::RegionalSettings settings = platform::UserRegionalSettings();
    educa::StoredTables stored;
    stored.Configure(platform::ResolveFile, settings);
    if (!solucFolder.empty()) stored.soluc.SetDatabaseName(solucFolder);
    educa::SectionRows rows{};
    educa::ExportToFile(stored.Tables(), tablesFolder, educa::FechaText(educa::Now(), settings), output, &rows);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;

    std::string summary = "educa-export: " + output + ":";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      summary += (i ? ", " : " ") + std::to_string(rows[i]) + " " + educa::kSectionNames[i];
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", elapsed.count());
    std::fprintf(stderr, "%s; %s s\n", summary.c_str(), seconds);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "educa-export: %s\n", educa::ErrorText(error.what()).c_str());
    return 1;
  }
}
