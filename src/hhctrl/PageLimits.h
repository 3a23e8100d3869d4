// SPDX-License-Identifier: GPL-3.0-or-later
// A page as the page pane can lay it out in a moment. The text view lays out each level of
// nested tables again for the level around it (twice the time per level: 15 levels take a
// third of a second, 25 several minutes), looks every image up again for each new one (10,000
// images take seconds), and takes a quarter of a second a megabyte of text. Help authors stay
// far inside these bounds; a page that does not is shown in a simpler form:
//   - tables nested deeper than kMaxTableDepth lose their table tags, not their text: cells
//     become blanks and rows line breaks inside the deepest table kept;
//   - images after the first kMaxImages become their alternative text;
//   - past kMaxPageCharacters the page is cut between two tags, with a line that says so.
// Script bodies and the notices of <noscript> are no page text, and go too. Where the text view
// reads tags otherwise than browsers do, they are written as it reads them the browsers' way:
//   - a <link>, which it takes for an element that holds the rest of the page, is closed at once;
//   - a heading's end tag of another level ("<h2>...</h3>") ends the heading open;
//   - text after a </div> goes in a division of its own, not at the end of the one before.
#pragma once

#include <QString>

namespace educa::hhctrl {

inline constexpr int kMaxTableDepth = 8;
inline constexpr int kMaxImages = 300;
inline constexpr qsizetype kMaxPageCharacters = 2'000'000;

QString BoundedPage(const QString& page);

}  // namespace educa::hhctrl
