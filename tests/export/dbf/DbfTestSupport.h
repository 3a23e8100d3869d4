// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers of the dBase reader's tests: fixture bytes, patched copies, exact error messages.
#pragma once

#include "export/dbf/DbfFile.h"
#include "support/ExpectMessage.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace educa::dbf::test {

using Bytes = std::vector<std::uint8_t>;

inline std::string FixturePath(std::string_view name) { return std::string(DBF_FIXTURES) + "/" + std::string(name); }

inline Bytes FixtureBytes(std::string_view name) {
  std::ifstream in(FixturePath(name), std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << name;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void PutLe16(Bytes& bytes, std::size_t at, unsigned value) {
  bytes.at(at) = static_cast<std::uint8_t>(value);
  bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

inline void PutLe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
}

inline unsigned Le16(const Bytes& bytes, std::size_t at) { return bytes.at(at) | bytes.at(at + 1) << 8; }

// Where record `record` (from 0) begins in a table's bytes.
inline std::size_t RecordStart(const Bytes& table, std::size_t record) {
  return Le16(table, 8) + record * Le16(table, 10);
}

// Overwrites the bytes of `column` in `record` with `text`, padded with blanks to the width.
inline void PutField(Bytes& table, const DbfFile& layout, std::size_t record, std::string_view column,
                     std::string_view text) {
  const Column& c = layout.Columns().at(*layout.FindColumn(column));
  ASSERT_LE(text.size(), c.length);
  const std::size_t at = RecordStart(table, record) + 1 + c.offset;
  for (std::size_t i = 0; i < c.length; ++i) {
    table.at(at + i) = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
  }
}

// `fixture` with `records` records, its own over and over: more than one read's worth.
inline Bytes Repeated(const Bytes& fixture, std::size_t records) {
  const std::size_t headerLength = Le16(fixture, 8);
  const std::size_t recordLength = Le16(fixture, 10);
  const std::size_t own = (fixture.size() - headerLength) / recordLength;
  Bytes table(fixture.begin(), fixture.begin() + static_cast<std::ptrdiff_t>(headerLength));
  PutLe32(table, 4, static_cast<std::uint32_t>(records));
  for (std::size_t i = 0; i < records; ++i) {
    const auto start = fixture.begin() + static_cast<std::ptrdiff_t>(RecordStart(fixture, i % own));
    table.insert(table.end(), start, start + static_cast<std::ptrdiff_t>(recordLength));
  }
  table.push_back(0x1A);
  return table;
}

using test_support::CaseName;

inline DbfFile FromBytes(const Bytes& table, const Bytes& memo = {}, std::string name = "/ruta/TABLA.DBF") {
  return DbfFile::FromMemory(table, memo, std::move(name));
}

// The text of a value, or a marker for a value of another kind, to compare in one expectation.
inline std::string TextOf(const Value& value) {
  if (value.kind == Value::Kind::Null) return "<null>";
  if (value.kind != Value::Kind::Text) return "<not text>";
  return std::string(value.text);
}

// A value as one line of text, so that a table of cases can state kind and content together:
// "null", "text:...", "number:1.5", "integer:7", "logical:true", "date:2024-02-29",
// "datetime:2024-02-29 13:45:30.000", "currency:31416".
inline std::string Describe(const Value& value) {
  char buffer[64];
  switch (value.kind) {
    case Value::Kind::Null:
      return "null";
    case Value::Kind::Text:
      return "text:" + std::string(value.text);
    case Value::Kind::Number: {
      const auto end = std::to_chars(buffer, buffer + sizeof buffer, value.number).ptr;
      return "number:" + std::string(buffer, end);
    }
    case Value::Kind::Integer:
      return "integer:" + std::to_string(value.integer);
    case Value::Kind::Logical:
      return value.logical ? "logical:true" : "logical:false";
    case Value::Kind::Date:
      std::snprintf(buffer, sizeof buffer, "date:%04d-%02d-%02d", value.year, value.month, value.day);
      return buffer;
    case Value::Kind::DateTime: {
      const int ms = value.millisecondsOfDay;
      std::snprintf(buffer, sizeof buffer, "datetime:%04d-%02d-%02d %02d:%02d:%02d.%03d", value.year, value.month,
                    value.day, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
      return buffer;
    }
    case Value::Kind::Currency:
      return "currency:" + std::to_string(value.integer);
  }
  return "?";
}

inline std::string ReadDescribed(const DbfFile& file, std::size_t record, std::string_view column) {
  const auto index = file.FindColumn(column);
  if (!index) return "no column " + std::string(column);
  std::string scratch;
  return Describe(file.Read(record, *index, scratch));
}

// A folder of its own under the system's temporary folder, removed at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "dbf_test_" + std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';  // parameterized tests' names hold slashes
    }
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string Path(std::string_view name) const { return (path_ / name).string(); }
  std::string Write(std::string_view name, const Bytes& bytes) const {
    std::ofstream out(Path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return Path(name);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace educa::dbf::test
