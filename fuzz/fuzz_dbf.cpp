// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: opens a table (and memo) from the input and reads every value of every record.
#include "export/dbf/DbfFile.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>

// The input is a 2-byte little-endian table length, the table, then the memo file's bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const std::size_t declared = size < 2 ? 0 : static_cast<std::size_t>(data[0] | data[1] << 8);  // table bytes
  const std::span<const std::uint8_t> rest = input.subspan(size < 2 ? size : 2);                 // table, then memo
  const std::size_t tableSize = declared < rest.size() ? declared : rest.size();
  try {
    const educa::dbf::DbfFile file =
        educa::dbf::DbfFile::FromMemory(rest.first(tableSize), rest.subspan(tableSize), "FUZZ.DBF");
    std::string scratch;
    for (std::size_t record = 0; record < file.RecordCount(); ++record) {
      for (std::size_t column = 0; column < file.Columns().size(); ++column) {
        try {
          file.Read(record, column, scratch);
        } catch (const std::exception&) {
        }
      }
    }
    for (auto record = file.NextLiveRecord(0); record; record = file.NextLiveRecord(*record + 1)) {
    }
  } catch (const std::exception&) {
  }
  return 0;
}
