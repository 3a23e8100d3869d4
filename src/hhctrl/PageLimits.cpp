// SPDX-License-Identifier: GPL-3.0-or-later
#include "hhctrl/PageLimits.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace hhctrl {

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

}  // namespace

QString BoundedPage(const QString& page) {
  QString out;
  out.reserve(std::min(page.size(), kMaxPageCharacters) + 128);
  std::vector<bool> tables;  // the tables open, innermost last: whether each keeps its tags
  int kept = 0;              // of those, the ones kept
  int images = 0;
  QString heading;             // the heading open, "" when none
  bool afterDiv = false;       // a </div> came last, text aside
  bool anonymousOpen = false;  // a <div> of ours holds the text that followed it
  // The text view lays text that follows a </div> out in that division's block, on its
  // background and after its last word; browsers give it a block of its own, as this does.
  const auto textFollows = [&] {
    if (!afterDiv) return;
    out += QStringLiteral("<div>");
    afterDiv = false;
    anonymousOpen = true;
  };
  const auto blockFollows = [&] {
    if (anonymousOpen) out += QStringLiteral("</div>");
    afterDiv = anonymousOpen = false;
  };
  qsizetype at = 0;
  const qsizetype size = page.size();
  while (at < size) {
    if (out.size() > kMaxPageCharacters) {
      out += QStringLiteral("<p><i>La página sigue, pero es demasiado larga para mostrarla entera.</i></p>");
      break;
    }
    const qsizetype open = page.indexOf(QLatin1Char('<'), at);
    const QStringView text = QStringView(page).mid(at, open < 0 ? size - at : open - at);
    if (!IsBlank(text)) textFollows();
    out += text;
    if (open < 0) break;
    if (QStringView(page).mid(open, 4) == QLatin1String("<!--")) {
      const qsizetype close = page.indexOf(QLatin1String("-->"), open + 4);
      const qsizetype end = close < 0 ? size : close + 3;
      out += QStringView(page).mid(open, end - open);
      at = end;
      continue;
    }
    const qsizetype end = TagEnd(page, open);
    if (end < 0) {
      out += QStringView(page).mid(open);
      break;
    }
    const QStringView tag = QStringView(page).mid(open, end + 1 - open);
    at = end + 1;
    const TagName name = NameOf(tag);
    if (name.name == QLatin1String("script") || name.name == QLatin1String("noscript")) {
      if (!name.closing) {
        const qsizetype close = page.indexOf(QLatin1String("</") + name.name, at, Qt::CaseInsensitive);
        const qsizetype closeEnd = close < 0 ? -1 : TagEnd(page, close);
        at = closeEnd < 0 ? size : closeEnd + 1;
      }
      continue;
    }
    if (IsBlockLevel(name.name)) {
      blockFollows();
    } else if (!name.closing) {
      textFollows();
    }
    const bool flattening = !tables.empty() && !tables.back();
    if (name.name == QLatin1String("table")) {
      if (!name.closing) {
        const bool keep = kept < kMaxTableDepth;
        tables.push_back(keep);
        if (keep) {
          ++kept;
          out += tag;
        }
      } else if (!tables.empty()) {
        const bool wasKept = tables.back();
        tables.pop_back();
        if (wasKept) {
          --kept;
          out += tag;
        } else {
          out += QStringLiteral("<br>");
        }
      }
      continue;
    }
    if (flattening && IsTablePart(name.name)) {
      if (name.name == QLatin1String("td") || name.name == QLatin1String("th")) {
        if (!name.closing) out += QLatin1Char(' ');
      } else if (name.name == QLatin1String("tr") && name.closing) {
        out += QStringLiteral("<br>");
      }
      continue;
    }
    if (name.name == QLatin1String("img") && !name.closing && ++images > kMaxImages) {
      // A blank after each: a run of images is no single word to break.
      out += AttributeText(tag, QLatin1StringView("alt"));
      out += QLatin1Char(' ');
      continue;
    }
    if (IsHeading(name.name)) {
      // Any heading's end tag ends the heading open, as browsers read it: the text view waits
      // for its own name, and lays the text after "<h2>...</h3>" out as heading.
      if (!name.closing) {
        heading = name.name;
      } else if (!heading.isEmpty()) {
        out += QStringLiteral("</%1>").arg(heading);
        heading.clear();
        continue;
      }
    }
    out += tag;
    if (name.name == QLatin1String("div") && name.closing) afterDiv = true;
    // The text view takes a <link> for an element that holds what follows: in a page's body it
    // swallowed the rest of the page. It holds nothing.
    if (name.name == QLatin1String("link") && !name.closing && !tag.endsWith(QLatin1String("/>"))) {
      out += QStringLiteral("</link>");
    }
  }
  return out;
}

}  // namespace hhctrl
