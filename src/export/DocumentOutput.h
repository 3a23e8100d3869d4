// SPDX-License-Identifier: GPL-3.0-or-later
// Where the exchange document's bytes go: a string, a file replaced whole, the standard output.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

namespace educa::platform {
class FileReplacement;
}

namespace educa::exchange {

// A document that could not be saved. what() is the text the user reads, naming the path the
// caller gave and the system's reason:
//   "No se puede escribir el archivo /ruta/horario.xml: No existe el fichero o el directorio"
// The path kStandardOutput is the standard output:
//   "No se puede escribir el documento en la salida estándar: Tubería rota: ..."
inline constexpr char kStandardOutput[] = "-";

class SaveError : public std::runtime_error {
 public:
  // `noNewFile`: the file exists and may be written, but its folder takes no new file (for
  // `systemError`), and the document is never written over the old one in place.
  SaveError(const std::string& path, int systemError, bool noNewFile = false);
  const std::string& Path() const { return path_; }
  int SystemError() const { return systemError_; }  // the errno value
  bool NoNewFile() const { return noNewFile_; }

 private:
  std::string path_;
  int systemError_;
  bool noNewFile_;
};

// Where a document's bytes go, in order, a buffer's worth at a time.
class DocumentOutput {
 public:
  virtual void Write(const char* bytes, std::size_t size) = 0;

 protected:
  ~DocumentOutput() = default;
};

// The bytes appended to a string.
class StringOutput final : public DocumentOutput {
 public:
  explicit StringOutput(std::string& out) : out_(out) {}
  void Write(const char* bytes, std::size_t size) override { out_.append(bytes, size); }

 private:
  std::string& out_;
};

// The file a document is saved to, replaced only once the whole document is on disk, by the
// rules of platform::FileReplacement: the bytes go to a temporary file in the target's folder
// as they come, and Commit flushes it and puts it in the target's place. An existing file is
// replaced without a question, keeping its permissions; a read-only file or a folder is
// refused; through a symbolic link the file it points to is replaced.
//
// A failure to start the replacement or to write is kept, not thrown: the temporary file goes
// at once, later bytes are dropped, and Commit throws the failure as a SaveError. So the
// document can go on being formed to its end (the tables it comes from are read whole, and a
// fault in them is what the user reads first), and a file that is not committed leaves
// everything as it was.
class DocumentFile final : public DocumentOutput {
 public:
  explicit DocumentFile(std::string path);
  ~DocumentFile();
  DocumentFile(const DocumentFile&) = delete;
  DocumentFile& operator=(const DocumentFile&) = delete;

  void Write(const char* bytes, std::size_t size) override;
  // Puts the bytes written in the target's place; throws SaveError, the first failure met.
  void Commit();

 private:
  void Fail(int error);

  std::string path_;
  std::unique_ptr<platform::FileReplacement> file_;
  int error_ = 0;           // the first failure, as an errno value
  bool noNewFile_ = false;  // it came of a folder that takes no new file
};

// The standard output, for a document handed to another program: the bytes go out as they
// come. A failure is kept, not thrown, and later bytes are dropped; Finish throws it as a
// SaveError for kStandardOutput.
class DocumentStdout final : public DocumentOutput {
 public:
  void Write(const char* bytes, std::size_t size) override;
  void Finish();

 private:
  int error_ = 0;  // the first failure, as an errno value
};

}  // namespace educa::exchange
