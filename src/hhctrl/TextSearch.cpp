// SPDX-License-Identifier: GPL-3.0-or-later
#include "hhctrl/TextSearch.h"

#include "base/Ascii.h"
#include "hhctrl/Text.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace educa::hhctrl {

namespace {

// Passes the byte count, so a NUL byte inside the text stays in the QString instead of ending it
// there.
QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Han, Hiragana and Katakana: Words makes each such character a word of its own, since these
// scripts write words without spaces between them.
bool IsIdeograph(QChar c) {
  const QChar::Script script = c.script();
  return script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana;
}

bool IsWordCharacter(QChar c) { return c.isLetterOrNumber() || c.isMark(); }

// Elements that sit within a line of text ("/b" for an end tag is read as "b" by the caller).
bool IsInline(std::string_view name) {
  static constexpr std::string_view kInline[] = {"a",      "abbr", "b",    "big", "cite", "code",  "em",   "font",
                                                 "i",      "kbd",  "nobr", "s",   "samp", "small", "span", "strike",
                                                 "strong", "sub",  "sup",  "tt",  "u",    "var"};
  // A name not in the list, the empty name of "<!DOCTYPE" or "<>" included, counts as a block.
  return std::find(std::begin(kInline), std::end(kInline), name) != std::end(kInline);
}

// Where the element's end tag starts (or the text's end), from `from` on; `name` in lower case.
std::size_t EndTag(const std::string& lowered, std::string_view name, std::size_t from) {
  // Searches the lowered text, so an end tag in any case matches; with no end tag the rest of the
  // text is skipped.
  const std::size_t end = lowered.find("</" + std::string(name), from);
  return end == std::string::npos ? lowered.size() : end;
}

}  // namespace

QString TextSearch::Folded(const QString& text) {
  // One character out for each character in, so the folded text keeps the length and positions of
  // the text.
  QString folded(text.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i) {
    QChar c = text[i];
    if (c.unicode() >= 0x80) {
      // A canonical decomposition starts with the base letter: "É" decomposes to "E" and a
      // combining acute, and only "E" is kept before case folding gives "e".
      if (c.decompositionTag() == QChar::Canonical) c = c.decomposition().front();
      c = c.toCaseFolded();
    } else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
      c = QChar(c.unicode() + 32);
    }
    folded[i] = c;
  }
  return folded;
}

QStringList TextSearch::Words(const QString& text) {
  const QString folded = Folded(text);
  QStringList words;
  qsizetype start = -1;
  // Runs one past the end so that a word reaching the end of the text is still closed and
  // appended.
  for (qsizetype i = 0; i <= folded.size(); ++i) {
    const bool word = i < folded.size() && IsWordCharacter(folded[i]) && !IsIdeograph(folded[i]);
    if (word && start < 0) start = i;
    if (!word && start >= 0) {
      words.append(folded.mid(start, i - start));
      start = -1;
    }
    // An ideograph ends any run of letters and is then a word alone: "ab漢字" gives "ab", "漢", "字".
    if (i < folded.size() && IsIdeograph(folded[i])) words.append(folded.mid(i, 1));
  }
  return words;
}

QString TextSearch::PlainText(std::string_view html, QString* title) {
  // Positions found in one of lowered and html are used to index the other.
  const std::string lowered = educa::AsciiLowered(html);
  std::string text;
  text.reserve(html.size());
  std::size_t at = 0;
  while (at < html.size()) {
    const std::size_t open = html.find('<', at);
    text.append(html.substr(at, (open == std::string_view::npos ? html.size() : open) - at));
    if (open == std::string_view::npos) break;
    // A comment is skipped whole, to its "-->" or to the end when unclosed, so tags and text
    // inside it never count.
    if (lowered.compare(open, 4, "<!--") == 0) {
      const std::size_t close = lowered.find("-->", open + 4);
      at = close == std::string::npos ? html.size() : close + 3;
      continue;
    }
    const std::size_t close = html.find('>', open);
    // A '<' with no '>' after it ends the text there; what follows it is dropped.
    if (close == std::string_view::npos) break;
    // For "</b>" the name starts after the slash; the open + 1 < close test keeps "<>" from
    // reading the '>' as a slash.
    const std::size_t nameStart = open + 1 < close && lowered[open + 1] == '/' ? open + 2 : open + 1;
    std::size_t nameEnd = nameStart;
    // The name is ASCII letters and digits only: "<br/>" gives "br".
    while (nameEnd < close && ((lowered[nameEnd] >= 'a' && lowered[nameEnd] <= 'z') ||
                               (lowered[nameEnd] >= '0' && lowered[nameEnd] <= '9'))) {
      ++nameEnd;
    }
    const std::string_view name = std::string_view(lowered).substr(nameStart, nameEnd - nameStart);
    const bool endTag = nameStart == open + 2;
    at = close + 1;
    // Script and style contents are skipped up to their end tag, which the next round reads as a
    // tag of its own.
    if (!endTag && (name == "script" || name == "style")) {
      at = EndTag(lowered, name, at);
    } else if (!endTag && name == "title") {
      const std::size_t end = EndTag(lowered, name, at);
      // Only the first title is kept, and its text is left out of the body.
      if (title != nullptr && title->isEmpty())
        *title = FromUtf8(DecodeEntities(html.substr(at, end - at))).simplified();
      at = end;
    }
    // "a<br>b" gives "a b", while "a<b>b</b>" gives "ab".
    if (!IsInline(name)) text.push_back(' ');  // a block, a break or a cell parts words
  }
  // Entities are decoded only after the tags are gone, so "&lt;b&gt;" stays text and is not read
  // as a tag.
  return FromUtf8(DecodeEntities(text));
}

void TextSearch::AddPage(std::string path, std::string_view html) {
  QString title;
  const QString text = PlainText(html, &title);
  if (title.isEmpty()) title = FromUtf8(path);
  // The page's number is its position in pages_, taken before the push below.
  const auto page = static_cast<std::uint32_t>(pages_.size());
  // One posting per word and page, holding both counts.
  QHash<QString, std::pair<std::uint32_t, std::uint32_t>> words;  // body, title
  for (const QString& word : Words(text)) ++words[word].first;
  for (const QString& word : Words(title)) ++words[word].second;
  for (auto it = words.cbegin(); it != words.cend(); ++it) {
    postings_[it.key()].push_back({page, it.value().first, it.value().second});
  }
  pages_.push_back({std::move(path), title});
  // Marks the sorted keys stale; Find rebuilds them on its next call.
  sortedWords_.clear();
}

std::vector<TextSearch::Result> TextSearch::Find(const QString& query) const {
  // Duplicates would step a page's matched-word count past a position w it must equal.
  QStringList wanted = Words(query);
  wanted.removeDuplicates();
  if (wanted.isEmpty() || pages_.empty()) return {};
  if (sortedWords_.isEmpty()) {
    sortedWords_ = postings_.keys();
    std::sort(sortedWords_.begin(), sortedWords_.end());
  }
  const double pageCount = static_cast<double>(pages_.size());
  std::unordered_map<std::uint32_t, std::pair<std::size_t, double>> found;  // page -> words matched, score
  for (qsizetype w = 0; w < wanted.size(); ++w) {
    const QString& word = wanted[w];
    std::unordered_map<std::uint32_t, double> scores;  // this word's, by page
    // The words of the pages that start with it: itself first, then longer ones.
    for (auto it = std::lower_bound(sortedWords_.cbegin(), sortedWords_.cend(), word);
         it != sortedWords_.cend() && it->startsWith(word); ++it) {
      const std::vector<Posting>& postings = postings_.find(*it).value();
      // With 10 pages, a word in 1 of them gives log 11 ≈ 2.40; one in all 10 gives log 2 ≈ 0.69.
      const double rarity = std::log(1.0 + pageCount / static_cast<double>(postings.size()));
      const double whole = *it == word ? 1.0 : 0.5;
      for (const Posting& posting : postings) {
        // A whole word in 1 of 10 pages, 3 times in the body and once in the title: 2.40 × (log 4
        // + 3) ≈ 10.5. Several longer words of one page add up.
        scores[posting.page] += whole * rarity * (std::log(1.0 + posting.count) + 3.0 * posting.inTitle);
      }
    }
    for (const auto& [page, score] : scores) {
      auto& entry = found[page];
      // Only a page that matched each earlier word has exactly w matches; any other falls behind
      // for good.
      if (entry.first == static_cast<std::size_t>(w)) {
        entry.first += 1;
        entry.second += score;
      }
    }
  }
  std::vector<Result> results;
  for (const auto& [page, entry] : found) {
    if (entry.first == static_cast<std::size_t>(wanted.size())) results.push_back({page, entry.second});
  }
  // Equal scores go by page order, so the result does not depend on the hash map's order.
  std::sort(results.begin(), results.end(), [&](const Result& a, const Result& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.page < b.page;
  });
  return results;
}

}  // namespace educa::hhctrl
