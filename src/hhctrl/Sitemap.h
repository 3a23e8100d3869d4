// SPDX-License-Identifier: GPL-3.0-or-later
// The contents (.hhc) and index (.hhk) files: HTML "sitemaps", nested <UL>/<LI> lists whose
// items are <OBJECT type="text/sitemap"> with <param name="Name"/"Local" value="...">.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace educa::hhctrl {

struct SitemapTopic {
  std::string title;  // the Name given with it, or the entry's own name
  std::string local;  // the page, as written (relative to the archive's root)
};

struct SitemapEntry {
  std::string name;                  // the heading or the keyword: the Keyword, else the first Name
  std::vector<SitemapTopic> topics;  // one per Local; none for a folder
  int depth = 0;                     // 0 for the outermost list
};

// Reads the file's bytes without judging them: tag and attribute names in any case, values in
// double, single or no quotes, character references decoded, lists left open or closed too
// often. The bytes are UTF-8 when they start with its mark or hold non-ASCII that is valid
// UTF-8 (UTF-16 with its mark too), else text in `codePage`, the file's language's, whose
// references to U+0080-U+00FF stand for bytes of the code page (DecodeCodePageText). An index
// entry's keyword is its first Name or its Keyword. Texts in the result are UTF-8.
std::vector<SitemapEntry> ParseSitemap(std::string_view bytes, unsigned codePage = 1252);

}  // namespace educa::hhctrl
