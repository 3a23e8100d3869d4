// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: arbitrary bytes as attribute values and names in a small exchange document, built
// by tree operations and by rows written straight out, in any order, which is written, checked
// character by character and read back by pugixml against a model of it. An operation the
// document refuses (one that would change what it has written) leaves the model as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "export/ExchangeDocument.h"

namespace {

using exchange::ExchangeDocument;
using Node = ExchangeDocument::Node;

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

struct Element {
  std::string name;
  // A row written by AppendRows: no node of the tree.
  bool streamed = false;
  std::vector<std::pair<std::string, std::string>> attributes;  // as read back
  std::vector<std::size_t> children;                            // indexes, appended ones in order
  bool appended = false;
};

void Compare(const std::vector<Element>& model, std::size_t index, pugi::xml_node node) {
  const Element& element = model[index];
  Check(node.type() == pugi::node_element && element.name == node.name(), "element name");
  std::size_t a = 0;
  for (const pugi::xml_attribute attribute : node.attributes()) {
    Check(a < element.attributes.size(), "an attribute too many");
    Check(element.attributes[a].first == attribute.name(), "attribute name or order");
    Check(element.attributes[a].second == attribute.value(), "attribute value");
    ++a;
  }
  Check(a == element.attributes.size(), "an attribute missing");
  pugi::xml_node child = node.first_child();
  for (const std::size_t c : element.children) {
    Check(child, "a child missing");
    Compare(model, c, child);
    child = child.next_sibling();
  }
  Check(!child, "a child too many");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  std::string bytes;
  exchange::StringOutput output(bytes);
  ExchangeDocument document(output);
  std::vector<Element> model;
  std::vector<Node> nodes;
  const auto create = [&](std::string name) {
    nodes.push_back(document.CreateElement(name));
    model.push_back(Element{std::move(name), false, {}, {}, false});
    return model.size() - 1;
  };
  const auto append = [&](std::size_t parent, std::size_t child) {
    try {
      document.AppendChild(nodes[parent], nodes[child]);
    } catch (const std::logic_error&) {
      return false;  // under an element written whole
    }
    model[parent].children.push_back(child);
    model[child].appended = true;
    return true;
  };
  const auto set = [&](std::size_t element, const std::string& name, std::string readBack) {
    auto& attributes = model[element].attributes;
    for (auto& [have, value] : attributes) {
      if (have == name) {
        value = std::move(readBack);
        return;
      }
    }
    attributes.emplace_back(name, std::move(readBack));
  };

  const std::uint8_t flags = input.Byte();
  const bool declaration = (flags & 1) != 0;
  const bool rootFirst = (flags & 2) != 0;  // else the root joins the document last
  if (declaration) document.AppendChild(ExchangeDocument::kDocument, document.CreateProcessingInstruction("xml"));
  const std::size_t root = create("SERVICIO");
  if (rootFirst) document.AppendChild(ExchangeDocument::kDocument, nodes[root]);

  std::size_t section = root;
  std::size_t current = root;
  std::vector<std::size_t> detached;
  // Setting an attribute, refused on an element already written.
  const auto attribute = [&](const std::string& name, const auto& value, std::string readBack) {
    if (model[current].streamed) return;
    try {
      document.SetAttribute(nodes[current], name, value);
    } catch (const std::logic_error&) {
      return;
    }
    set(current, name, std::move(readBack));
  };
  while (!input.Empty() && model.size() < 4000) {
    switch (input.Byte() % 9) {
      case 0: {  // a section
        const std::size_t made = create(input.Name());
        if (append(root, made)) section = current = made;
        break;
      }
      case 1: {  // a row of the current section
        const std::size_t made = create(input.Name());
        if (append(section, made)) current = made;
        break;
      }
      case 2: {  // a value of any bytes
        const std::string name = input.Name();
        const std::string_view value = input.Value();
        attribute(name, value, ReadBack(value));
        break;
      }
      case 3: {  // a whole number
        const std::string name = input.Name();
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits = bits << 8 | input.Byte();
        const auto value = static_cast<std::int32_t>(bits);
        attribute(name, value, std::to_string(value));
        break;
      }
      case 4:  // an element that gets its attributes before it is appended
        current = create(input.Name());
        detached.push_back(current);
        break;
      case 5:  // the oldest of those joins the current section
        if (!detached.empty() && append(section, detached.front())) detached.erase(detached.begin());
        break;
      case 6: {  // any element becomes the current one
        current = input.Number16() % model.size();
        break;
      }
      case 7: {  // a section found by its path
        const std::string name = input.Name();
        std::optional<Node> expected;
        if (rootFirst) {
          for (const std::size_t child : model[root].children) {
            if (!model[child].streamed && model[child].name == name) {
              expected = nodes[child];
              break;
            }
          }
        }
        Check(document.SelectSingleNode("/SERVICIO/" + name) == expected, "SelectSingleNode");
        break;
      }
      case 8: {  // rows written straight out under the current section
        const std::string name = input.Name();
        std::vector<std::string> names;
        const std::size_t count = input.Byte() % 4;
        for (int tries = 0; names.size() < count && tries < 8; ++tries) {  // past the input's end, one name
          std::string candidate = input.Name();
          if (std::find(names.begin(), names.end(), candidate) == names.end()) names.push_back(std::move(candidate));
        }
        const std::vector<std::string_view> views(names.begin(), names.end());
        auto rows = document.AppendRows(nodes[section], name, views);
        for (std::size_t left = input.Byte() % 5 + 1; left > 0; --left) {
          char* at = nullptr;
          try {
            at = rows.Begin(input.Byte());
          } catch (const std::logic_error&) {
            break;  // the section is written whole, or not in the document
          }
          Element row{name, true, {}, {}, true};
          for (const std::string& attributeName : names) {
            const std::string_view value = input.Value();
            at = rows.Room(at, attributeName.size() + 3);
            *at++ = ' ';
            at = std::copy(attributeName.begin(), attributeName.end(), at);
            *at++ = '=';
            *at++ = '"';
            at = rows.EscapedValue(at, value);
            at = rows.Room(at, 1);
            *at++ = '"';
            row.attributes.emplace_back(attributeName, ReadBack(value));
          }
          rows.End(at);
          model.push_back(std::move(row));
          nodes.push_back(ExchangeDocument::kDocument);  // no node of its own
          model[section].children.push_back(model.size() - 1);
        }
        break;
      }
    }
  }
  if (!rootFirst) document.AppendChild(ExchangeDocument::kDocument, nodes[root]);
  document.Finish();

  // The bytes: UTF-8 of characters XML carries, "\n" line ends, the declaration first.
  Decode(bytes, [](std::int32_t c, std::string_view) {
    Check(c >= 0 && XmlCharacter(c) && c != '\r', "a character XML cannot carry");
  });
  Check(!bytes.empty() && bytes.back() == '\n', "no final line end");
  constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  Check((bytes.rfind(kDeclaration, 0) == 0) == declaration, "declaration");

  pugi::xml_document parsed;
  const pugi::xml_parse_result result = parsed.load_buffer(bytes.data(), bytes.size());
  if (!result) std::fprintf(stderr, "%s at %td\n", result.description(), result.offset);
  Check(static_cast<bool>(result), "not well-formed");
  Check(parsed.first_child() && !parsed.first_child().next_sibling(), "not one root element");
  Compare(model, root, parsed.first_child());
  return 0;
}
