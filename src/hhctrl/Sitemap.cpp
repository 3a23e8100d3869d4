// SPDX-License-Identifier: GPL-3.0-or-later
#include "hhctrl/Sitemap.h"

#include "base/Ascii.h"
#include "base/Utf8.h"
#include "hhctrl/Text.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace educa::hhctrl {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

struct Tag {
  std::string name;                                                  // lower case; "/ul" for an end tag
  std::vector<std::pair<std::string, std::string_view>> attributes;  // lower-case name, raw value

  std::optional<std::string_view> Attribute(std::string_view wanted) const {
    for (const auto& [attribute, value] : attributes) {
      if (attribute == wanted) return value;
    }
    return std::nullopt;
  }
};

// Reads the tag that starts at text[at] == '<'; `at` moves past its '>'.
Tag ReadTag(std::string_view text, std::size_t& at) {
  Tag tag;
  std::size_t i = at + 1;
  const auto isNameEnd = [&](std::size_t j) { return IsSpace(text[j]) || text[j] == '>' || text[j] == '='; };
  std::size_t nameEnd = i;
  if (nameEnd < text.size() && text[nameEnd] == '/') ++nameEnd;
  while (nameEnd < text.size() && !isNameEnd(nameEnd) && !(text[nameEnd] == '/' && nameEnd > i)) ++nameEnd;
  tag.name = educa::AsciiLowered(text.substr(i, nameEnd - i));
  i = nameEnd;
  while (i < text.size() && text[i] != '>') {
    if (IsSpace(text[i]) || text[i] == '/') {
      ++i;
      continue;
    }
    std::size_t nameStart = i;
    while (i < text.size() && !isNameEnd(i) && text[i] != '/') ++i;
    if (i == nameStart) {  // a stray '='
      ++i;
      continue;
    }
    std::string attribute = educa::AsciiLowered(text.substr(nameStart, i - nameStart));
    while (i < text.size() && IsSpace(text[i])) ++i;
    std::string_view value;
    if (i < text.size() && text[i] == '=') {
      ++i;
      while (i < text.size() && IsSpace(text[i])) ++i;
      if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        const char quote = text[i++];
        const std::size_t close = text.find(quote, i);
        const std::size_t end = close == std::string_view::npos ? text.size() : close;
        value = text.substr(i, end - i);
        i = close == std::string_view::npos ? text.size() : close + 1;
      } else {
        const std::size_t valueStart = i;
        while (i < text.size() && !IsSpace(text[i]) && text[i] != '>') ++i;
        value = text.substr(valueStart, i - valueStart);
      }
    }
    tag.attributes.emplace_back(std::move(attribute), value);
  }
  at = i < text.size() ? i + 1 : text.size();
  return tag;
}

// A sitemap's markup, and how the text of its attributes is to be read.
struct SitemapText {
  std::string markup;
  bool utf8 = false;  // the attributes are UTF-8, else in the file's code page
};

// Markup is ASCII, and no byte that follows the first of a double-byte character in the code
// pages of East Asia is below 0x40: the tags read the same before the text is decoded.
SitemapText ReadSitemapText(std::string_view bytes, unsigned codePage) {
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") return {TextToUtf8(bytes, codePage), true};
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return {std::string(bytes.substr(3)), true};
  const bool ascii =
      std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return {std::string(bytes), !ascii && educa::IsValidUtf8(bytes)};
}

// The entries of a sitemap, gathered tag by tag.
class SitemapReader {
 public:
  SitemapReader(bool utf8, unsigned codePage) : utf8_(utf8), codePage_(codePage) {}

  void Read(const Tag& tag) {
    if (tag.name == "ul") {
      ++openLists_;
    } else if (tag.name == "/ul") {
      if (openLists_ > 0) --openLists_;
    } else if (tag.name == "object") {
      Finish();
      const auto type = tag.Attribute("type");
      if (type && educa::EqualIgnoringAsciiCase(Trimmed(*type), "text/sitemap")) {
        current_.emplace();
        current_->depth = openLists_ > 0 ? openLists_ - 1 : 0;
      }
    } else if (tag.name == "/object") {
      Finish();
    } else if (tag.name == "param" && current_) {
      const auto name = tag.Attribute("name");
      const auto value = tag.Attribute("value");
      if (name && value) ReadParameter(Trimmed(*name), AttributeText(*value));
    }
  }

  std::vector<SitemapEntry> Entries() && {
    Finish();
    return std::move(entries_);
  }

 private:
  std::string AttributeText(std::string_view raw) const {
    return utf8_ ? DecodeEntities(Trimmed(raw)) : DecodeCodePageText(Trimmed(raw), codePage_);
  }

  // A <param name="key" value="text"> inside the current entry.
  void ReadParameter(std::string_view key, std::string text) {
    if (educa::EqualIgnoringAsciiCase(key, "Keyword")) {
      if (keyword_ || text.empty()) return;
      // The keyword names the entry; a Name given before it titles the topics.
      if (!current_->name.empty() && current_->topics.empty()) SetPendingTitle(std::move(current_->name));
      current_->name = std::move(text);
      keyword_ = true;
    } else if (educa::EqualIgnoringAsciiCase(key, "Name")) {
      if (current_->name.empty()) {
        // The entry's own name, also for the topics given before it.
        for (SitemapTopic& topic : current_->topics) {
          if (topic.title.empty()) topic.title = text;
        }
        current_->name = std::move(text);
      } else {
        SetPendingTitle(std::move(text));
      }
    } else if (educa::EqualIgnoringAsciiCase(key, "Local")) {
      if (text.empty()) return;
      current_->topics.push_back({hasPendingTitle_ ? std::move(pendingTitle_) : current_->name, std::move(text)});
      hasPendingTitle_ = false;
    }
  }

  void SetPendingTitle(std::string title) {
    pendingTitle_ = std::move(title);
    hasPendingTitle_ = true;
  }

  void Finish() {
    if (current_ && (!current_->name.empty() || !current_->topics.empty())) entries_.push_back(std::move(*current_));
    current_.reset();
    hasPendingTitle_ = false;
    keyword_ = false;
  }

  const bool utf8_;
  const unsigned codePage_;
  std::vector<SitemapEntry> entries_;
  int openLists_ = 0;
  std::optional<SitemapEntry> current_;  // inside <OBJECT type="text/sitemap">
  std::string pendingTitle_;             // a Name after the first, waiting for its Local
  bool hasPendingTitle_ = false;
  bool keyword_ = false;  // the entry's name came from a Keyword
};

}  // namespace

std::vector<SitemapEntry> ParseSitemap(std::string_view bytes, unsigned codePage) {
  const SitemapText text = ReadSitemapText(bytes, codePage);
  const std::string_view view(text.markup);
  SitemapReader reader(text.utf8, codePage);
  std::size_t at = 0;
  while ((at = view.find('<', at)) != std::string_view::npos) {
    if (view.substr(at, 4) == "<!--") {
      const std::size_t close = view.find("-->", at + 4);
      at = close == std::string_view::npos ? view.size() : close + 3;
      continue;
    }
    reader.Read(ReadTag(view, at));
  }
  return std::move(reader).Entries();
}

}  // namespace educa::hhctrl
