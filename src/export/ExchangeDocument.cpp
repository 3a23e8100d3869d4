// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange document: a compact XML tree for a flat document of many rows, and its atomic save.
#include "export/ExchangeDocument.h"

#include "base/ErrorText.h"
#include "export/XmlEscape.h"
#include "platform/FileReplacement.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace exchange {

namespace {

constexpr std::uint32_t kDocumentName = 0;
constexpr std::uint32_t kDeclarationName = 1;
constexpr std::uint32_t kFirstElementName = 2;

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A store's chunks grow from small (a parent with few children wastes little) to 1 MiB; bytes
// of one element that need more get a chunk of their own size.
constexpr std::uint32_t kFirstChunk = 256;
constexpr std::uint32_t kLargestChunk = 1u << 20;
// A store is compacted when its garbage outweighs both its live bytes and this.
constexpr std::uint64_t kGarbageFloor = 64u << 10;

constexpr std::uint32_t ChunkOf(std::uint64_t span) { return static_cast<std::uint32_t>(span >> 32); }
constexpr std::uint32_t OffsetOf(std::uint64_t span) { return static_cast<std::uint32_t>(span); }
constexpr std::uint64_t SpanAt(std::uint32_t chunk, std::uint32_t offset) {
  return (std::uint64_t{chunk} << 32) | offset;
}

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

// Output into a string.
class StringSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void Append(const char* bytes, std::size_t size) { out_.append(bytes, size); }

 private:
  std::string& out_;
};

// Output that only counts, to size the string before writing.
class CountingSink {
 public:
  void Append(const char*, std::size_t size) { count_ += size; }
  std::size_t Count() const { return count_; }

 private:
  std::size_t count_ = 0;
};

// Output into a file being replaced, through a buffer.
class FileSink {
 public:
  explicit FileSink(platform::FileReplacement& file)
      : file_(file), buffer_(std::make_unique_for_overwrite<char[]>(kSize)) {}

  void Append(const char* bytes, std::size_t size) {
    if (size > kSize - used_) {
      Flush();
      if (size >= kSize) {
        file_.Write(bytes, size);
        return;
      }
    }
    std::memcpy(buffer_.get() + used_, bytes, size);
    used_ += size;
  }

  void Flush() {
    file_.Write(buffer_.get(), used_);
    used_ = 0;
  }

 private:
  static constexpr std::size_t kSize = 1u << 20;

  platform::FileReplacement& file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace

SaveError::SaveError(const std::string& path, int systemError)
    : std::runtime_error("No se puede escribir el archivo " + path + ": " + educa::SystemErrorText(systemError)),
      path_(path),
      systemError_(systemError) {}

ExchangeDocument::ExchangeDocument() {
  names_ = {"#document", "xml"};
  stores_.emplace_back();  // store 0: elements not yet appended
  NewNode(kDocumentName);
}

ExchangeDocument::~ExchangeDocument() = default;

ExchangeDocument::NodeData& ExchangeDocument::At(Node node) {
  return pages_[node >> kPageBits][node & ((1u << kPageBits) - 1)];
}

const ExchangeDocument::NodeData& ExchangeDocument::At(Node node) const {
  return pages_[node >> kPageBits][node & ((1u << kPageBits) - 1)];
}

ExchangeDocument::Node ExchangeDocument::NewNode(std::uint32_t name) {
  if (count_ == kNone) throw std::length_error("Documento XML: demasiados nodos");
  if ((count_ >> kPageBits) == pages_.size()) pages_.push_back(std::make_unique<NodeData[]>(1u << kPageBits));
  const Node node = count_++;
  At(node).name = name;
  return node;
}

std::uint32_t ExchangeDocument::Intern(std::string_view name) {
  if (names_[lastName_] == name && lastName_ >= kFirstElementName) return lastName_;
  const auto found = nameIds_.find(name);
  if (found != nameIds_.end()) return lastName_ = found->second;
  const auto id = static_cast<std::uint32_t>(names_.size());
  names_.emplace_back(name);
  nameIds_.emplace(names_.back(), id);
  return lastName_ = id;
}

bool ExchangeDocument::IsElement(Node node) const { return node < count_ && At(node).name >= kFirstElementName; }

void ExchangeDocument::RequireElement(Node node, const char* operation) const {
  if (!IsElement(node)) [[unlikely]]
    NotAnElement(node, operation);
}

void ExchangeDocument::NotAnElement(Node node, const char* operation) {
  Misuse(std::string(operation) + ": el nodo " + std::to_string(node) + " no es un elemento");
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
  if (parent >= count_ || child >= count_) Misuse("AppendChild: nodo inexistente");
  if (child == kDocument) Misuse("AppendChild: el documento no puede ser hijo");
  if (At(child).parent != kNone) Misuse("AppendChild: el nodo " + std::to_string(child) + " ya tiene padre");
  const bool declaration = At(child).name == kDeclarationName;
  if (parent == kDocument) {
    if (declaration && At(kDocument).firstChild != kNone) Misuse("la declaración debe ser el primer nodo");
    if (!declaration && root_ != kNone) Misuse("el documento ya tiene elemento raíz");
  } else {
    RequireElement(parent, "AppendChild");
    if (declaration) Misuse("la declaración solo puede ir al principio del documento");
    for (Node up = parent; up != kNone; up = At(up).parent) {
      if (up == child) Misuse("AppendChild: un elemento no puede ir dentro de sí mismo");
    }
  }

  // Attributes set before the element was appended move to its parent's store.
  moved_.clear();
  if (At(child).length > 0) {
    moved_.assign(Span(At(child)));
    Release(stores_[0], At(child));
    At(child).length = 0;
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
  if (!moved_.empty()) {
    MoveSpan(StoreOf(child), child, moved_, moved_.size());
  }
}

void ExchangeDocument::SetAttribute(Node element, std::string_view name, std::string_view utf8Value) {
  RequireElement(element, "SetAttribute");
  assert(IsXmlName(name));
  const std::size_t most = name.size() + 4 + kMostEscapedBytesPerByte * utf8Value.size();
  PutAttribute(element, name, most, [name, utf8Value](char* at) {
    *at++ = ' ';
    at = std::copy(name.begin(), name.end(), at);
    *at++ = '=';
    *at++ = '"';
    at = EscapeAttributeValueTo(at, utf8Value);
    *at++ = '"';
    return at;
  });
}

void ExchangeDocument::SetAttribute(Node element, std::string_view name, std::int32_t value) {
  RequireElement(element, "SetAttribute");
  assert(IsXmlName(name));
  constexpr std::size_t kMostDigits = 11;  // "-2147483648"
  PutAttribute(element, name, name.size() + 4 + kMostDigits, [name, value](char* at) {
    *at++ = ' ';
    at = std::copy(name.begin(), name.end(), at);
    *at++ = '=';
    *at++ = '"';
    at = std::to_chars(at, at + kMostDigits, value).ptr;
    *at++ = '"';
    return at;
  });
}

std::uint32_t ExchangeDocument::StoreOf(Node element) {
  const Node parent = At(element).parent;
  return parent == kNone ? 0 : StoreOfChildren(parent);
}

std::uint32_t ExchangeDocument::StoreOfChildren(Node parent) {
  if (At(parent).store == kNoStore) {
    At(parent).store = static_cast<std::uint32_t>(stores_.size());
    stores_.emplace_back().owner = parent;
  }
  return At(parent).store;
}

std::string_view ExchangeDocument::Span(const NodeData& node) const {
  if (node.length == 0) return {};
  const std::uint32_t store = node.parent == kNone ? 0 : At(node.parent).store;
  const Chunk& chunk = stores_[store].chunks[ChunkOf(node.span)];
  return {chunk.bytes.get() + OffsetOf(node.span), node.length};
}

std::uint64_t ExchangeDocument::AttributeBit(std::string_view name) {
  // Callers set the same few names row after row, from the same literals: a small cache keyed
  // by where the name's characters lie answers without hashing them, and a comparison of the
  // characters keeps it right when a buffer is reused for another name. A name looks in a
  // few neighbouring slots, so that two names sharing a slot do not push each other out.
  constexpr std::size_t kProbes = 4;
  const auto home =
      static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(name.data()) * 0x9E3779B97F4A7C15u) >> 56);
  NameSlot* free = nullptr;
  for (std::size_t probe = 0; probe < kProbes; ++probe) {
    NameSlot& slot = attributeCache_[(home + probe) % kAttributeCacheSize];
    if (slot.data == nullptr) {
      if (!free) free = &slot;
    } else if (slot.data == name.data() && attributeNames_[slot.id] == name) {
      return std::uint64_t{1} << std::min<std::uint32_t>(slot.id, 63);
    }
  }
  auto found = attributeIds_.find(name);
  if (found == attributeIds_.end()) {
    const auto id = static_cast<std::uint32_t>(attributeNames_.size());
    attributeNames_.emplace_back(name);
    found = attributeIds_.emplace(attributeNames_.back(), id).first;
  }
  if (name.data() != nullptr)
    *(free ? free : &attributeCache_[home % kAttributeCacheSize]) = {name.data(), found->second};
  // The first 63 names have a bit of their own; the rest share the last one.
  return std::uint64_t{1} << std::min<std::uint32_t>(found->second, 63);
}

// Adds or replaces an attribute that `write` forms, in at most `most` bytes, as ` NAME="value"`.
template <class Write>
void ExchangeDocument::PutAttribute(Node element, std::string_view name, std::size_t most, Write write) {
  const std::uint32_t storeIndex = StoreOf(element);
  NodeData& node = At(element);
  const std::uint64_t bit = AttributeBit(name);
  if ((node.names & bit) == 0) {
    // The usual case: a new name, and the element's bytes end a chunk with room after them (or
    // it has none yet and the store's last chunk has room). The attribute is formed in place.
    constexpr std::uint32_t kNoChunk = 0xFFFFFFFFu;
    Store& store = stores_[storeIndex];
    std::uint32_t index = kNoChunk;
    if (node.length > 0) {
      if (OffsetOf(node.span) + node.length == store.chunks[ChunkOf(node.span)].used) index = ChunkOf(node.span);
    } else if (!store.chunks.empty()) {
      index = static_cast<std::uint32_t>(store.chunks.size() - 1);
    }
    if (index != kNoChunk && store.chunks[index].size - store.chunks[index].used >= most &&
        node.length + most <= std::numeric_limits<std::uint32_t>::max()) {
      Chunk& chunk = store.chunks[index];
      char* const begin = chunk.bytes.get() + chunk.used;
      const auto added = static_cast<std::uint32_t>(write(begin) - begin);
      if (node.length == 0) node.span = SpanAt(index, chunk.used);
      chunk.used += added;
      node.length += added;
      node.names |= bit;
      store.live += added;
      return;
    }
  }

  // Otherwise the attribute is formed apart first.
  scratch_.resize(most);
  scratch_.resize(static_cast<std::size_t>(write(scratch_.data()) - scratch_.data()));
  const std::string_view bytes = scratch_;
  const std::string_view span = Span(node);
  const auto found = (node.names & bit) != 0 ? FindAttribute(span, name) : std::nullopt;
  std::string formed;
  if (found) {
    // Rare: a value set again. The element's bytes are written anew with the new value.
    formed.reserve(span.size() - (found->second - found->first) + bytes.size());
    formed.append(span.substr(0, found->first)).append(bytes).append(span.substr(found->second));
  } else {
    formed.reserve(span.size() + bytes.size());
    formed.append(span).append(bytes);
  }
  node.names |= bit;
  // Room to grow further in place, for an element that keeps getting attributes.
  MoveSpan(storeIndex, element, formed, found ? formed.size() : formed.size() + formed.size() / 2);
  if (scratch_.capacity() > kLargestChunk) std::string().swap(scratch_);  // a huge value is not kept
}

// Gives the element `bytes` as its attributes, at the end of its store, releasing the old ones.
void ExchangeDocument::MoveSpan(std::uint32_t storeIndex, Node element, std::string_view bytes, std::size_t hint) {
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("Documento XML: los atributos de un elemento superan 4 GiB");
  }
  Store& store = stores_[storeIndex];
  NodeData& node = At(element);
  Release(store, node);
  node.length = 0;
  node.span = Reserve(store, bytes.size(), hint);
  std::memcpy(store.chunks[ChunkOf(node.span)].bytes.get() + OffsetOf(node.span), bytes.data(), bytes.size());
  node.length = static_cast<std::uint32_t>(bytes.size());
  store.live += bytes.size();
  if (store.garbage > std::max(store.live, kGarbageFloor)) Compact(storeIndex);
}

// Room for `length` bytes at the end of the store's last chunk, or in a new chunk of at least
// `hint` bytes.
std::uint64_t ExchangeDocument::Reserve(Store& store, std::size_t length, std::size_t hint) {
  if (!store.chunks.empty()) {
    Chunk& last = store.chunks.back();
    if (last.size - last.used >= length) {
      const std::uint32_t offset = last.used;
      last.used += static_cast<std::uint32_t>(length);
      return SpanAt(static_cast<std::uint32_t>(store.chunks.size() - 1), offset);
    }
  }
  if (store.chunks.size() >= kNone) throw std::length_error("Documento XML: demasiados bloques de atributos");
  if (store.nextChunk == 0) store.nextChunk = kFirstChunk;
  const std::size_t size =
      std::min<std::size_t>(std::max<std::size_t>(store.nextChunk, hint), std::numeric_limits<std::uint32_t>::max());
  store.nextChunk = std::min(store.nextChunk * 2, kLargestChunk);
  Chunk& chunk = store.chunks.emplace_back();
  chunk.bytes = std::make_unique_for_overwrite<char[]>(size);
  chunk.size = static_cast<std::uint32_t>(size);
  chunk.used = static_cast<std::uint32_t>(length);
  return SpanAt(static_cast<std::uint32_t>(store.chunks.size() - 1), 0);
}

// Gives up the node's attribute bytes: taken back when they end their chunk, else garbage.
void ExchangeDocument::Release(Store& store, const NodeData& node) {
  if (node.length == 0) return;
  const std::uint32_t index = ChunkOf(node.span);
  Chunk& chunk = store.chunks[index];
  if (OffsetOf(node.span) + node.length == chunk.used) {
    chunk.used -= node.length;
    if (chunk.used == 0 && index + 1 != store.chunks.size()) {
      chunk.bytes.reset();
      chunk.size = 0;
    }
  } else {
    store.garbage += node.length;
  }
  store.live -= node.length;
}

// Copies the live bytes of a store into new chunks, in the order of its elements, and frees the
// old ones.
void ExchangeDocument::Compact(std::uint32_t storeIndex) {
  Store fresh;
  fresh.owner = stores_[storeIndex].owner;
  const auto copy = [&](Node element) {
    NodeData& node = At(element);
    if (node.length == 0) return;
    const std::string_view bytes = Span(node);
    const std::uint64_t span = Reserve(fresh, bytes.size(), bytes.size());
    std::memcpy(fresh.chunks[ChunkOf(span)].bytes.get() + OffsetOf(span), bytes.data(), bytes.size());
    fresh.live += bytes.size();
    node.span = span;
  };
  if (fresh.owner == kNone) {
    for (Node element = 0; element < count_; ++element) {
      if (IsElement(element) && At(element).parent == kNone) copy(element);
    }
  } else {
    for (Node element = At(fresh.owner).firstChild; element != kNone; element = At(element).nextSibling) copy(element);
  }
  stores_[storeIndex] = std::move(fresh);
}

ExchangeDocument::Rows ExchangeDocument::AppendRows(Node parent, std::string_view name,
                                                    std::span<const std::string_view> attributeNames) {
  RequireElement(parent, "AppendRows");
  assert(IsXmlName(name));
  std::uint64_t names = 0;
  for (std::size_t i = 0; i < attributeNames.size(); ++i) {
    assert(IsXmlName(attributeNames[i]));
    for (std::size_t j = 0; j < i; ++j) {
      if (attributeNames[j] == attributeNames[i]) {
        Misuse("AppendRows: el atributo '" + std::string(attributeNames[i]) + "' figura dos veces");
      }
    }
    names |= AttributeBit(attributeNames[i]);
  }
  Rows rows(*this, parent, Intern(name), names, StoreOfChildren(parent));
#ifndef NDEBUG
  rows.attributeNames_.assign(attributeNames.begin(), attributeNames.end());
#endif
  return rows;
}

char* ExchangeDocument::Rows::Begin(std::size_t most) {
  Store& store = document_->stores_[store_];
  if (!store.chunks.empty()) {
    Chunk& last = store.chunks.back();
    if (last.size - last.used >= most) {
      limit_ = last.bytes.get() + last.size;
      return begin_ = last.bytes.get() + last.used;
    }
  }
  return begin_ = NewChunk(0, most);
}

char* ExchangeDocument::Rows::Grow(char* at, std::size_t more) {
  const auto keep = static_cast<std::size_t>(at - begin_);
  begin_ = NewChunk(keep, more);
  return begin_ + keep;
}

// A chunk at the end of the store with room for `keep + room` bytes, holding the `keep` bytes
// from begin_. A last chunk still unused is replaced rather than left empty behind.
char* ExchangeDocument::Rows::NewChunk(std::size_t keep, std::size_t room) {
  Store& store = document_->stores_[store_];
  if (keep + room > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("Documento XML: los atributos de un elemento superan 4 GiB");
  }
  const bool reuse = !store.chunks.empty() && store.chunks.back().used == 0;
  if (!reuse && store.chunks.size() >= kNone) throw std::length_error("Documento XML: demasiados bloques de atributos");
  if (store.nextChunk == 0) store.nextChunk = kFirstChunk;
  // A row that keeps growing gets half as much again each time, so its bytes are copied
  // only a few times.
  const std::size_t size = std::min<std::size_t>(std::max<std::size_t>(store.nextChunk, keep + room + keep / 2),
                                                 std::numeric_limits<std::uint32_t>::max());
  store.nextChunk = std::min(store.nextChunk * 2, kLargestChunk);
  auto bytes = std::make_unique_for_overwrite<char[]>(size);
  if (keep > 0) std::memcpy(bytes.get(), begin_, keep);
  Chunk& chunk = reuse ? store.chunks.back() : store.chunks.emplace_back();
  chunk.bytes = std::move(bytes);
  chunk.size = static_cast<std::uint32_t>(size);
  chunk.used = 0;
  limit_ = chunk.bytes.get() + size;
  return chunk.bytes.get();
}

ExchangeDocument::Node ExchangeDocument::Rows::End(const char* end) {
  ExchangeDocument& document = *document_;
  const auto length = static_cast<std::size_t>(end - begin_);
#ifndef NDEBUG
  // The bytes are ` NAME="value"` for each name in turn, values holding no '"'.
  std::string_view bytes(begin_, length);
  for (const std::string& name : attributeNames_) {
    assert(bytes.size() > name.size() + 3 && bytes[0] == ' ' && bytes.substr(1, name.size()) == name &&
           bytes.substr(name.size() + 1, 2) == "=\"");
    bytes.remove_prefix(name.size() + 3);
    const std::size_t close = bytes.find('"');
    assert(close != std::string_view::npos);
    bytes.remove_prefix(close + 1);
  }
  assert(bytes.empty());
#endif
  const Node node = document.NewNode(name_);
  Store& store = document.stores_[store_];
  NodeData& data = document.At(node);
  data.parent = parent_;
  data.names = names_;
  if (length > 0) {
    Chunk& last = store.chunks.back();
    data.span = SpanAt(static_cast<std::uint32_t>(store.chunks.size() - 1), last.used);
    data.length = static_cast<std::uint32_t>(length);
    last.used += static_cast<std::uint32_t>(length);
    store.live += length;
  }
  NodeData& up = document.At(parent_);
  if (up.lastChild == kNone)
    up.firstChild = node;
  else
    document.At(up.lastChild).nextSibling = node;
  up.lastChild = node;
  begin_ = nullptr;
  return node;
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

template <class Sink>
void ExchangeDocument::Emit(Sink& sink) const {
  static constexpr char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  const auto indent = [&sink](std::size_t depth) {
    for (; depth > sizeof kTabs - 1; depth -= sizeof kTabs - 1) sink.Append(kTabs, sizeof kTabs - 1);
    sink.Append(kTabs, depth);
  };
  std::vector<Node> open;  // the elements whose end tag is still to come
  Node node = At(kDocument).firstChild;
  for (;;) {
    if (node == kNone) {
      if (open.empty()) break;
      const Node element = open.back();
      open.pop_back();
      const std::string& name = names_[At(element).name];
      indent(open.size());
      sink.Append("</", 2);
      sink.Append(name.data(), name.size());
      sink.Append(">\n", 2);
      node = At(element).nextSibling;
      continue;
    }
    const NodeData& data = At(node);
    if (data.name == kDeclarationName) {
      sink.Append(kDeclaration.data(), kDeclaration.size());
      node = data.nextSibling;
      continue;
    }
    const std::string& name = names_[data.name];
    const std::string_view attributes = Span(data);
    indent(open.size());
    sink.Append("<", 1);
    sink.Append(name.data(), name.size());
    if (!attributes.empty()) sink.Append(attributes.data(), attributes.size());
    if (data.firstChild != kNone) {
      sink.Append(">\n", 2);
      open.push_back(node);
      node = data.firstChild;
    } else {
      sink.Append("/>\n", 3);
      node = data.nextSibling;
    }
  }
}

void ExchangeDocument::WriteTo(std::string& out) const {
  RequireRoot();
  CountingSink counter;
  Emit(counter);
  out.clear();
  out.reserve(counter.Count());
  StringSink sink(out);
  Emit(sink);
}

void ExchangeDocument::Save(const std::string& path) const {
  RequireRoot();
  try {
    platform::FileReplacement file(path, platform::FileReplacement::Writeback::Early);
    FileSink sink(file);
    Emit(sink);
    sink.Flush();
    file.Commit();
  } catch (const educa::SystemError& error) {
    throw SaveError(path, error.Code());
  }
}

}  // namespace exchange
