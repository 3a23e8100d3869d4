// SPDX-License-Identifier: GPL-3.0-or-later
// The text and whole-number readings of table values, as the exchange document writes them.
#include "export/ValueText.h"

#include "base/Ascii.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace educa {

ConversionError::ConversionError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' no es un valor entero válido") {}

// NaN and the infinities get fixed text because the digit handling below expects a finite number.
void AppendFloatText(double value, const RegionalSettings& settings, std::string& out) {
  if (std::isnan(value)) {
    out += "NAN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-INF" : "INF";
    return;
  }
  // Fifteen significant digits, rounded to the nearest: d.dddddddddddddde±x. The C library's
  // locale plays no part: its decimal point may be more than one byte.
  char scientific[32];
  // Precision 14 gives one digit, the point and 14 more digits, which is 15 significant; 32 bytes
  // hold the sign, 16 characters, 'e', the exponent's sign and up to three exponent digits.
  const auto formed =
      std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific, 14);
  const std::string_view s(scientific, static_cast<std::size_t>(formed.ptr - scientific));
  const bool negative = s.front() == '-';
  const std::size_t first = negative ? 1 : 0;
  char digits[15];
  std::size_t n = 0;
  digits[n++] = s[first];
  // The digits are taken from s[first] on, skipping the point at first + 1, and trailing zeros are
  // then dropped.
  for (std::size_t i = first + 2; n < 15; ++i) digits[n++] = s[i];
  while (n > 0 && digits[n - 1] == '0') --n;
  // Only zero leaves no digits; this returns before the sign is written, so -0.0 gives "0".
  if (n == 0) {
    out += '0';
    return;
  }
  int exponent = 0;
  const auto e = s.find('e');
  // The exponent's '+' is skipped because from_chars accepts only '-'.
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
  // The value is 0.d1d2...dn times ten to the power `point`.
  const int point = exponent + 1;
  const std::string_view all(digits, n);
  if (negative) out += '-';
  // Point 15 is below 1E15 and point -3 is 1E-4 or more: 0.00012 has point -3 and gives "0", the
  // separator, "000" and "12", while 5E-5 has point -4 and is written in scientific form.
  if (point <= 15 && point >= -3) {
    if (point > 0) {
      const auto whole = static_cast<std::size_t>(point);
      out.append(all.substr(0, std::min(whole, n)));
      // Missing whole digits are zeros: 1.5E6 has digits "15" and point 7, giving "1500000".
      if (whole > n) out.append(whole - n, '0');
      if (whole < n) {
        out += settings.decimalSeparator;
        out.append(all.substr(whole));
      }
    } else {
      out += '0';
      out += settings.decimalSeparator;
      out.append(static_cast<std::size_t>(-point), '0');
      out.append(all);
    }
    return;
  }
  out += digits[0];
  if (n > 1) {
    out += settings.decimalSeparator;
    out.append(all.substr(1));
  }
  out += 'E';
  AppendIntegerText(point - 1, out);
}

std::string FloatText(double value, const RegionalSettings& settings) {
  std::string text;
  AppendFloatText(value, settings, text);
  return text;
}

// 24 bytes hold the 20 characters of the most negative 64-bit value.
void AppendIntegerText(std::int64_t value, std::string& out) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

std::int32_t WholeFromFloat(double value) {
  const double nearest = std::nearbyint(value);  // the default rounding: halves to even
  // The negated test also rejects NaN. Rounding follows the current mode, halves to even by
  // default (2.5 gives 2, 3.5 gives 4), and the error uses default settings for the number text.
  if (!(nearest >= -2147483648.0 && nearest <= 2147483647.0)) {
    throw ConversionError(FloatText(value, RegionalSettings{}));
  }
  return static_cast<std::int32_t>(nearest);
}

std::int32_t WholeFromText(std::string_view text) {
  const ConversionError failure(text);
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Only spaces are skipped, and text that is blank or only a sign fails.
  if (i >= text.size()) throw failure;

  bool hex = false;
  // The prefix may follow a sign: "-$10" gives -16.
  if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
    hex = true;
    ++i;
  } else if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // A prefix with no digits after it fails.
  if (i >= text.size()) throw failure;

  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = hex ? HexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) throw failure;
    value = value * (hex ? 16u : 10u) + static_cast<std::uint64_t>(digit);
    // Checked at each digit, so the uint64 never overflows; the decimal limit 2147483648 lets
    // "-2147483648" through.
    if (value > (hex ? 0xFFFFFFFFull : 2147483648ull)) throw failure;
  }
  if (hex) {
    // Eight hexadecimal digits are the 32 bits as they stand.
    const auto bits = static_cast<std::uint32_t>(value);
    const auto signedBits = static_cast<std::int32_t>(bits);
    // Hex digits are raw bits: "$FFFFFFFF" gives -1, and a minus negates those bits modulo 2^32,
    // so "-$1" is also -1.
    return negative ? static_cast<std::int32_t>(0u - bits) : signedBits;
  }
  // Only the negative case may use 2147483648.
  if (!negative && value > 2147483647ull) throw failure;
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value)) : static_cast<std::int32_t>(value);
}

namespace {

void AppendPadded(int value, int width, std::string& out) {
  char buffer[16];
  // Pads with zeros to `width` without cutting: year 12345 at width 4 stays "12345".
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  out += buffer;
}

// 0 for Monday to 6 for Sunday, by Sakamoto's rule.
int DayOfWeek(int year, int month, int day) {
  static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // A month out of range gives 0 rather than reading outside kOffsets; January and February count
  // in the year before.
  if (month < 1 || month > 12) return 0;
  if (month < 3) year -= 1;
  const int sunday0 = (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
  return (sunday0 + 6) % 7;
}

}  // namespace

std::string DateText(int year, int month, int day, const RegionalSettings& settings) {
  std::string out;
  const std::string& p = settings.shortDatePattern;
  // The pattern is read in runs of one character: "dd/MM/yyyy" is dd, /, MM, / and yyyy.
  for (std::size_t i = 0; i < p.size();) {
    const char c = p[i];
    std::size_t run = 1;
    while (i + run < p.size() && p[i + run] == c) ++run;
    if (c == '\'') {
      // Quoted text stands as it is; two quotes are one quote.
      const auto close = p.find('\'', i + 1);
      // A quote right after a quote is one literal quote; a quote never closed takes the rest of
      // the pattern as text.
      if (close == i + 1)
        out += '\'';
      else
        out.append(p, i + 1, (close == std::string::npos ? p.size() : close) - i - 1);
      i = close == std::string::npos ? p.size() : close + 1;
      continue;
    }
    // Three d's give the short day name, four or more the long one.
    if (c == 'd' && run >= 3) {
      const auto& names = run == 3 ? settings.shortDayNames : settings.longDayNames;
      out += names[static_cast<std::size_t>(DayOfWeek(year, month, day))];
    } else if (c == 'd') {
      AppendPadded(day, run >= 2 ? 2 : 1, out);
    } else if (c == 'M' && run >= 3 && month >= 1 && month <= 12) {
      const auto& names = run == 3 ? settings.shortMonthNames : settings.longMonthNames;
      out += names[static_cast<std::size_t>(month - 1)];
    } else if (c == 'M') {
      AppendPadded(month, run >= 2 ? 2 : 1, out);
    } else if (c == 'y') {
      // "y" and "yy" give the year modulo 100 padded to the run's length; three or more y's give
      // the year padded to 4.
      if (run <= 2)
        AppendPadded(year % 100, static_cast<int>(run), out);
      else
        AppendPadded(year, 4, out);
    } else {
      // Any other character is written as often as it repeats.
      out.append(run, c);
    }
    i += run;
  }
  return out;
}

std::string TimeText(int hour, int minute, int second, const RegionalSettings& settings) {
  std::string out;
  std::string_view marker;
  int shown = hour;
  if (settings.twelveHour) {
    marker = hour < 12 ? settings.amDesignator : settings.pmDesignator;
    // Hours 0 and 12 both show as 12; hours below 12 take the AM marker.
    shown = hour % 12 == 0 ? 12 : hour % 12;
  }
  // An empty marker writes nothing, not even its space.
  if (!marker.empty() && settings.designatorFirst) {
    out.append(marker);
    out += ' ';
  }
  // Only the hour's leading zero is optional; minutes and seconds always take two digits.
  AppendPadded(shown, settings.timeLeadingZero ? 2 : 1, out);
  out += settings.timeSeparator;
  AppendPadded(minute, 2, out);
  out += settings.timeSeparator;
  AppendPadded(second, 2, out);
  if (!marker.empty() && !settings.designatorFirst) {
    out += ' ';
    out.append(marker);
  }
  return out;
}

}  // namespace educa
