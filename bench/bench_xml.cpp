// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange document at scale: time and peak memory to build and save rows of 12 attributes.
// Prints figures; asserts nothing.
//   bench_xml [ROWS [FILE]]   (default: 1000000 rows, a file in the temporary folder)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "export/ExchangeDocument.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  const char* folder = std::getenv("TMPDIR");
  const std::string file = argc > 2 ? argv[2] : std::string(folder ? folder : "/tmp") + "/bench_xml.xml";
  static const char* const kNames[] = {"José Ángel Martínez Ibáñez", "Aitziber Etxeberria Goñi",
                                       "Nerea Uriarte Muñoz",        "Lengua Castellana y Literatura",
                                       "Educación Física",           "Matemáticas"};
  static const char* const kGroups[] = {"1ESOA", "1ESOB", "2ESOA", "1BACH", "2BACH"};
  static const char* const kRooms[] = {"A11", "A12", "LAB", "GIM", ""};

  const double before = PeakMegabytes();
  try {
    const auto started = std::chrono::steady_clock::now();
    exchange::ExchangeDocument document;
    using Document = exchange::ExchangeDocument;
    document.AppendChild(Document::kDocument, document.CreateProcessingInstruction("xml"));
    const auto root = document.CreateElement("SERVICIO");
    document.SetAttribute(root, "autor", "PLENHORA");
    document.SetAttribute(root, "fecha", "07/03/2026 9:05:00");
    document.SetAttribute(root, "modulo", "HORARIOS");
    document.AppendChild(Document::kDocument, root);
    const auto section = document.CreateElement("ASIGT");
    document.AppendChild(root, section);
    char text[32];
    for (long i = 0; i < rows; ++i) {
      const auto row = document.CreateElement("ASIGF");
      document.AppendChild(section, row);
      document.SetAttribute(row, "ID", static_cast<std::int32_t>(i + 1));
      std::snprintf(text, sizeof text, "MAT%ld", i % 97);
      document.SetAttribute(row, "ASIG", text);
      document.SetAttribute(row, "AULA", kRooms[i % 5]);
      document.SetAttribute(row, "AULA1", kRooms[(i + 1) % 5]);
      document.SetAttribute(row, "AULA2", "");
      document.SetAttribute(row, "EDIFICIO", static_cast<std::int32_t>(i % 3));
      document.SetAttribute(row, "GRUP", kGroups[i % 5]);
      document.SetAttribute(row, "NALUM", static_cast<std::int32_t>(20 + i % 15));
      document.SetAttribute(row, "PROF", kNames[i % 6]);
      document.SetAttribute(row, "TIPO", i % 4 == 0 ? "P" : "T");
      document.SetAttribute(row, "HORASEM", static_cast<std::int32_t>(1 + i % 5));
      document.SetAttribute(row, "NOTA", i % 50 == 0 ? "Aula \"grande\" & <compartida>" : "-");
    }
    const double built = Seconds(started);
    const double builtPeak = PeakMegabytes();

    const auto saving = std::chrono::steady_clock::now();
    document.Save(file);
    const double saved = Seconds(saving);

    struct stat status {};
    stat(file.c_str(), &status);
    const double megabytes = static_cast<double>(status.st_size) / (1024.0 * 1024.0);
    const double peak = PeakMegabytes();
    std::printf("rows: %ld of 12 attributes\n", rows);
    std::printf("build: %.3f s; save: %.3f s; total: %.3f s\n", built, saved, built + saved);
    std::printf("output: %.1f MiB\n", megabytes);
    std::printf("peak memory: %.1f MiB after building, %.1f MiB after saving (%.1f MiB at start)\n", builtPeak, peak,
                before);
    std::printf("peak memory / output: %.2f\n", (peak - before) / megabytes);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_xml: %s\n", error.what());
    return 1;
  }
  unlink(file.c_str());
  return 0;
}
