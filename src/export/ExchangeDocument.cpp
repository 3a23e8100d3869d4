// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange document: an XML tree that writes itself out as it grows.
#include "export/ExchangeDocument.h"

#include "export/XmlEscape.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>
#include <utility>

namespace exchange {

namespace {

constexpr std::uint32_t kDocumentName = 0;
constexpr std::uint32_t kDeclarationName = 1;
constexpr std::uint32_t kFirstElementName = 2;

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The output buffer: the bytes formed since they were last passed on.
constexpr std::size_t kBufferSize = 1u << 20;
constexpr std::size_t kMostDigits = 11;  // "-2147483648"

// The attribute named `name` in bytes ` A="x" B="y"` as [begin, end), if there is one. Values
// are escaped, so a value holds no `"` and the next `"` after `="` closes it.
std::optional<std::pair<std::size_t, std::size_t>> FindAttribute(std::string_view span, std::string_view name) {
  std::size_t at = 0;
  while (at < span.size()) {
    const std::size_t equals = span.find('=', at + 1);
    const std::size_t close = span.find('"', equals + 2);
    assert(equals != std::string_view::npos && close != std::string_view::npos);
    if (span.substr(at + 1, equals - at - 1) == name) return std::pair{at, close + 1};
    at = close + 1;
  }
  return std::nullopt;
}

[[noreturn]] void Misuse(const std::string& what) { throw std::logic_error("Documento XML mal construido: " + what); }

// Where a value may be cut, at or before `most` bytes (most < value.size()), so that its two
// parts escape to the bytes the whole escapes to: not inside a UTF-8 sequence. A cut before a
// byte that is no continuation byte (80-BF) ends any sequence there as the whole value would;
// and before four continuation bytes in a row none can be cut, as no sequence has more than three.
std::size_t CutBefore(std::string_view value, std::size_t most) {
  const auto continuation = [&value](std::size_t at) { return (static_cast<unsigned char>(value[at]) & 0xC0) == 0x80; };
  for (std::size_t back = 0; back < 4 && back < most; ++back) {
    if (!continuation(most - back)) return most - back;
  }
  return most;
}

}  // namespace

ExchangeDocument::ExchangeDocument(DocumentOutput& output)
    : output_(output), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)), capacity_(kBufferSize) {
  names_ = {"#document", "xml"};
  NewNode(kDocumentName);
  At(kDocument).written = Written::Open;
  open_.push_back(kDocument);
}

ExchangeDocument::~ExchangeDocument() = default;

ExchangeDocument::Node ExchangeDocument::NewNode(std::uint32_t name) {
  if (nodes_.size() >= kNone) throw std::length_error("Documento XML: demasiados nodos");
  nodes_.emplace_back().name = name;
  return static_cast<Node>(nodes_.size() - 1);
}

std::uint32_t ExchangeDocument::Intern(std::string_view name) {
  const auto found = nameIds_.find(name);
  if (found != nameIds_.end()) return found->second;
  const auto id = static_cast<std::uint32_t>(names_.size());
  names_.emplace_back(name);
  nameIds_.emplace(names_.back(), id);
  return id;
}

bool ExchangeDocument::IsElement(Node node) const { return node < nodes_.size() && At(node).name >= kFirstElementName; }

void ExchangeDocument::RequireElement(Node node, const char* operation) const {
  if (!IsElement(node)) Misuse(std::string(operation) + ": el nodo " + std::to_string(node) + " no es un elemento");
}

void ExchangeDocument::RequireRoot() const {
  if (root_ == kNone) Misuse("no tiene elemento raíz");
}

ExchangeDocument::Node ExchangeDocument::CreateProcessingInstruction(std::string_view target) {
  if (target != "xml") Misuse("instrucción de proceso '" + std::string(target) + "' no admitida");
  return NewNode(kDeclarationName);
}

ExchangeDocument::Node ExchangeDocument::CreateElement(std::string_view name) {
  assert(IsXmlName(name));
  return NewNode(Intern(name));
}

void ExchangeDocument::AppendChild(Node parent, Node child) {
  if (parent >= nodes_.size() || child >= nodes_.size()) Misuse("AppendChild: nodo inexistente");
  if (child == kDocument) Misuse("AppendChild: el documento no puede ser hijo");
  if (At(child).parent != kNone) Misuse("AppendChild: el nodo " + std::to_string(child) + " ya tiene padre");
  const bool declaration = At(child).name == kDeclarationName;
  if (parent == kDocument) {
    if (declaration && At(kDocument).firstChild != kNone) Misuse("la declaración debe ser el primer nodo");
    if (!declaration && root_ != kNone) Misuse("el documento ya tiene elemento raíz");
  } else {
    RequireElement(parent, "AppendChild");
    if (declaration) Misuse("la declaración solo puede ir al principio del documento");
    if (At(parent).written == Written::Whole) {
      Misuse("AppendChild: el elemento " + names_[At(parent).name] + " ya está escrito entero");
    }
    for (Node up = parent; up != kNone; up = At(up).parent) {
      if (up == child) Misuse("AppendChild: un elemento no puede ir dentro de sí mismo");
    }
  }

  NodeData& node = At(child);
  NodeData& up = At(parent);
  node.parent = parent;
  if (up.lastChild == kNone)
    up.firstChild = child;
  else
    At(up.lastChild).nextSibling = child;
  up.lastChild = child;
  if (parent == kDocument && !declaration) root_ = child;
  ++structure_;
}

void ExchangeDocument::SetAttribute(Node element, std::string_view name, std::string_view utf8Value) {
  RequireElement(element, "SetAttribute");
  PutAttribute(element, name, EscapeAttributeValue(utf8Value));
}

void ExchangeDocument::SetAttribute(Node element, std::string_view name, std::int32_t value) {
  RequireElement(element, "SetAttribute");
  char digits[kMostDigits];
  PutAttribute(element, name, std::string_view(digits, std::to_chars(digits, digits + kMostDigits, value).ptr));
}

// Adds or replaces the attribute `name`, its value already escaped.
void ExchangeDocument::PutAttribute(Node element, std::string_view name, std::string_view escapedValue) {
  assert(IsXmlName(name));
  NodeData& node = At(element);
  if (node.written != Written::Not) {
    Misuse("SetAttribute: el elemento " + names_[node.name] + " ya está escrito");
  }
  std::string formed;
  formed.reserve(name.size() + escapedValue.size() + 4);
  formed.append(" ").append(name).append("=\"").append(escapedValue).append("\"");
  if (const auto found = FindAttribute(node.attributes, name)) {
    node.attributes.replace(found->first, found->second - found->first, formed);
  } else {
    node.attributes += formed;
  }
}

std::optional<ExchangeDocument::Node> ExchangeDocument::SelectSingleNode(std::string_view absolutePath) const {
  if (absolutePath.empty() || absolutePath.front() != '/') return std::nullopt;
  Node node = kDocument;
  std::string_view rest = absolutePath.substr(1);
  if (rest.empty()) return node;
  for (;;) {
    const std::size_t slash = rest.find('/');
    const std::string_view step = rest.substr(0, slash);
    const auto id = nameIds_.find(step);
    if (id == nameIds_.end()) return std::nullopt;
    Node child = At(node).firstChild;
    while (child != kNone && At(child).name != id->second) child = At(child).nextSibling;
    if (child == kNone) return std::nullopt;
    node = child;
    if (slash == std::string_view::npos) return node;
    rest = rest.substr(slash + 1);
  }
}

// Writing, in document order. open_ holds the elements whose start tag is written and whose
// end tag is not, the document first; the next node to write is the child of the innermost
// one that follows the last it wrote.

ExchangeDocument::Node ExchangeDocument::NextToWrite(Node open) const {
  const Node last = At(open).lastWritten;
  return last == kNone ? At(open).firstChild : At(last).nextSibling;
}

bool ExchangeDocument::Contains(Node ancestor, Node node) const {
  for (; node != kNone; node = At(node).parent) {
    if (node == ancestor) return true;
  }
  return false;
}

// Writes everything that comes before the next child of `target` in the document, so that
// `target` is the innermost element open and all its children so far are written.
void ExchangeDocument::Advance(Node target) {
  if (!Contains(kDocument, target))
    Misuse("AppendRows: el elemento " + names_[At(target).name] + " no está en el documento");
  if (At(target).written == Written::Whole) {
    Misuse("AppendRows: el elemento " + names_[At(target).name] + " ya está escrito entero");
  }
  for (;;) {
    const Node open = open_.back();
    const Node next = NextToWrite(open);
    if (open == target) {
      if (next == kNone) return;
      WriteWhole(next);
    } else if (!Contains(open, target)) {
      // `target` comes after this element: its children, then its end.
      if (next != kNone)
        WriteWhole(next);
      else
        CloseElement();
    } else {
      // `target` lies under a child of this element that is not written yet.
      assert(next != kNone);
      if (Contains(next, target))
        OpenElement(next);
      else
        WriteWhole(next);
    }
  }
}

void ExchangeDocument::OpenElement(Node element) {
  NodeData& node = At(element);
  WriteStartTag(node, open_.size() - 1, false);
  node.written = Written::Open;
  At(node.parent).lastWritten = element;
  open_.push_back(element);
}

void ExchangeDocument::CloseElement() {
  const Node element = open_.back();
  open_.pop_back();
  WriteEndTag(At(element), open_.size() - 1);
  At(element).written = Written::Whole;
}

// Writes the node `first`, which is the next to write, and all under it.
void ExchangeDocument::WriteWhole(Node first) {
  const std::size_t depth = open_.size() - 1;
  std::vector<Node> inside;  // the elements of the subtree whose end tag is still to come
  Node node = first;
  for (;;) {
    if (node == kNone) {
      const Node element = inside.back();
      inside.pop_back();
      WriteEndTag(At(element), depth + inside.size());
      if (element == first) break;
      node = At(element).nextSibling;
      continue;
    }
    NodeData& data = At(node);
    data.written = Written::Whole;
    if (data.name == kDeclarationName) {
      Put(kDeclaration);
    } else {
      WriteStartTag(data, depth + inside.size(), data.firstChild == kNone);
      std::string().swap(data.attributes);  // written, never needed again
      if (data.firstChild != kNone) {
        inside.push_back(node);
        node = data.firstChild;
        continue;
      }
    }
    if (node == first) break;
    node = data.nextSibling;
  }
  At(At(first).parent).lastWritten = first;
}

void ExchangeDocument::WriteStartTag(const NodeData& element, std::size_t depth, bool empty) {
  PutIndent(depth);
  Put("<");
  Put(names_[element.name]);
  Put(element.attributes);
  Put(empty ? "/>\n" : ">\n");
}

void ExchangeDocument::WriteEndTag(const NodeData& element, std::size_t depth) {
  PutIndent(depth);
  Put("</");
  Put(names_[element.name]);
  Put(">\n");
}

void ExchangeDocument::PutIndent(std::size_t depth) {
  static constexpr std::string_view kTabs = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  for (; depth > kTabs.size(); depth -= kTabs.size()) Put(kTabs);
  Put(kTabs.substr(0, depth));
}

void ExchangeDocument::Put(std::string_view bytes) {
  if (bytes.size() > capacity_ - used_) {
    output_.Write(buffer_.get(), used_);
    used_ = 0;
    if (bytes.size() > capacity_) {
      output_.Write(bytes.data(), bytes.size());
      return;
    }
  }
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

// Room for `more` bytes from `at`, past the bytes formed so far: what comes before `at` is
// passed on to the output when the buffer has not that much room left.
char* ExchangeDocument::Room(char* at, std::size_t more) {
  if (static_cast<std::size_t>(buffer_.get() + capacity_ - at) >= more) return at;
  output_.Write(buffer_.get(), static_cast<std::size_t>(at - buffer_.get()));
  used_ = 0;
  if (more > capacity_) {
    // A piece larger than the buffer (a very long column): the buffer grows to hold it.
    buffer_.reset();
    buffer_ = std::make_unique_for_overwrite<char[]>(more);
    capacity_ = more;
  }
  return buffer_.get();
}

void ExchangeDocument::Finish() {
  if (finished_) Misuse("el documento ya está terminado");
  RequireRoot();
  for (;;) {
    const Node open = open_.back();
    for (Node next; (next = NextToWrite(open)) != kNone;) WriteWhole(next);
    if (open == kDocument) break;
    CloseElement();
  }
  output_.Write(buffer_.get(), used_);
  used_ = 0;
  finished_ = true;
  At(kDocument).written = Written::Whole;
  ++structure_;
}

ExchangeDocument::Rows ExchangeDocument::AppendRows(Node parent, std::string_view name,
                                                    std::span<const std::string_view> attributeNames) {
  RequireElement(parent, "AppendRows");
  assert(IsXmlName(name));
  for (std::size_t i = 0; i < attributeNames.size(); ++i) {
    assert(IsXmlName(attributeNames[i]));
    for (std::size_t j = 0; j < i; ++j) {
      if (attributeNames[j] == attributeNames[i]) {
        Misuse("AppendRows: el atributo '" + std::string(attributeNames[i]) + "' figura dos veces");
      }
    }
  }
  Rows rows(*this, parent, name);
#ifndef NDEBUG
  rows.attributeNames_.assign(attributeNames.begin(), attributeNames.end());
#endif
  return rows;
}

char* ExchangeDocument::Rows::Begin(std::size_t most) {
  ExchangeDocument& document = *document_;
  if (structure_ != document.structure_) {
    document.Advance(parent_);
    prefix_.assign(document.open_.size() - 1, '\t');
    prefix_.append("<").append(name_);
    structure_ = document.structure_;
  }
  limit_ = document.buffer_.get() + document.capacity_;
  char* at = Room(document.buffer_.get() + document.used_, prefix_.size() + most);
  at = std::copy(prefix_.begin(), prefix_.end(), at);
#ifndef NDEBUG
  begin_ = at;
#endif
  return at;
}

char* ExchangeDocument::Rows::Grow(char* at, std::size_t more) {
  char* const moved = document_->Room(at, more);
  limit_ = document_->buffer_.get() + document_->capacity_;
#ifndef NDEBUG
  if (moved != at) begin_ = nullptr;  // the element's bytes so far are gone to the output
#endif
  return moved;
}

char* ExchangeDocument::Rows::EscapedValue(char* at, std::string_view utf8Value) {
  for (;;) {
    const std::size_t fits = static_cast<std::size_t>(limit_ - at) / kMostEscapedBytesPerByte;
    if (utf8Value.size() <= fits) return EscapeAttributeValueTo(at, utf8Value);
    if (fits >= kBufferSize / kMostEscapedBytesPerByte / 2) {
      // Escaped in pieces that fill the buffer: memory stays the buffer's whatever the value.
      const std::size_t cut = CutBefore(utf8Value, fits);
      at = EscapeAttributeValueTo(at, utf8Value.substr(0, cut));
      utf8Value.remove_prefix(cut);
    }
    at = Grow(at, std::min(kMostEscapedBytesPerByte * utf8Value.size(), kBufferSize));
  }
}

void ExchangeDocument::Rows::End(char* end) {
  end = Room(end, 3);
#ifndef NDEBUG
  if (begin_ != nullptr) {
    // The bytes are ` NAME="value"` for each name in turn, values holding no '"'.
    std::string_view bytes(begin_, static_cast<std::size_t>(end - begin_));
    for (const std::string& name : attributeNames_) {
      assert(bytes.size() > name.size() + 3 && bytes[0] == ' ' && bytes.substr(1, name.size()) == name &&
             bytes.substr(name.size() + 1, 2) == "=\"");
      bytes.remove_prefix(name.size() + 3);
      const std::size_t close = bytes.find('"');
      assert(close != std::string_view::npos);
      bytes.remove_prefix(close + 1);
    }
    assert(bytes.empty());
  }
#endif
  std::memcpy(end, "/>\n", 3);
  document_->used_ = static_cast<std::size_t>(end + 3 - document_->buffer_.get());
}

}  // namespace exchange
