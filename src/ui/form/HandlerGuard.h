// SPDX-License-Identifier: GPL-3.0-or-later
// How both windows enter a handler: an exception that escapes it is shown, never let through.
#pragma once

#include <exception>
#include <utility>

namespace educa::ui {

// Runs `handler`; an exception that escapes it goes to `display`'s ShowException (or, for one
// that is no std::exception, its ShowUnknownException) and the handler is abandoned. Returns
// whether the handler ran to its end. Exceptions must never unwind through the toolkit's own
// frames (Qt's event loop, a window procedure), so every handler is entered through here.
template <typename Handler, typename Display>
bool RunGuarded(Handler&& handler, Display& display) {
  try {
    std::forward<Handler>(handler)();
    return true;
  } catch (const std::exception& error) {
    display.ShowException(error);
  } catch (...) {
    display.ShowUnknownException();
  }
  return false;
}

}  // namespace educa::ui
