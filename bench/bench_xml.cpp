// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange document at scale: time and peak memory to write rows of 12 attributes, each
// value escaped as the export escapes the values it reads through their fields, to a file.
// Prints figures; asserts nothing.
//   bench_xml [ROWS [FILE]]   (default: 1000000 rows, a file in the temporary folder)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "export/DocumentOutput.h"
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

constexpr std::string_view kAttributes[] = {"ID",   "ASIG",  "AULA", "AULA1", "AULA2",   "EDIFICIO",
                                            "GRUP", "NALUM", "PROF", "TIPO",  "HORASEM", "NOTA"};

// Row `i`: names and groups of a school, now and then a value with characters to escape.
void WriteRow(educa::exchange::ExchangeDocument& document, long i) {
  static const char* const kNames[] = {"José Ángel Martínez Ibáñez", "Aitziber Etxeberria Goñi",
                                       "Nerea Uriarte Muñoz",        "Lengua Castellana y Literatura",
                                       "Educación Física",           "Matemáticas"};
  static const char* const kGroups[] = {"1ESOA", "1ESOB", "2ESOA", "1BACH", "2BACH"};
  static const char* const kRooms[] = {"A11", "A12", "LAB", "GIM", ""};
  char subject[32];
  std::snprintf(subject, sizeof subject, "MAT%ld", i % 97);
  const std::string values[] = {std::to_string(i + 1),
                                subject,
                                kRooms[i % 5],
                                kRooms[(i + 1) % 5],
                                "",
                                std::to_string(i % 3),
                                kGroups[i % 5],
                                std::to_string(20 + i % 15),
                                kNames[i % 6],
                                i % 4 == 0 ? "P" : "T",
                                std::to_string(1 + i % 5),
                                i % 50 == 0 ? "Aula \"grande\" & <compartida>" : "-"};
  char* at = document.BeginRow(512);
  for (std::size_t a = 0; a < std::size(kAttributes); ++a) {
    at = document.Reserve(at, kAttributes[a].size() + 4);
    *at++ = ' ';
    at = std::copy(kAttributes[a].begin(), kAttributes[a].end(), at);
    *at++ = '=';
    *at++ = '"';
    at = document.PutEscaped(at, values[a]);
    at = document.Reserve(at, 1);
    *at++ = '"';
  }
  document.EndRow(at);
}

// Writes `rows` rows to `file`, then flushes it, and prints the figures.
void Run(long rows, const std::string& file) {
  const double before = PeakMegabytes();
  const auto started = std::chrono::steady_clock::now();
  educa::exchange::DocumentFile output(file);
  educa::exchange::ExchangeDocument document(output);
  document.BeginDocument("PLENHORA", "07/03/2026 9:05:00", "HORARIOS");
  document.BeginSection("ASIGT", "ASIGF");
  for (long i = 0; i < rows; ++i) WriteRow(document, i);
  document.EndSection();
  document.EndDocument();
  const double built = Seconds(started);

  const auto saving = std::chrono::steady_clock::now();
  output.Commit();
  const double saved = Seconds(saving);

  struct stat status {};
  stat(file.c_str(), &status);
  const double megabytes = static_cast<double>(status.st_size) / (1024.0 * 1024.0);
  const double peak = PeakMegabytes();
  std::printf("rows: %ld of 12 attributes\n", rows);
  std::printf("formed and written: %.3f s; flushed to disk: %.3f s; total: %.3f s\n", built, saved, built + saved);
  std::printf("output: %.1f MiB\n", megabytes);
  std::printf("peak memory: %.1f MiB (%.1f MiB at start)\n", peak, before);
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  const char* folder = std::getenv("TMPDIR");
  const std::string file = argc > 2 ? argv[2] : std::string(folder ? folder : "/tmp") + "/bench_xml.xml";
  try {
    Run(rows, file);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_xml: %s\n", error.what());
    return 1;
  }
  unlink(file.c_str());
  return 0;
}
