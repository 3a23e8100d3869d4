// SPDX-License-Identifier: GPL-3.0-or-later
// Text in any character set the system converts, as UTF-8: for the Linux help display, whose
// pages may be in any set a browser reads. (On Windows the system's own help viewer reads them.)
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace educa::platform {

// The bytes, in the character set the system's converters know as `charset` ("CP1251",
// "CP932", "KOI8-R", "ISO-8859-5" ...), as UTF-8. A byte or sequence the set does not define
// becomes U+FFFD, and so does a sequence cut short at the end. Nothing when the system has no
// converter of that name.
std::optional<std::string> CharsetToUtf8(std::string_view bytes, const std::string& charset);

}  // namespace educa::platform
