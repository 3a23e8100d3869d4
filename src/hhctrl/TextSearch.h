// SPDX-License-Identifier: GPL-3.0-or-later
// Full-text search over the pages of a help file: the words of each page, folded so that a word
// with accents and the same word without them are one, and the pages that hold every word of a
// query, best first.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace educa::hhctrl {

class TextSearch {
 public:
  struct Page {
    std::string path;  // archive path
    QString title;     // the page's <title>, or its path when it has none
  };
  struct Result {
    std::size_t page = 0;  // position in Pages()
    double score = 0;
  };

  // Adds a page from its HTML as UTF-8: the words of its text and of its title (which weigh
  // more); markup, scripts and style sheets are left out, references decoded.
  void AddPage(std::string path, std::string_view html);

  const std::vector<Page>& Pages() const { return pages_; }

  // The pages that hold every word of the query (a word of the page equal to it or starting
  // with it), best first: more and rarer words, whole words and words in the title rank higher.
  std::vector<Result> Find(const QString& query) const;

  // The text with each character folded: lower case, without accents ("Índice" -> "indice").
  // One character for one, so positions in the folded text are those of the text.
  static QString Folded(const QString& text);

  // The words of a text, folded: runs of letters and digits; each Chinese or Japanese
  // character is a word of its own.
  static QStringList Words(const QString& text);

  // The text of a page's HTML (UTF-8), as the search reads it, and its title.
  static QString PlainText(std::string_view html, QString* title = nullptr);

 private:
  struct Posting {
    std::uint32_t page;
    std::uint32_t count;  // in the body
    std::uint32_t inTitle;
  };
  std::vector<Page> pages_;
  QHash<QString, std::vector<Posting>> postings_;  // folded word -> pages holding it
  mutable QStringList sortedWords_;                // the keys, sorted; rebuilt after AddPage
};

}  // namespace educa::hhctrl
