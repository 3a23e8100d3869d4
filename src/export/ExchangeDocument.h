// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange document: an XML tree that writes itself out as it grows.
#pragma once

#include "export/DocumentOutput.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace exchange {

// An XML document made for a flat document of up to millions of rows, written out as it is
// built, in document order, through a buffer of a fixed size: the memory it takes does not grow
// with the rows. The few nodes made by CreateElement are kept as a tree until they are written;
// the rows, by the million, come through AppendRows and go straight to the output.
//
// A node is written once everything before it in document order is: an element when rows
// are appended under it or under a later node (its start tag then, its end tag once a later
// node's turn comes), and at Finish whatever is left. A written element takes no attribute
// and a written whole one no child; the operations that would change what is already written
// throw std::logic_error, as does any use of the tree that could not give a well-formed document
// (a second root element, a node appended twice, the declaration anywhere but first, finishing
// without a root element...): all of them faults of the calling code.
//
// The bytes written:
//   - UTF-8, one node per line, lines ending in "\n" (no CR), the last line too;
//   - the declaration as <?xml version="1.0" encoding="UTF-8"?>;
//   - each element indented by one tab per level below the root element, which has none;
//   - an element without children as <NAME .../>, so a section without rows is <ASIGT/>;
//   - attributes in the order they were first set, values in double quotes, escaped as
//     AppendEscapedAttributeValue says (XmlEscape.h): a character XML cannot carry becomes U+FFFD.
// For example (a tab shown as "\t"):
//   <?xml version="1.0" encoding="UTF-8"?>
//   <SERVICIO autor="PLENHORA">
//   \t<ASIGT>
//   \t\t<ASIGF ID="1" ASIG="MAT1"/>
//   \t</ASIGT>
//   \t<NOMASIGT/>
//   </SERVICIO>
class ExchangeDocument {
 public:
  using Node = std::uint32_t;
  static constexpr Node kDocument = 0;  // the document node itself

  // A new, empty document, whose bytes go to `output`.
  explicit ExchangeDocument(DocumentOutput& output);
  ~ExchangeDocument();
  ExchangeDocument(const ExchangeDocument&) = delete;
  ExchangeDocument& operator=(const ExchangeDocument&) = delete;

  // The XML declaration, for target "xml" (the only one accepted); it has no content of its own
  // and may only be the document's first child.
  Node CreateProcessingInstruction(std::string_view target);
  // A new element, not yet in the tree. The name must pass IsXmlName (checked by assert).
  Node CreateElement(std::string_view name);
  // Appends `child`, which has no parent yet, as the last child of `parent`.
  void AppendChild(Node parent, Node child);

  // Sets an attribute, by name, of an element not yet written. Attributes keep the order in
  // which they were first set; setting a name again replaces its value there.
  void SetAttribute(Node element, std::string_view name, std::string_view utf8Value);
  // Decimal: "-" for negatives, no leading zeros, no separators.
  void SetAttribute(Node element, std::string_view name, std::int32_t value);

  // Many elements of one name appended, one after another, as the last children of one element,
  // each with the same attribute names in the same order, their attribute bytes formed by the
  // caller straight into the output buffer: the export's rows, which come by the million. The
  // bytes are those that CreateElement, AppendChild and one SetAttribute per name, in that
  // order, would give; the rows are not nodes of the tree (no path finds them).
  //
  //   auto rows = document.AppendRows(section, "SOLUCF", names);
  //   char* at = rows.Begin(most);          // room for `most` bytes
  //   ...write ` NAME="value"` for each name, the value escaped as EscapeAttributeValueTo does...
  //   at = rows.Room(at, more);             // when a piece needs more room than was asked for
  //   at = rows.EscapedValue(at, text);     // a value of any length, escaped
  //   rows.End(at);
  //
  // No other change to the document may come between Begin and End; between End and the next
  // Begin any may.
  class Rows {
   public:
    // Starts the next element's attribute bytes, with room for `most` of them. The first
    // writes whatever comes before it in the document.
    char* Begin(std::size_t most);
    // Room for `more` bytes from `at`, the end of what was written since Begin. The bytes
    // before may be passed on to the output: the pointer returned stands for `at` from then on.
    char* Room(char* at, std::size_t more) {
      return static_cast<std::size_t>(limit_ - at) >= more ? at : Grow(at, more);
    }
    // `utf8Value` escaped at `at`, through the buffer however long it is; returns its end.
    char* EscapedValue(char* at, std::string_view utf8Value);
    // Ends the element whose attribute bytes are those from Begin() to `end`.
    void End(char* end);

   private:
    friend class ExchangeDocument;
    Rows(ExchangeDocument& document, Node parent, std::string_view name) : document_(&document), parent_(parent) {
      name_.assign(name);
    }
    char* Grow(char* at, std::size_t more);

    ExchangeDocument* document_;
    Node parent_;
    std::string name_;
    std::string prefix_;           // the tabs and "<NAME" that start each element
    std::uint64_t structure_ = 0;  // the document's structure when prefix_ was made
    char* limit_ = nullptr;        // the end of the buffer
#ifndef NDEBUG
    std::vector<std::string> attributeNames_;
    const char* begin_ = nullptr;  // where this element's attribute bytes start, while in the buffer
#endif
  };
  // Elements named `name` to be appended under the element `parent` with these attribute
  // names (each a name IsXmlName accepts, none twice).
  Rows AppendRows(Node parent, std::string_view name, std::span<const std::string_view> attributeNames);

  // The first element that an absolute path of element names addresses, e.g. "/SERVICIO/ASIGT";
  // "/" is the document node. Nothing for a relative or malformed path or when none matches.
  std::optional<Node> SelectSingleNode(std::string_view absolutePath) const;

  // Writes what is left of the document (the nodes not yet written, the end tags still to
  // come) and passes the last bytes on to the output. The document takes no change after it.
  void Finish();

 private:
  static constexpr Node kNone = 0xFFFFFFFFu;
  enum class Written : std::uint8_t { Not, Open, Whole };  // Open: its start tag, not yet its end

  struct NodeData {
    std::string attributes;  // escaped, as the bytes ` NAME="value"` that the file will hold
    std::uint32_t name = 0;  // interned
    Node parent = kNone;
    Node firstChild = kNone;
    Node lastChild = kNone;
    Node nextSibling = kNone;
    Node lastWritten = kNone;  // the last child written, for an element written Open
    Written written = Written::Not;
  };
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };

  NodeData& At(Node node) { return nodes_[node]; }
  const NodeData& At(Node node) const { return nodes_[node]; }
  Node NewNode(std::uint32_t name);
  std::uint32_t Intern(std::string_view name);
  bool IsElement(Node node) const;
  void RequireElement(Node node, const char* operation) const;
  void RequireRoot() const;
  void PutAttribute(Node element, std::string_view name, std::string_view escapedValue);

  // Writing in document order.
  Node NextToWrite(Node open) const;
  bool Contains(Node ancestor, Node node) const;
  void Advance(Node target);
  void OpenElement(Node element);
  void CloseElement();
  void WriteWhole(Node first);
  void WriteStartTag(const NodeData& element, std::size_t depth, bool empty);
  void WriteEndTag(const NodeData& element, std::size_t depth);
  void Put(std::string_view bytes);
  void PutIndent(std::size_t depth);
  char* Room(char* at, std::size_t more);

  DocumentOutput& output_;
  std::vector<NodeData> nodes_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>> nameIds_;
  Node root_ = kNone;
  std::vector<Node> open_;       // the elements written Open, outermost first, under the document
  std::uint64_t structure_ = 1;  // changes whenever a node joins the tree or the document ends
  bool finished_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
};

}  // namespace exchange
