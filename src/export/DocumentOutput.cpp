// SPDX-License-Identifier: GPL-3.0-or-later
// Where the exchange document's bytes go: a string, a file replaced whole, the standard output.
#include "export/DocumentOutput.h"

#include "base/ErrorText.h"
#include "platform/Console.h"
#include "platform/FileReplacement.h"

#include <utility>

namespace educa::exchange {

namespace {

// The wording depends on where the write went: standard output, a file, or a file whose folder
// refused a new file. Only the last case explains that the document is written to a new file that
// then takes the old one's place, and that the old file is unchanged.
std::string SaveErrorText(const std::string& path, int systemError, bool noNewFile) {
  if (path == kStandardOutput) {
    return "No se puede escribir el documento en la salida estándar: " + educa::SystemErrorText(systemError);
  }
  std::string text = "No se puede escribir el archivo " + path + ": ";
  if (!noNewFile) return text + educa::SystemErrorText(systemError);
  return text + "su carpeta no admite archivos nuevos (" + educa::SystemErrorText(systemError) +
         ") y el documento solo se guarda en un archivo nuevo, que luego ocupa el lugar del anterior. "
         "El archivo no ha cambiado.";
}

}  // namespace

SaveError::SaveError(const std::string& path, int systemError, bool noNewFile)
    : std::runtime_error(SaveErrorText(path, systemError, noNewFile)),
      path_(path),
      systemError_(systemError),
      noNewFile_(noNewFile) {}

// A failure to open is not thrown here. Its code is stored and file_ stays empty, so writes are
// skipped and Commit throws the SaveError. NoNewFileError is caught before SystemError and also
// sets noNewFile_.
DocumentFile::DocumentFile(std::string path) : path_(std::move(path)) {
  try {
    file_ = std::make_unique<platform::FileReplacement>(path_, platform::FileReplacement::Writeback::Early);
  } catch (const platform::NoNewFileError& error) {
    error_ = error.Code();
    noNewFile_ = true;
  } catch (const educa::SystemError& error) {
    error_ = error.Code();
  }
}

DocumentFile::~DocumentFile() = default;

// After Fail, file_ is empty, so no later Write or Commit can overwrite error_: the first failure
// is the one reported.
void DocumentFile::Fail(int error) {
  error_ = error;
  file_.reset();  // the temporary file goes now, not when the document ends
}

void DocumentFile::Write(const char* bytes, std::size_t size) {
  if (!file_) return;
  try {
    file_->Write(bytes, size);
  } catch (const educa::SystemError& error) {
    Fail(error.Code());
  }
}

// Errors surface only here. An error from opening, writing or committing throws SaveError, after
// file_ has been released.
void DocumentFile::Commit() {
  if (file_) {
    try {
      file_->Commit();
    } catch (const educa::SystemError& error) {
      Fail(error.Code());
    }
  }
  file_.reset();
  if (error_ != 0) throw SaveError(path_, error_, noNewFile_);
}

// As in DocumentFile, the first write error is kept and later writes are dropped, so the producer
// runs on and the error is thrown only by Finish.
void DocumentStdout::Write(const char* bytes, std::size_t size) {
  if (error_ != 0) return;
  try {
    platform::WriteStandardOutput(bytes, size);
  } catch (const educa::SystemError& error) {
    error_ = error.Code();
  }
}

void DocumentStdout::Finish() {
  // The path given is kStandardOutput, which SaveErrorText recognises in order to word the message
  // for standard output.
  if (error_ != 0) throw SaveError(kStandardOutput, error_);
}

}  // namespace educa::exchange
