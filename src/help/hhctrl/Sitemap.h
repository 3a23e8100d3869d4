// SPDX-License-Identifier: GPL-3.0-or-later
// The contents (.hhc) and index (.hhk) files: HTML "sitemaps", nested <UL>/<LI> lists whose
// items are <OBJECT type="text/sitemap"> with <param name="Name"/"Local" value="...">.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hhctrl {

struct SitemapTopic {
  std::string title;  // the Name given with it, or the entry's own name
  std::string local;  // the page, as written (relative to the archive's root)
};

struct SitemapEntry {
  std::string name;                  // the first Name: the heading or the keyword
  std::vector<SitemapTopic> topics;  // one per Local; none for a folder
  int depth = 0;                     // 0 for the outermost list
};

// Reads the file's bytes (UTF-8 if they are valid UTF-8, else Windows-1252) without judging
// them: tag and attribute names in any case, values in double, single or no quotes, character
// references decoded, lists left open or closed too often. Texts in the result are UTF-8.
std::vector<SitemapEntry> ParseSitemap(std::string_view bytes);

}  // namespace hhctrl
