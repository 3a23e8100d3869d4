// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange document: a compact XML tree for a flat document of many rows, and its atomic save.
#pragma once

#include <array>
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

// A document that could not be saved. what() is the text the user reads, naming the path the
// caller gave and the system's reason:
//   "No se puede escribir el archivo /ruta/horario.xml: No existe el fichero o el directorio"
class SaveError : public std::runtime_error {
 public:
  SaveError(const std::string& path, int systemError);
  const std::string& Path() const { return path_; }
  int SystemError() const { return systemError_; }  // the errno value

 private:
  std::string path_;
  int systemError_;
};

// An XML document made for a flat document of up to millions of rows. Nodes are small fixed
// records in one table (kept in pages, so it never moves); element names are interned; the
// attributes of an element are kept already escaped, as the bytes ` NAME="value"` that the
// file will hold, in a byte store that belongs to the element's parent, so that the rows of one
// section share one store. A million rows of 12 attributes take about 1.25 times the size of
// the file they write.
//
// The bytes written, always the same for the same tree:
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
//
// Using the tree in a way that could not give a well-formed document (a second root element, a
// node appended twice, the declaration anywhere but first, saving without a root element...)
// is a fault of the calling code and throws std::logic_error.
class ExchangeDocument {
 public:
  using Node = std::uint32_t;
  static constexpr Node kDocument = 0;  // the document node itself

  ExchangeDocument();  // a new, empty document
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

  // Sets an attribute by name. Attributes keep the order in which they were first set; setting
  // a name again replaces its value in place (slower, as is setting an attribute on an element
  // after a later sibling got attributes of its own).
  void SetAttribute(Node element, std::string_view name, std::string_view utf8Value);
  // Decimal: "-" for negatives, no leading zeros, no separators.
  void SetAttribute(Node element, std::string_view name, std::int32_t value);

  // Many elements of one name appended, one after another, as the last children of one element,
  // each with the same attribute names in the same order, their attribute bytes formed by the
  // caller straight where the document keeps them: the export's rows, which come by the million.
  // The tree and the bytes are those that CreateElement, AppendChild and one SetAttribute per
  // name, in that order, would give; the elements take any tree operation afterwards.
  //
  //   auto rows = document.AppendRows(section, "SOLUCF", names);
  //   char* at = rows.Begin(most);       // room for `most` bytes
  //   ...write ` NAME="value"` for each name, the value escaped as EscapeAttributeValueTo does...
  //   at = rows.Room(at, more);          // when a value needs more room than was asked for
  //   const Node row = rows.End(at);
  //
  // No other change to the document may come between Begin and End; between End and the next
  // Begin any may.
  class Rows {
   public:
    // Starts the next element's attribute bytes, with room for `most` of them.
    char* Begin(std::size_t most);
    // Room for `more` bytes from `at`, the end of what was written since Begin. The bytes
    // written so far may move: the pointer returned stands for `at` from then on.
    char* Room(char* at, std::size_t more) {
      return static_cast<std::size_t>(limit_ - at) >= more ? at : Grow(at, more);
    }
    // Appends the element whose attribute bytes are those from Begin() to `end`.
    Node End(const char* end);

   private:
    friend class ExchangeDocument;
    Rows(ExchangeDocument& document, Node parent, std::uint32_t name, std::uint64_t names, std::uint32_t store)
        : document_(&document), parent_(parent), name_(name), names_(names), store_(store) {}
    char* Grow(char* at, std::size_t more);
    char* NewChunk(std::size_t keep, std::size_t room);

    ExchangeDocument* document_;
    Node parent_;
    std::uint32_t name_;     // interned
    std::uint64_t names_;    // the AttributeBit of each attribute name
    std::uint32_t store_;    // the parent's store
    char* begin_ = nullptr;  // where the element's bytes start, in the store's last chunk
    char* limit_ = nullptr;  // the end of that chunk
#ifndef NDEBUG
    std::vector<std::string> attributeNames_;
#endif
  };
  // Elements named `name` to be appended under the element `parent` with these attribute
  // names (each a name IsXmlName accepts, none twice).
  Rows AppendRows(Node parent, std::string_view name, std::span<const std::string_view> attributeNames);

  // The first element that an absolute path of element names addresses, e.g. "/SERVICIO/ASIGT";
  // "/" is the document node. Nothing for a relative or malformed path or when none matches.
  std::optional<Node> SelectSingleNode(std::string_view absolutePath) const;

  // The whole document as bytes, in place of what `out` held.
  void WriteTo(std::string& out) const;

  // Writes the document to `path` so that no failure at any step leaves a partial file or
  // changes an existing one, by the rules of platform::FileReplacement: a temporary file in
  // the target's folder, flushed to the disk and then put in the target's place. An existing
  // file is replaced without a question, keeping its permissions; a read-only file or a
  // folder is refused; through a symbolic link the file it points to is replaced. Any failure
  // throws SaveError.
  void Save(const std::string& path) const;

 private:
  static constexpr Node kNone = 0xFFFFFFFFu;
  static constexpr std::uint32_t kNoStore = 0xFFFFFFFFu;

  struct NodeData {
    std::uint64_t span = 0;    // where its attribute bytes are: chunk index << 32 | offset
    std::uint64_t names = 0;   // the AttributeBit of each attribute name set
    std::uint32_t length = 0;  // how many attribute bytes
    std::uint32_t name = 0;    // interned
    Node parent = kNone;
    Node firstChild = kNone;
    Node lastChild = kNone;
    Node nextSibling = kNone;
    std::uint32_t store = kNoStore;  // the store of its children's attributes
  };
  struct Chunk {
    std::unique_ptr<char[]> bytes;
    std::uint32_t size = 0;
    std::uint32_t used = 0;
  };
  // The attribute bytes of one parent's children: chunks that are filled in turn and never
  // move, so no growth copies what is already there. Bytes left behind when an element's
  // attributes move (see SetAttribute) are counted as garbage and reclaimed by compacting.
  struct Store {
    Node owner = kNone;  // kNone: the store of elements not yet appended
    std::vector<Chunk> chunks;
    std::uint64_t live = 0;
    std::uint64_t garbage = 0;
    std::uint32_t nextChunk = 0;
  };
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };

  NodeData& At(Node node);
  const NodeData& At(Node node) const;
  Node NewNode(std::uint32_t name);
  std::uint32_t Intern(std::string_view name);
  bool IsElement(Node node) const;
  void RequireElement(Node node, const char* operation) const;
  [[noreturn]] static void NotAnElement(Node node, const char* operation);
  void RequireRoot() const;

  // The bit that stands for an attribute name in NodeData::names: when it is clear, the
  // element has no attribute of that name and a new one is appended without a search.
  std::uint64_t AttributeBit(std::string_view name);
  std::uint32_t StoreOf(Node element);
  std::uint32_t StoreOfChildren(Node parent);
  std::string_view Span(const NodeData& node) const;
  template <class Write>
  void PutAttribute(Node element, std::string_view name, std::size_t most, Write write);
  void MoveSpan(std::uint32_t store, Node element, std::string_view bytes, std::size_t hint);
  std::uint64_t Reserve(Store& store, std::size_t length, std::size_t hint);
  void Release(Store& store, const NodeData& node);
  void Compact(std::uint32_t store);

  template <class Sink>
  void Emit(Sink& sink) const;

  static constexpr std::uint32_t kPageBits = 12;
  std::vector<std::unique_ptr<NodeData[]>> pages_;
  std::uint32_t count_ = 0;
  std::vector<Store> stores_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>> nameIds_;
  std::uint32_t lastName_ = 0;
  struct NameSlot {
    const char* data = nullptr;
    std::uint32_t id = 0;
  };
  static constexpr std::size_t kAttributeCacheSize = 256;
  std::vector<std::string> attributeNames_;
  std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>> attributeIds_;
  std::array<NameSlot, kAttributeCacheSize> attributeCache_{};
  Node root_ = kNone;
  std::string scratch_;  // an attribute formed apart
  std::string moved_;    // the attributes of an element being appended
};

}  // namespace exchange
