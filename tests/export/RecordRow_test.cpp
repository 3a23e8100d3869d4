// SPDX-License-Identifier: GPL-3.0-or-later
// A record's row, formed from real tables with SSE2 blocks of sixteen bytes and byte by byte:
// the bytes the table's text gives, escaped, whatever the record holds and wherever its columns
// end against the sixteen-byte blocks.
#include "export/RecordRow.h"

#include "export/XmlEscape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using educa::PlainCopy;
using Record = std::vector<std::string>;  // the stored bytes of each column, padded to its width

// A dBase III table of character columns C0, C1... in Windows-1252, as dBase writes it.
std::string TableBytes(const std::vector<std::size_t>& widths, const std::vector<Record>& records) {
  const auto le16 = [](std::string& out, std::size_t at, std::size_t value) {
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>(value >> 8);
  };
  std::size_t recordLength = 1;
  for (const std::size_t width : widths) recordLength += width;
  std::string bytes(32, '\0');
  bytes[0] = 0x03;
  le16(bytes, 4, records.size());  // fewer than 65536 records here
  le16(bytes, 8, 32 + 32 * widths.size() + 1);
  le16(bytes, 10, recordLength);
  bytes[29] = 0x03;  // Windows-1252
  for (std::size_t i = 0; i < widths.size(); ++i) {
    std::string descriptor(32, '\0');
    const std::string name = "C" + std::to_string(i);
    descriptor.replace(0, name.size(), name);
    descriptor[11] = 'C';
    descriptor[16] = static_cast<char>(widths[i]);
    bytes += descriptor;
  }
  bytes += '\x0D';
  for (const Record& record : records) {
    bytes += ' ';
    for (std::size_t i = 0; i < widths.size(); ++i) bytes += record[i];
  }
  return bytes + '\x1A';
}

// The value a column's stored bytes give in the document: up to a NUL, less trailing blanks,
// decoded from Windows-1252 (of the bytes beyond ASCII, these tables hold 0xE9 and 0x81 alone),
// escaped.
std::string ValueOf(std::string_view stored) {
  stored = stored.substr(0, stored.find('\0'));
  stored = stored.substr(0, stored.find_last_not_of(' ') + 1);
  std::string text;
  for (const char byte : stored) {
    if (byte == '\xE9')
      text += "\xC3\xA9";
    else if (byte == '\x81')
      text += "\xC2\x81";
    else
      text += byte;
  }
  return educa::exchange::EscapeAttributeValue(text);
}

// The rows of a section made of the records, as a plain string.
std::string Expected(const std::vector<Record>& records) {
  std::string rows;
  for (const Record& record : records) {
    rows += "\t\t<R";
    for (std::size_t i = 0; i < record.size(); ++i)
      rows += " C" + std::to_string(i) + "=\"" + ValueOf(record[i]) + "\"";
    rows += "/>\n";
  }
  return rows;
}

// A table written to a file of its own, read by a real SourceTable.
class RecordRowTable : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("educa-record-row-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The rows of the records' table between the section's tags, formed as `copy` forms them.
  template <PlainCopy copy>
  std::string Rows(const std::vector<std::size_t>& widths, const std::vector<Record>& records) {
    std::ofstream(folder_ / "T.DBF", std::ios::binary) << TableBytes(widths, records);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < widths.size(); ++i) names.push_back("C" + std::to_string(i));
    std::vector<educa::Attribute> attributes;
    for (const std::string& name : names) attributes.push_back({name, name.c_str()});

    educa::SourceTable table("wwTable", "T", educa::TableType::DBase, true, folder_.string());
    std::string bytes;
    educa::exchange::StringOutput output(bytes);
    educa::exchange::ExchangeDocument document(output);
    document.BeginDocument("", "", "");
    document.BeginSection("S", "R");
    educa::RecordRow<copy> row(attributes, false);
    table.Open();
    for (table.First(); !table.Eof(); table.Next()) row.Write(document, table, 0);
    document.EndSection();
    document.EndDocument();
    const std::size_t first = bytes.find("\t<S>\n") + 5;
    return bytes.substr(first, bytes.rfind("\t</S>\n") - first);
  }

  fs::path folder_;
};

// The records that put each kind of byte at each place of each column: a byte that stands for
// itself, one that is escaped, one beyond ASCII, a control, a NUL, a blank; and each column
// filled, half filled, blank.
std::vector<Record> EveryByteEverywhere(const std::vector<std::size_t>& widths) {
  static constexpr std::string_view kBytes[] = {
      "x", "&", "<", ">", "\"", "\t", "\x01", std::string_view("\0", 1), "\x7F", "\xE9", "\x81", " ", "'"};
  std::vector<Record> records;
  const auto filled = [&widths](std::size_t column, std::size_t length, char with) {
    Record record;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      const std::size_t kept = i == column ? length : (i * 7 + 3) % (widths[i] + 1);
      record.push_back(std::string(kept, i == column ? with : static_cast<char>('a' + i)) +
                       std::string(widths[i] - kept, ' '));
    }
    return record;
  };
  for (std::size_t column = 0; column < widths.size(); ++column) {
    for (const std::size_t length : {std::size_t{0}, widths[column] / 2, widths[column]})
      records.push_back(filled(column, length, 'z'));
    for (std::size_t at = 0; at < widths[column]; ++at) {
      for (const std::string_view byte : kBytes) {
        Record record = filled(column, widths[column], 'y');
        record[column][at] = byte[0];
        records.push_back(record);
      }
    }
  }
  return records;
}

// Widths that end the record at every place of a sixteen-byte block, short columns and long.
const std::vector<std::vector<std::size_t>> kWidths = [] {
  std::vector<std::vector<std::size_t>> widths;
  for (std::size_t width = 1; width <= 33; ++width) widths.push_back({width});
  for (const std::vector<std::size_t>& several :
       {std::vector<std::size_t>{3, 16}, {16, 1}, {5, 11, 17}, {15, 15, 2}, {1, 1, 1, 1}, {2, 40, 2}})
    widths.push_back(several);
  return widths;
}();

class EveryWidth : public RecordRowTable, public testing::WithParamInterface<std::vector<std::size_t>> {};

TEST_P(EveryWidth, BlocksAndBytesGiveTheTextOfTheColumns) {
  const std::vector<Record> records = EveryByteEverywhere(GetParam());
  const std::string expected = Expected(records);
  EXPECT_EQ(Rows<PlainCopy::Bytes>(GetParam(), records), expected);
  EXPECT_EQ(Rows<PlainCopy::Blocks>(GetParam(), records), expected);  // byte by byte too, without SSE2
}

INSTANTIATE_TEST_SUITE_P(Widths, EveryWidth, testing::ValuesIn(kWidths),
                         [](const testing::TestParamInfo<std::vector<std::size_t>>& param) {
                           std::string name = "Columns";
                           for (const std::size_t width : param.param) name += "_" + std::to_string(width);
                           return name;
                         });

// A block taken from a short record reaches into the records after it: what it finds there is no
// part of the record, and the last record's block ends in the padding after it.
TEST_F(RecordRowTable, BytesPastTheRecordAreNoPartOfIt) {
  const std::vector<Record> records = {{"ab "}, {"&<>"}, {"c\"d"}, {" e "}};
  const std::string expected =
      "\t\t<R C0=\"ab\"/>\n"
      "\t\t<R C0=\"&amp;&lt;&gt;\"/>\n"
      "\t\t<R C0=\"c&quot;d\"/>\n"
      "\t\t<R C0=\" e\"/>\n";
  EXPECT_EQ(Rows<PlainCopy::Bytes>({3}, records), expected);
  EXPECT_EQ(Rows<PlainCopy::Blocks>({3}, records), expected);
}

}  // namespace
