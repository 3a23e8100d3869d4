// SPDX-License-Identifier: GPL-3.0-or-later
// The sentences of the dBase reader's errors.
#include "export/dbf/DbfError.h"

#include "base/ErrorText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace educa::dbf {

// Passes `message` to std::runtime_error, so what() returns the whole sentence the user reads; the
// factories below build that sentence and choose the kind and the path.
DbfError::DbfError(Kind kind, std::string path, const std::string& message, std::optional<std::uint64_t> offset)
    : std::runtime_error(message), kind_(kind), path_(std::move(path)), offset_(offset) {}

DbfError DbfError::OpenFailed(const std::string& table, int error) {
  // Turns the errno into its system text and hands it to the string_view overload, so both
  // overloads produce the same sentence.
  return OpenFailed(table, educa::SystemErrorText(error));
}

DbfError DbfError::OpenFailed(const std::string& table, std::string_view reason) {
  return DbfError(Kind::OpenFailed, table, "No se puede abrir la tabla " + table + ": " + std::string(reason));
}

namespace {

std::string ReadFailureText(int error) {
  // An `error` of 0 means the read came up short without a system error, so the file is described
  // as changed or shortened instead.
  return error != 0 ? educa::SystemErrorText(error) : "el archivo ha cambiado o se ha acortado mientras se leía";
}

}  // namespace

DbfError DbfError::ReadFailed(const std::string& table, int error) {
  return DbfError(Kind::ReadFailed, table, "No se puede leer la tabla " + table + ": " + ReadFailureText(error));
}

DbfError DbfError::MemoReadFailed(const std::string& memo, int error) {
  // Reuses Kind::ReadFailed, but Path() names the memo file, not the table.
  return DbfError(Kind::ReadFailed, memo,
                  "No se puede leer el archivo de memo " + memo + ": " + ReadFailureText(error));
}

DbfError DbfError::Damaged(const std::string& table, std::string_view what, std::optional<std::uint64_t> offset) {
  return DbfError(Kind::Damaged, table, "La tabla " + table + " está dañada: " + std::string(what), offset);
}

DbfError DbfError::MemoDamaged(const std::string& memo, std::string_view what, std::optional<std::uint64_t> offset) {
  return DbfError(Kind::MemoDamaged, memo, "El archivo de memo " + memo + " está dañado: " + std::string(what), offset);
}

DbfError DbfError::MemoMissing(const std::string& table, std::string_view column, const std::string& memo, int error) {
  std::string message = "No se puede leer el campo '" + std::string(column) + "' de la tabla " + table;
  // ENOENT separates an absent memo file from one that exists but cannot be opened; only the
  // second case adds the system's text.
  if (error == ENOENT) {
    message += ": falta su archivo de memo " + memo;
  } else {
    message += ": no se puede abrir su archivo de memo " + memo + ": " + educa::SystemErrorText(error);
  }
  // The path given is the memo file's, while the sentence also names the table and column.
  return DbfError(Kind::MemoMissing, memo, message);
}

namespace {

// A column type as the user can read it: the letter, or its code when it is not printable.
std::string TypeText(char type) {
  // Casting to unsigned char makes bytes 0x80-0xFF compare as 128-255 instead of negative values.
  const auto byte = static_cast<unsigned char>(type);
  // The space and control bytes fail this test too: type 'C' shows as "C", type 0x00 as "0x00".
  if (byte > 0x20 && byte < 0x7F) return std::string(1, type);
  char code[8];
  std::snprintf(code, sizeof code, "0x%02X", byte);
  return code;
}

}  // namespace

DbfError DbfError::Unreadable(const std::string& table, std::string_view column, char type, std::string_view why) {
  std::string message =
      "No se puede leer el campo '" + std::string(column) + "' de tipo " + TypeText(type) + " de la tabla " + table;
  // An empty `why` leaves the sentence without the trailing colon.
  if (!why.empty()) message += ": " + std::string(why);
  return DbfError(Kind::UnreadableColumn, table, message);
}

DbfError DbfError::UnsupportedCodePage(const std::string& table, std::string_view why) {
  return DbfError(Kind::UnsupportedCodePage, table,
                  "No se puede leer el texto de la tabla " + table + ": " + std::string(why));
}

DbfError DbfError::Unsupported(const std::string& table, std::string_view why) {
  return DbfError(Kind::Unsupported, table, "No se puede leer la tabla " + table + ": " + std::string(why));
}

}  // namespace educa::dbf
