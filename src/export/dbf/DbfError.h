// SPDX-License-Identifier: GPL-3.0-or-later
// The error of the dBase reader: what went wrong, in which file, and the sentence the user reads.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace educa::dbf {

class DbfError : public std::runtime_error {
 public:
  enum class Kind {
    OpenFailed,           // the table's file cannot be opened
    ReadFailed,           // the table or its memo file fails a read, or ends before its promised bytes
    Damaged,              // the table's bytes contradict themselves or the file's size
    MemoMissing,          // a memo is read and the memo file is absent or cannot be opened
    MemoDamaged,          // a memo pointer or length leads outside the memo file
    UnreadableColumn,     // a column of a kind that has no reading (binary, OLE, unknown)
    UnsupportedCodePage,  // text in a code page this reader does not decode
    Unsupported,          // a table format this reader does not read (dBase II), a memo longer than it reads
  };

  // `message` is the whole sentence the user sees; `offset` is the byte of `path` at fault.
  DbfError(Kind kind, std::string path, const std::string& message, std::optional<std::uint64_t> offset = std::nullopt);

  Kind ErrorKind() const { return kind_; }
  // The file the message is about: the table, or its memo file.
  const std::string& Path() const { return path_; }
  std::optional<std::uint64_t> Offset() const { return offset_; }

  // "No se puede abrir la tabla P: <system text>", the text in Spanish for the common causes.
  static DbfError OpenFailed(const std::string& table, int error);
  // "No se puede abrir la tabla P: <reason>" for a reason that is not an errno.
  static DbfError OpenFailed(const std::string& table, std::string_view reason);
  // "No se puede leer la tabla P: <system text>"; for `error` 0, the file gave fewer bytes than
  // it held when it was opened: "...: el archivo ha cambiado o se ha acortado mientras se leía".
  static DbfError ReadFailed(const std::string& table, int error);
  // The same for a memo file: "No se puede leer el archivo de memo M: ...".
  static DbfError MemoReadFailed(const std::string& memo, int error);
  // "La tabla P está dañada: <what>".
  static DbfError Damaged(const std::string& table, std::string_view what,
                          std::optional<std::uint64_t> offset = std::nullopt);
  // "El archivo de memo M está dañado: <what>".
  static DbfError MemoDamaged(const std::string& memo, std::string_view what,
                              std::optional<std::uint64_t> offset = std::nullopt);
  // "No se puede leer el campo 'C' de la tabla P: falta su archivo de memo M" (or the system's
  // reason when the file is there but cannot be opened).
  static DbfError MemoMissing(const std::string& table, std::string_view column, const std::string& memo, int error);
  // "No se puede leer el campo 'C' de tipo T de la tabla P", with ": <why>" when given.
  static DbfError Unreadable(const std::string& table, std::string_view column, char type, std::string_view why = {});
  // "No se puede leer el texto de la tabla P: <why>".
  static DbfError UnsupportedCodePage(const std::string& table, std::string_view why);
  // "No se puede leer la tabla P: <why>", for a format this reader does not read.
  static DbfError Unsupported(const std::string& table, std::string_view why);

 private:
  Kind kind_;
  std::string path_;
  std::optional<std::uint64_t> offset_;
};

}  // namespace educa::dbf
