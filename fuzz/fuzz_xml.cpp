// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: arbitrary bytes as attribute values and names in an exchange document of sections
// and rows, each row's bytes formed in the ways a caller may form them, with calls out of the
// document's order among them. The document is checked character by character and read back by
// pugixml against a model of it; a call out of order must be refused (std::logic_error) and
// change nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "export/ExchangeDocument.h"
#include "export/XmlEscape.h"

namespace {

using educa::exchange::ExchangeDocument;
using Attributes = std::vector<std::pair<std::string, std::string>>;  // names, values as read back

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz_xml: %s\n", what);
  std::abort();
}

// The input, read as operations and their operands; past its end every byte reads as 0.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}
  bool Empty() const { return at_ == end_; }
  std::uint8_t Byte() { return at_ == end_ ? 0 : *at_++; }
  std::string_view Bytes(std::size_t count) {
    count = std::min<std::size_t>(count, static_cast<std::size_t>(end_ - at_));
    const std::string_view bytes(reinterpret_cast<const char*>(at_), count);
    at_ += count;
    return bytes;
  }
  // A value: a length byte (255: two more bytes give it) and that many bytes.
  std::string_view Value() {
    std::size_t length = Byte();
    if (length == 255) length = Number16();
    return Bytes(length);
  }
  std::size_t Number16() {
    const std::size_t high = Byte();
    return high << 8 | Byte();
  }
  // A name: mostly from a few that contain one another, else made of the input's bytes mapped
  // onto the characters a name may hold (names come from our own code, never from data).
  std::string Name() {
    static const char* const kNames[] = {"ID", "I", "IDX", "ABID", "NOMBRE", "autor", "x.y-z_1", "A"};
    const std::uint8_t pick = Byte();
    if (pick < 0xF0) return kNames[pick % std::size(kNames)];
    static constexpr std::string_view kFirst = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_";
    static constexpr std::string_view kOther = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_0123456789.-";
    std::string name(1, kFirst[Byte() % kFirst.size()]);
    for (std::size_t length = Byte() % 12; length > 0; --length) name += kOther[Byte() % kOther.size()];
    return name;
  }

 private:
  const std::uint8_t* at_;
  const std::uint8_t* end_;
};

// Walks UTF-8 text: `onCharacter(codePoint, bytes)` for each well-formed character, and
// (-1, bytes) for each maximal ill-formed subpart: the longest run of bytes that some
// well-formed sequence starts with, found here by code point arithmetic.
template <class OnCharacter>
void Decode(std::string_view text, OnCharacter onCharacter) {
  static constexpr std::int32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
  static constexpr std::int32_t kHighest[] = {0, 0x7F, 0x7FF, 0xFFFF, 0x10FFFF};
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0) {
      onCharacter(-1, text.substr(i, 1));
      ++i;
      continue;
    }
    std::int32_t value = lead & (length == 1 ? 0x7F : 0x3F >> (length - 1));
    std::int32_t prefixes[4] = {value};  // prefixes[k - 1]: the value of the first k bytes
    int have = 1;
    while (have < length && i + have < text.size() && (static_cast<unsigned char>(text[i + have]) & 0xC0) == 0x80) {
      value = value << 6 | (static_cast<unsigned char>(text[i + have]) & 0x3F);
      prefixes[have++] = value;
    }
    if (have == length && value >= kLowest[length] && value <= kHighest[length] &&
        !(value >= 0xD800 && value <= 0xDFFF)) {
      onCharacter(value, text.substr(i, static_cast<std::size_t>(length)));
      i += static_cast<std::size_t>(length);
      continue;
    }
    // Could the first k bytes still become a well-formed sequence?
    const auto extendable = [&](int k) {
      const int missing = 6 * (length - k);
      const std::int64_t low = std::max<std::int64_t>(std::int64_t{prefixes[k - 1]} << missing, kLowest[length]);
      const std::int64_t high = std::min<std::int64_t>(
          (std::int64_t{prefixes[k - 1]} << missing) | ((std::int64_t{1} << missing) - 1), kHighest[length]);
      return low <= high && !(low >= 0xD800 && high <= 0xDFFF);
    };
    int subpart = 1;
    while (subpart < have && extendable(subpart + 1)) ++subpart;
    onCharacter(-1, text.substr(i, static_cast<std::size_t>(subpart)));
    i += static_cast<std::size_t>(subpart);
  }
}

bool XmlCharacter(std::int32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// What a conforming parser must give back for a value: its characters, each one XML cannot
// carry and each ill-formed subpart as U+FFFD.
std::string ReadBack(std::string_view value) {
  std::string text;
  Decode(value, [&text](std::int32_t c, std::string_view bytes) {
    if (c >= 0 && XmlCharacter(c))
      text += bytes;
    else
      text += "\xEF\xBF\xBD";
  });
  return text;
}

struct Section {
  std::string name;
  std::string rowName;
  std::vector<Attributes> rows;
};

// The document and its model, built side by side.
class Builder {
 public:
  explicit Builder(Input& input) : input_(input), document_(output_) {}

  // Calls that the document must refuse, and does refuse with nothing changed.
  template <class Call>
  void Refused(Call call, const char* what) {
    bool refused = false;
    try {
      call();
    } catch (const std::logic_error&) {
      refused = true;
    }
    Check(refused, what);
  }

  void Begin() {
    for (std::string_view& value : root_) value = input_.Value();
    document_.BeginDocument(root_[0], root_[1], root_[2]);
  }
  void BeginSection() {
    const std::string name = input_.Name();
    const std::string row = input_.Name();
    if (open_) return Refused([&] { document_.BeginSection(name, row); }, "a section in a section");
    document_.BeginSection(name, row);
    sections_.push_back(Section{name, row, {}});
    open_ = true;
  }
  void EndSection() {
    if (!open_) return Refused([&] { document_.EndSection(); }, "a section's end outside one");
    document_.EndSection();
    open_ = false;
  }
  void Row();
  void End() {
    if (open_) Refused([&] { document_.EndDocument(); }, "the end in a section");
    if (open_) EndSection();
    document_.EndDocument();
    Refused([&] { document_.EndDocument(); }, "the end twice");
  }
  void CheckBytes() const;
  void CheckReadBack() const;

 private:
  std::vector<std::string> RowNames();

  Input& input_;
  std::string bytes_;
  educa::exchange::StringOutput output_{bytes_};
  ExchangeDocument document_;
  std::string_view root_[3];
  std::vector<Section> sections_;
  bool open_ = false;
};

// Up to three names, none twice (past the input's end, one name).
std::vector<std::string> Builder::RowNames() {
  std::vector<std::string> names;
  const std::size_t count = input_.Byte() % 4;
  for (int tries = 0; names.size() < count && tries < 8; ++tries) {
    std::string candidate = input_.Name();
    if (std::find(names.begin(), names.end(), candidate) == names.end()) names.push_back(std::move(candidate));
  }
  return names;
}

// A row of the open section, its bytes formed with as much space asked for as the input says,
// each value escaped in place or through PutEscaped as the input says.
void Builder::Row() {
  const std::vector<std::string> names = RowNames();
  const std::size_t most = input_.Byte();
  if (!open_) return Refused([&] { document_.BeginRow(most); }, "a row outside a section");
  char* at = document_.BeginRow(most);
  Attributes row;
  for (const std::string& name : names) {
    const bool inPlace = input_.Byte() % 2 == 0;
    const std::string_view value = input_.Value();
    at = document_.Reserve(at, name.size() + 3);
    *at++ = ' ';
    at = std::copy(name.begin(), name.end(), at);
    *at++ = '=';
    *at++ = '"';
    if (inPlace) {
      at = document_.Reserve(at, educa::exchange::kMostEscapedBytesPerByte * value.size());
      at = educa::exchange::EscapeAttributeValueTo(at, value);
    } else {
      at = document_.PutEscaped(at, value);
    }
    at = document_.Reserve(at, 1);
    *at++ = '"';
    row.emplace_back(name, ReadBack(value));
  }
  document_.EndRow(at);
  sections_.back().rows.push_back(std::move(row));
  Refused([&] { document_.EndRow(at); }, "a row ended twice");
}

// The bytes: UTF-8 of characters XML carries, "\n" line ends, the declaration first.
void Builder::CheckBytes() const {
  Decode(bytes_, [](std::int32_t c, std::string_view) {
    Check(c >= 0 && XmlCharacter(c) && c != '\r', "a character XML cannot carry");
  });
  Check(!bytes_.empty() && bytes_.back() == '\n', "no final line end");
  constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  Check(bytes_.rfind(kDeclaration, 0) == 0, "declaration");
}

void CompareAttributes(const Attributes& expected, pugi::xml_node node) {
  std::size_t a = 0;
  for (const pugi::xml_attribute attribute : node.attributes()) {
    Check(a < expected.size(), "an attribute too many");
    Check(expected[a].first == attribute.name(), "attribute name or order");
    Check(expected[a].second == attribute.value(), "attribute value");
    ++a;
  }
  Check(a == expected.size(), "an attribute missing");
}

void Builder::CheckReadBack() const {
  pugi::xml_document parsed;
  const pugi::xml_parse_result result = parsed.load_buffer(bytes_.data(), bytes_.size());
  if (!result) std::fprintf(stderr, "%s at %td\n", result.description(), result.offset);
  Check(static_cast<bool>(result), "not well-formed");
  const pugi::xml_node root = parsed.first_child();
  Check(root && !root.next_sibling() && std::string_view(root.name()) == "SERVICIO", "not one root SERVICIO");
  CompareAttributes({{"autor", ReadBack(root_[0])}, {"fecha", ReadBack(root_[1])}, {"modulo", ReadBack(root_[2])}},
                    root);
  pugi::xml_node section = root.first_child();
  for (const Section& expected : sections_) {
    Check(section && expected.name == section.name(), "a section missing or misnamed");
    pugi::xml_node row = section.first_child();
    for (const Attributes& attributes : expected.rows) {
      Check(row && row.type() == pugi::node_element && expected.rowName == row.name(), "a row missing or misnamed");
      CompareAttributes(attributes, row);
      row = row.next_sibling();
    }
    Check(!row, "a row too many");
    section = section.next_sibling();
  }
  Check(!section, "a section too many");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  Builder builder(input);
  builder.Begin();
  for (std::size_t calls = 0; !input.Empty() && calls < 20000; ++calls) {
    switch (input.Byte() % 4) {
      case 0:
        builder.BeginSection();
        break;
      case 1:
        builder.EndSection();
        break;
      default:
        builder.Row();
        break;
    }
  }
  builder.End();
  builder.CheckBytes();
  builder.CheckReadBack();
  return 0;
}
