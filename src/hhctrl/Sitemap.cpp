// SPDX-License-Identifier: GPL-3.0-or-later
#include "hhctrl/Sitemap.h"

#include "base/Ascii.h"
#include "base/Utf8.h"
#include "hhctrl/Text.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace hhctrl {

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

}  // namespace

std::vector<SitemapEntry> ParseSitemap(std::string_view bytes, unsigned codePage) {
  // Markup is ASCII, and no byte that follows the first of a double-byte character in the
  // code pages of East Asia is below 0x40: the tags read the same before the text is decoded.
  std::string text;
  bool utf8 = false;
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    text = TextToUtf8(bytes, codePage);
    utf8 = true;
  } else {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
      bytes.remove_prefix(3);
      utf8 = true;
    } else {
      utf8 = !std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
             educa::IsValidUtf8(bytes);
    }
    text.assign(bytes);
  }
  const auto attributeText = [&](std::string_view raw) {
    return utf8 ? DecodeEntities(Trimmed(raw)) : DecodeCodePageText(Trimmed(raw), codePage);
  };
  const std::string_view view(text);
  std::vector<SitemapEntry> entries;
  int openLists = 0;
  std::optional<SitemapEntry> current;      // inside <OBJECT type="text/sitemap">
  std::optional<std::string> pendingTitle;  // a Name after the first, waiting for its Local
  bool keyword = false;                     // the entry's name came from a Keyword
  const auto finish = [&] {
    if (current && (!current->name.empty() || !current->topics.empty())) entries.push_back(std::move(*current));
    current.reset();
    pendingTitle.reset();
    keyword = false;
  };
  std::size_t at = 0;
  while ((at = view.find('<', at)) != std::string_view::npos) {
    if (view.substr(at, 4) == "<!--") {
      const std::size_t close = view.find("-->", at + 4);
      at = close == std::string_view::npos ? view.size() : close + 3;
      continue;
    }
    const Tag tag = ReadTag(view, at);
    if (tag.name == "ul") {
      ++openLists;
    } else if (tag.name == "/ul") {
      if (openLists > 0) --openLists;
    } else if (tag.name == "object") {
      finish();
      const auto type = tag.Attribute("type");
      if (type && educa::EqualIgnoringAsciiCase(Trimmed(*type), "text/sitemap")) {
        current.emplace();
        current->depth = openLists > 0 ? openLists - 1 : 0;
      }
    } else if (tag.name == "/object") {
      finish();
    } else if (tag.name == "param" && current) {
      const auto name = tag.Attribute("name");
      const auto value = tag.Attribute("value");
      if (!name || !value) continue;
      const std::string_view key = Trimmed(*name);
      if (educa::EqualIgnoringAsciiCase(key, "Keyword")) {
        std::string word = attributeText(*value);
        if (keyword || word.empty()) continue;
        // The keyword names the entry; a Name given before it titles the topics.
        if (!current->name.empty() && current->topics.empty()) pendingTitle = std::move(current->name);
        current->name = std::move(word);
        keyword = true;
      } else if (educa::EqualIgnoringAsciiCase(key, "Name")) {
        std::string title = attributeText(*value);
        if (current->name.empty()) {
          // The entry's own name, also for the topics given before it.
          for (SitemapTopic& topic : current->topics) {
            if (topic.title.empty()) topic.title = title;
          }
          current->name = std::move(title);
        } else {
          pendingTitle = std::move(title);
        }
      } else if (educa::EqualIgnoringAsciiCase(key, "Local")) {
        std::string local = attributeText(*value);
        if (local.empty()) continue;
        current->topics.push_back({pendingTitle.value_or(current->name), std::move(local)});
        pendingTitle.reset();
      }
    }
  }
  finish();
  return entries;
}

}  // namespace hhctrl
