// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange document, written in one pass as it is formed.
#include "export/ExchangeDocument.h"

#include "export/XmlEscape.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <stdexcept>

namespace educa::exchange {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr std::string_view kRoot = "SERVICIO";

// The output buffer: the bytes formed since they were last passed on.
constexpr std::size_t kBufferSize = 1u << 20;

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

// ` NAME="value"`, the value escaped.
void AppendAttribute(std::string& out, std::string_view name, std::string_view utf8Value) {
  out.append(" ").append(name).append("=\"");
  AppendEscapedAttributeValue(out, utf8Value);
  out.append("\"");
}

}  // namespace

ExchangeDocument::ExchangeDocument(DocumentOutput& output)
    : output_(output),
      buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)),
      capacity_(kBufferSize),
      limit_(buffer_.get() + kBufferSize) {}

ExchangeDocument::~ExchangeDocument() = default;

void ExchangeDocument::Expect(Stage stage, const char* call) const {
  if (stage_ == stage) return;
  static constexpr const char* kStages[] = {"before BeginDocument", "between sections", "in a section before its rows",
                                            "between rows",         "inside a row",     "after EndDocument"};
  throw std::logic_error(std::string("educa::exchange::ExchangeDocument::") + call + " called " +
                         kStages[static_cast<std::size_t>(stage_)]);
}

void ExchangeDocument::BeginDocument(std::string_view autor, std::string_view fecha, std::string_view modulo) {
  Expect(Stage::Empty, "BeginDocument");
  std::string attributes;
  AppendAttribute(attributes, "autor", autor);
  AppendAttribute(attributes, "fecha", fecha);
  AppendAttribute(attributes, "modulo", modulo);
  Put(kDeclaration);
  PutTag(0, "<", kRoot, attributes, ">\n");
  stage_ = Stage::Document;
}

void ExchangeDocument::BeginSection(std::string_view section, std::string_view row) {
  Expect(Stage::Document, "BeginSection");
  assert(IsXmlName(section) && IsXmlName(row));
  section_.assign(section);
  rowStart_.assign("\t\t<").append(row);
  stage_ = Stage::Section;
}

void ExchangeDocument::StartRows() {
  Expect(Stage::Section, "BeginRow");
  PutTag(1, "<", section_, "", ">\n");
  stage_ = Stage::Rows;
}

char* ExchangeDocument::PutEscaped(char* at, std::string_view utf8Value) {
  for (;;) {
    const std::size_t fits = static_cast<std::size_t>(limit_ - at) / kMostEscapedBytesPerByte;
    if (utf8Value.size() <= fits) return EscapeAttributeValueTo(at, utf8Value);
    if (fits >= kBufferSize / kMostEscapedBytesPerByte / 2) {
      // Escaped in pieces that fill the buffer: memory stays the buffer's whatever the value.
      const std::size_t cut = CutBefore(utf8Value, fits);
      at = EscapeAttributeValueTo(at, utf8Value.substr(0, cut));
      utf8Value.remove_prefix(cut);
    }
    at = Reserve(at, std::min(kMostEscapedBytesPerByte * utf8Value.size(), kBufferSize));
  }
}

void ExchangeDocument::EndSection() {
  if (stage_ == Stage::Section) {
    PutTag(1, "<", section_, "", "/>\n");
  } else {
    Expect(Stage::Rows, "EndSection");
    PutTag(1, "</", section_, "", ">\n");
  }
  stage_ = Stage::Document;
}

void ExchangeDocument::EndDocument() {
  Expect(Stage::Document, "EndDocument");
  PutTag(0, "</", kRoot, "", ">\n");
  output_.Write(buffer_.get(), used_);
  used_ = 0;
  stage_ = Stage::Ended;
}

// A tag, `depth` tabs in, in the pieces that make it up.
void ExchangeDocument::PutTag(std::size_t depth, std::string_view open, std::string_view name,
                              std::string_view attributes, std::string_view close) {
  Put(std::string_view("\t\t", depth));
  Put(open);
  Put(name);
  Put(attributes);
  Put(close);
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

// Space for `more` bytes from `at`, past the bytes formed so far: what comes before `at` is
// passed on to the output when the buffer has not that much space left.
char* ExchangeDocument::MakeSpace(char* at, std::size_t more) {
  output_.Write(buffer_.get(), static_cast<std::size_t>(at - buffer_.get()));
  used_ = 0;
  if (more > capacity_) {
    // A piece larger than the buffer (a very wide column): the buffer grows to hold it.
    buffer_.reset();
    buffer_ = std::make_unique_for_overwrite<char[]>(more);
    capacity_ = more;
    limit_ = buffer_.get() + capacity_;
  }
  return buffer_.get();
}

}  // namespace educa::exchange
