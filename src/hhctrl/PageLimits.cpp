// SPDX-License-Identifier: GPL-3.0-or-later
#include "hhctrl/PageLimits.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace educa::hhctrl {

namespace {

bool IsNameCharacter(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char(':'); }

// The position of the '>' that ends the tag opening at `open`, quoted values skipped; -1 when
// the page ends first.
qsizetype TagEnd(const QString& page, qsizetype open) {
  QChar quote;
  for (qsizetype i = open + 1; i < page.size(); ++i) {
    const QChar c = page[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      // A quote opens a value only after "=" (blanks aside); elsewhere it is a stray character.
      qsizetype before = i - 1;
      while (before > open && page[before].isSpace()) --before;
      if (page[before] == QLatin1Char('=')) quote = c;
    } else if (c == QLatin1Char('>')) {
      return i;
    }
  }
  return -1;
}

// A tag's name in lower case, and whether it closes.
struct TagName {
  QString name;
  bool closing = false;
};

TagName NameOf(QStringView tag) {
  TagName result;
  qsizetype at = 1;
  if (at < tag.size() && tag[at] == QLatin1Char('/')) {
    result.closing = true;
    ++at;
  }
  const qsizetype start = at;
  while (at < tag.size() && IsNameCharacter(tag[at])) ++at;
  result.name = tag.mid(start, at - start).toString().toLower();
  return result;
}

// The value of attribute `name` in an opening tag, as page text (its entities stay entities);
// empty when it has none.
QString AttributeText(QStringView tag, QLatin1StringView name) {
  for (qsizetype at = tag.indexOf(name, 1, Qt::CaseInsensitive); at > 0;
       at = tag.indexOf(name, at + 1, Qt::CaseInsensitive)) {
    if (!tag[at - 1].isSpace()) continue;
    qsizetype i = at + name.size();
    while (i < tag.size() && tag[i].isSpace()) ++i;
    if (i >= tag.size() || tag[i] != QLatin1Char('=')) continue;
    ++i;
    while (i < tag.size() && tag[i].isSpace()) ++i;
    if (i >= tag.size()) return {};
    qsizetype end = i;
    if (tag[i] == QLatin1Char('"') || tag[i] == QLatin1Char('\'')) {
      end = tag.indexOf(tag[i], i + 1);
      if (end < 0) end = tag.size() - 1;
      ++i;
    } else {
      while (end < tag.size() && !tag[end].isSpace() && tag[end] != QLatin1Char('>')) ++end;
    }
    QString text = tag.mid(i, end - i).toString();
    text.replace(QLatin1Char('<'), QLatin1String("&lt;")).replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return text;
  }
  return {};
}

bool IsTablePart(const QString& name) {
  return name == QLatin1String("tr") || name == QLatin1String("td") || name == QLatin1String("th") ||
         name == QLatin1String("tbody") || name == QLatin1String("thead") || name == QLatin1String("tfoot") ||
         name == QLatin1String("caption") || name == QLatin1String("col") || name == QLatin1String("colgroup");
}

bool IsHeading(const QString& name) {
  return name.size() == 2 && name[0] == QLatin1Char('h') && name[1] >= QLatin1Char('1') && name[1] <= QLatin1Char('6');
}

// Tags that start or end a block of their own (or hold no text of the page), as opposed to text
// level ones such as <b>, <a>, <img> and <br>.
bool IsBlockLevel(const QString& name) {
  static const QStringList kNames = {
      QStringLiteral("address"), QStringLiteral("blockquote"), QStringLiteral("body"),  QStringLiteral("caption"),
      QStringLiteral("center"),  QStringLiteral("dd"),         QStringLiteral("dir"),   QStringLiteral("div"),
      QStringLiteral("dl"),      QStringLiteral("dt"),         QStringLiteral("form"),  QStringLiteral("frameset"),
      QStringLiteral("head"),    QStringLiteral("hr"),         QStringLiteral("html"),  QStringLiteral("li"),
      QStringLiteral("link"),    QStringLiteral("menu"),       QStringLiteral("meta"),  QStringLiteral("noframes"),
      QStringLiteral("ol"),      QStringLiteral("p"),          QStringLiteral("pre"),   QStringLiteral("style"),
      QStringLiteral("table"),   QStringLiteral("tbody"),      QStringLiteral("td"),    QStringLiteral("tfoot"),
      QStringLiteral("th"),      QStringLiteral("thead"),      QStringLiteral("title"), QStringLiteral("tr"),
      QStringLiteral("ul"),
  };
  return IsHeading(name) || kNames.contains(name);
}

bool IsBlank(QStringView text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// The page as it is copied out, tag by tag, with the state the limits and the repairs need.
class BoundedCopy {
 public:
  explicit BoundedCopy(qsizetype size) { out_.reserve(std::min(size, kMaxPageCharacters) + 128); }

  bool Full() const { return out_.size() > kMaxPageCharacters; }
  void AppendRaw(QStringView text) { out_ += text; }

  void AppendText(QStringView text) {
    if (!IsBlank(text)) TextFollows();
    out_ += text;
  }

  // A tag other than <script> and <noscript>.
  void AppendTag(const TagName& name, QStringView tag) {
    if (IsBlockLevel(name.name)) {
      BlockFollows();
    } else if (!name.closing) {
      TextFollows();
    }
    const bool flattening = !tables_.empty() && !tables_.back();
    if (name.name == QLatin1String("table")) return AppendTable(name, tag);
    if (flattening && IsTablePart(name.name)) return AppendFlattenedTablePart(name);
    if (name.name == QLatin1String("img") && !name.closing && ++images_ > kMaxImages) {
      // A blank after each: a run of images is no single word to break.
      out_ += AttributeText(tag, QLatin1StringView("alt"));
      out_ += QLatin1Char(' ');
      return;
    }
    if (IsHeading(name.name) && EndHeading(name)) return;
    out_ += tag;
    if (name.name == QLatin1String("div") && name.closing) afterDiv_ = true;
    // The text view takes a <link> for an element that holds what follows: in a page's body it
    // swallowed the rest of the page. It holds nothing.
    if (name.name == QLatin1String("link") && !name.closing && !tag.endsWith(QLatin1String("/>"))) {
      out_ += QStringLiteral("</link>");
    }
  }

  QString Take() && { return std::move(out_); }

 private:
  // The text view lays text that follows a </div> out in that division's block, on its
  // background and after its last word; browsers give it a block of its own, as this does.
  void TextFollows() {
    if (!afterDiv_) return;
    out_ += QStringLiteral("<div>");
    afterDiv_ = false;
    anonymousOpen_ = true;
  }

  void BlockFollows() {
    if (anonymousOpen_) out_ += QStringLiteral("</div>");
    afterDiv_ = anonymousOpen_ = false;
  }

  // Tables nested deeper than kMaxTableDepth lose their tags; their text stays.
  void AppendTable(const TagName& name, QStringView tag) {
    if (!name.closing) {
      const bool keep = kept_ < kMaxTableDepth;
      tables_.push_back(keep);
      if (keep) {
        ++kept_;
        out_ += tag;
      }
    } else if (!tables_.empty()) {
      const bool wasKept = tables_.back();
      tables_.pop_back();
      if (wasKept) {
        --kept_;
        out_ += tag;
      } else {
        out_ += QStringLiteral("<br>");
      }
    }
  }

  // A row or cell of a table that lost its tags: cells apart by a blank, rows by a line break.
  void AppendFlattenedTablePart(const TagName& name) {
    if (name.name == QLatin1String("td") || name.name == QLatin1String("th")) {
      if (!name.closing) out_ += QLatin1Char(' ');
    } else if (name.name == QLatin1String("tr") && name.closing) {
      out_ += QStringLiteral("<br>");
    }
  }

  // Any heading's end tag ends the heading open, as browsers read it: the text view waits for
  // its own name, and lays the text after "<h2>...</h3>" out as heading. True when the tag was
  // written so.
  bool EndHeading(const TagName& name) {
    if (!name.closing) {
      heading_ = name.name;
      return false;
    }
    if (heading_.isEmpty()) return false;
    out_ += QStringLiteral("</%1>").arg(heading_);
    heading_.clear();
    return true;
  }

  QString out_;
  std::vector<bool> tables_;  // the tables open, innermost last: whether each keeps its tags
  int kept_ = 0;              // of those, the ones kept
  int images_ = 0;
  QString heading_;             // the heading open, "" when none
  bool afterDiv_ = false;       // a </div> came last, text aside
  bool anonymousOpen_ = false;  // a <div> of ours holds the text that followed it
};

// Where the tag that starts at `at` ends, past the end of its element when it is a <script> or
// <noscript>, whose content is not shown.
qsizetype PastScript(const QString& page, const TagName& name, qsizetype at) {
  if (name.closing) return at;
  const qsizetype close = page.indexOf(QLatin1String("</") + name.name, at, Qt::CaseInsensitive);
  const qsizetype closeEnd = close < 0 ? -1 : TagEnd(page, close);
  return closeEnd < 0 ? page.size() : closeEnd + 1;
}

}  // namespace

QString BoundedPage(const QString& page) {
  BoundedCopy copy(page.size());
  qsizetype at = 0;
  const qsizetype size = page.size();
  while (at < size) {
    if (copy.Full()) {
      copy.AppendRaw(QStringLiteral("<p><i>La página sigue, pero es demasiado larga para mostrarla entera.</i></p>"));
      break;
    }
    const qsizetype open = page.indexOf(QLatin1Char('<'), at);
    copy.AppendText(QStringView(page).mid(at, open < 0 ? size - at : open - at));
    if (open < 0) break;
    if (QStringView(page).mid(open, 4) == QLatin1String("<!--")) {
      const qsizetype close = page.indexOf(QLatin1String("-->"), open + 4);
      at = close < 0 ? size : close + 3;
      copy.AppendRaw(QStringView(page).mid(open, at - open));
      continue;
    }
    const qsizetype end = TagEnd(page, open);
    if (end < 0) {
      copy.AppendRaw(QStringView(page).mid(open));
      break;
    }
    const QStringView tag = QStringView(page).mid(open, end + 1 - open);
    at = end + 1;
    const TagName name = NameOf(tag);
    if (name.name == QLatin1String("script") || name.name == QLatin1String("noscript")) {
      at = PastScript(page, name, at);
    } else {
      copy.AppendTag(name, tag);
    }
  }
  return std::move(copy).Take();
}

}  // namespace educa::hhctrl
