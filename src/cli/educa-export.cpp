// SPDX-License-Identifier: GPL-3.0-or-later
// educa-export: the export of the window, from the command line, for scripts.
#include "base/ErrorText.h"
#include "base/ProgramIdentity.h"
#include "export/DocumentOutput.h"
#include "export/ExportRun.h"
#include "platform/CommandLine.h"
#include "platform/Console.h"
#include "platform/DrivePath.h"
#include "platform/InputFile.h"
#include "platform/ProgramFolder.h"
#include "platform/UserRegionalSettings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace educa {

namespace {

// UsageError prints this after every usage error, and the help starts with it, so both show the
// same synopsis.
constexpr char kUsage[] = "uso: educa-export [--tables CARPETA] [--soluc-dir CARPETA] [-q] SALIDA.xml|-\n";

// The words of `text` in lines of at most `width` characters. The first line goes on from
// column `indent`, where the others start after as many blanks.
std::string Wrap(std::string_view text, std::size_t width, std::size_t indent) {
  // Counts characters rather than bytes by skipping UTF-8 continuation bytes (10xxxxxx). "página"
  // is 7 bytes but counts as 6.
  const auto characters = [](std::string_view s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  std::string out;
  std::size_t column = indent;
  bool lineEmpty = true;
  // Words are split at single spaces. Two spaces in a row give an empty word, which is still
  // written with its separating blank, so the extra space is kept.
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    const std::size_t length = characters(word);
    // A word moves to a new line only when the current line already has one, so a word longer than
    // the width stays whole on a line of its own. With width 79, a 4-letter word at column 75
    // needs 75 + 1 + 4 = 80 > 79 and starts the next line at the indent.
    if (!lineEmpty && column + 1 + length > width) {
      out += '\n' + std::string(indent, ' ');
      column = indent;
    } else if (!lineEmpty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += length;
    lineEmpty = false;
  }
  return out;
}

// The help, in lines that fit a console of 80 columns.
std::string Help() {
  constexpr std::size_t kWidth = 79;
  constexpr std::size_t kColumn = 23;  // where the options' descriptions start
  const auto option = [&](std::string_view name, std::string_view description) {
    std::string line = "  " + std::string(name);
    // The name is padded to column 23 so that the descriptions line up. resize also shortens, so a
    // name of 23 characters or more would be cut.
    line.resize(kColumn, ' ');
    return line + Wrap(description, kWidth, kColumn) + "\n";
  };
  const auto paragraph = [&](std::string_view text) { return Wrap(text, kWidth, 0) + "\n"; };
  // The default folder comes from a StoredTables as constructed, without Configure, and is shown
  // through DescribeDrivePath.
  const std::string solucFolder = StoredTables().soluc.DatabaseName();
  return std::string(kUsage) + "\n" +
         paragraph("Escribe el documento de intercambio de EDUCA (raíz SERVICIO) con el horario de Plenhora.") +
         "\nOpciones:\n" +
         option("--tables CARPETA",
                "carpeta de Asig.DBF, NOMASG.DBF, PROF.DBF, GRUP.DBF y AULA.DBF (por omisión, la carpeta del "
                "programa, como la ventana, si las tiene; si no, hay que indicarla)") +
         option("--soluc-dir CARPETA",
                "carpeta de SOLUC.DBF (por omisión " + platform::DescribeDrivePath(solucFolder) + ")") +
         option("-q, --quiet", "no escribe el resumen cuando todo va bien; los errores, sí") +
         option("--help", "muestra esta ayuda") + option("--version", "muestra la versión") + "\n" +
         paragraph("Con - como SALIDA el documento va a la salida estándar, y nada más.") +
         paragraph(
             "Los nombres de carpetas y archivos no distinguen mayúsculas de minúsculas. Fechas y números siguen la "
             "configuración regional" +
             std::string(platform::RegionalSettingsOrigin()) + ".") +
         paragraph("SALIDA.xml se escribe entera o no se toca.") + "\n" +
         paragraph("Estado de salida: 0 escrito; 1 error (el mensaje va a la salida de errores); 2 uso incorrecto.") +
         "\n" + BugReportText();
}

// Exit status 2 marks a wrong use of the command, apart from 1 for a failed export, as the help
// states.
int UsageError(const std::string& message) {
  platform::WriteText(stderr, "educa-export: " + message + "\n" + kUsage);
  return 2;
}

struct Options {
  std::string tablesFolder;  // empty: the program's folder
  std::string solucFolder;   // empty: where Plenhora keeps SOLUC.DBF
  std::string output;        // a file, or kStandardOutput
  bool quiet = false;
};

// The options in the arguments; or, when the arguments ask for no export (--help, --version)
// or are wrong, the exit status once that is answered.
std::optional<int> ReadOptions(const std::vector<std::string>& arguments, Options& options) {
  // Arguments are read in order, and --help or --version is answered as soon as it is met. An
  // error after it is not reported, and an error before it has already returned.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    const bool another = i + 1 < arguments.size();
    if (argument == "--help" || argument == "-h") return platform::AnswerOnStandardOutput("educa-export", Help());
    if (argument == "--version") {
      return platform::AnswerOnStandardOutput("educa-export", VersionText("educa-export"));
    }
    if (argument == "--quiet" || argument == "-q") {
      options.quiet = true;
    } else if (argument == "--tables" || argument == "--soluc-dir") {
      // The folder is whatever the next argument is, even one starting with '-'. An empty one is
      // refused only after it has been taken.
      if (!another) return UsageError("falta la carpeta tras " + std::string(argument));
      (argument == "--tables" ? options.tablesFolder : options.solucFolder) = arguments[++i];
      if (arguments[i].empty()) return UsageError("falta la carpeta tras " + std::string(argument));
    } else if (argument.starts_with("--tables=")) {
      // 9 is the length of "--tables=".
      options.tablesFolder = argument.substr(9);
      if (options.tablesFolder.empty()) return UsageError("falta la carpeta tras --tables");
    } else if (argument.starts_with("--soluc-dir=")) {
      // 12 is the length of "--soluc-dir=". An empty value is accepted and leaves the default
      // folder, whereas an empty --tables= is an error.
      options.solucFolder = argument.substr(12);
    } else if (argument == "--") {
      // After "--" the next argument becomes the output even if it starts with '-', unless an
      // output was already given. Any argument after that is one too many.
      if (another && options.output.empty()) options.output = arguments[++i];
      if (i + 1 < arguments.size()) return UsageError("sobra el argumento '" + arguments[i + 1] + "'");
    } else if (argument.starts_with("-") && argument.size() > 1) {
      return UsageError("opción desconocida '" + std::string(argument) + "'");
    } else if (options.output.empty()) {
      options.output = argument;
    } else {
      return UsageError("sobra el argumento '" + std::string(argument) + "'");
    }
  }
  if (options.output.empty()) return UsageError("falta el archivo de salida");
  return std::nullopt;
}

// The program's folder, as the window reads it, when it holds the tables: they are there when
// the program is installed in Plenhora's folder, or started through a link in it. Elsewhere
// (installed for every user, say) they must be named, and this says so.
std::optional<std::string> ProgramFolderWithTables(const StoredTables& stored) {
  // Only the Asig table is looked for here; the other tables are not checked.
  const std::string folder = platform::ProgramFolder();
  if (platform::IsExistingFile(platform::ResolveFile(folder, stored.asig.TableName()))) return folder;
  std::string shown = folder;
  // A trailing separator is dropped for the message, but a one-character root such as "/" is kept
  // whole.
  if (shown.size() > 1 && (shown.back() == '/' || shown.back() == '\\')) shown.pop_back();
  platform::WriteText(stderr, "educa-export: la carpeta del programa, " + shown +
                                  ", no tiene las tablas de Plenhora (" + stored.asig.TableName() +
                                  "). Indique su carpeta con --tables CARPETA.\n");
  return std::nullopt;
}

// "educa-export: SALIDA: N asignaturas, ...; S s" on standard error.
void WriteSummary(const Options& options, const SectionRows& rows, std::chrono::duration<double> elapsed) {
  const bool toStandardOutput = options.output == exchange::kStandardOutput;
  std::string summary = "educa-export: " + (toStandardOutput ? std::string("salida estándar") : options.output) + ":";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // rows and kSectionNames share their indices, so each count is followed by its section's name.
    // The first count follows the colon after a space, the others after a comma.
    summary += (i ? ", " : " ") + std::to_string(rows[i]) + " " + kSectionNames[i];
  }
  char seconds[32];
  // Three decimals: an elapsed 1.25 s prints as 1.250.
  std::snprintf(seconds, sizeof seconds, "%.3f", elapsed.count());
  platform::WriteText(stderr, summary + "; " + seconds + " s\n");
}

int Export(Options options) {
  // Timing starts before the settings and tables are read, so the summary covers the whole export,
  // not only the writing.
  const auto started = std::chrono::steady_clock::now();
  const RegionalSettings settings = platform::UserRegionalSettings();
  StoredTables stored;
  // Configure runs before the --soluc-dir override, so the folder given replaces whatever
  // Configure set.
  stored.Configure(platform::ResolveFile, settings);
  if (!options.solucFolder.empty()) stored.soluc.SetDatabaseName(options.solucFolder);
  // ProgramFolderWithTables has already written the message when the folder lacks the tables, so
  // returning 1 here adds no second message.
  if (options.tablesFolder.empty()) {
    auto folder = ProgramFolderWithTables(stored);
    if (!folder) return 1;
    options.tablesFolder = std::move(*folder);
  }
  SectionRows rows{};
  // The date is formed once from the user's regional settings, before either destination is
  // chosen, so both write the same text.
  const std::string fecha = FechaText(Now(), settings);
  if (options.output == exchange::kStandardOutput) {
    // Both export calls fill rows with each section's count for the summary. An exception thrown
    // inside them skips the summary and reaches main.
    ExportToStandardOutput(stored.Tables(), options.tablesFolder, fecha, &rows);
  } else {
    ExportToFile(stored.Tables(), options.tablesFolder, fecha, options.output, &rows);
  }
  // -q leaves out only this summary; errors still reach standard error through main.
  if (!options.quiet) WriteSummary(options, rows, std::chrono::steady_clock::now() - started);
  return 0;
}

}  // namespace

}  // namespace educa

int main(int argc, char** argv) {
  educa::Options options;
  // A status from ReadOptions ends the program before any export, with the exit status of the
  // help, the version or the usage error.
  if (const std::optional<int> status = educa::ReadOptions(educa::platform::ProgramArguments(argc, argv), options))
    return *status;
  // Only Export is guarded. Any std::exception from it becomes one line on standard error and exit
  // status 1, passed through ErrorText so that control characters in names or paths print as
  // escapes.
  try {
    return educa::Export(std::move(options));
  } catch (const std::exception& error) {
    educa::platform::WriteText(stderr, "educa-export: " + educa::ErrorText(error.what()) + "\n");
    return 1;
  }
}
