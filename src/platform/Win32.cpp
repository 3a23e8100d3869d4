// SPDX-License-Identifier: GPL-3.0-or-later
// What the Win32 sources of the platform layer share.
#include "platform/Win32.h"

#include "base/Utf16.h"

#include <cerrno>

namespace educa::platform::win32 {

// Looks the export up in the ntdll already loaded, without loading anything. A missing module or a
// missing export both give false.
bool RunningOnWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::wstring Wide(std::string_view text) { return educa::UnitsOfUtf8<wchar_t>(text); }

std::string Utf8(std::wstring_view wide) { return educa::Utf8OfUnits(wide); }

// Opened with no access rights and every sharing mode, so that others' use of the path is not
// blocked. The backup-semantics flag lets a folder be opened as well as a file.
std::wstring FinalPath(const std::wstring& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::wstring final(MAX_PATH, L'\0');
  DWORD length = ::GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), 0);
  // A buffer that is too small makes the call return the size it needs, terminator included. The
  // buffer grows once to that size and the call is repeated.
  if (length >= final.size()) {
    final.resize(length + 1);
    length = ::GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), 0);
  }
  ::CloseHandle(file);
  // A failed call (0), or a path that outgrew the buffer between the two calls, gives an empty
  // result; otherwise the terminator is cut off.
  final.resize(length < final.size() ? length : 0);
  return final;
}

// Maps several system codes onto each errno value. Any code not listed becomes EIO, and
// ERROR_SUCCESS becomes 0.
int ErrnoOf(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
      return EACCES;
    case ERROR_SHARING_VIOLATION:  // another program has the file open and shares it not
    case ERROR_LOCK_VIOLATION:
      // Sharing and lock violations both become ETXTBSY, kept apart from the EACCES of a denied
      // access.
      return ETXTBSY;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_QUOTA:
#ifdef EDQUOT
      return EDQUOT;
#else
      return ENOSPC;
#endif
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
      return ENOMEM;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_BUSY:
      return EBUSY;
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_BROKEN_PIPE:  // the pipe's reader went away
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    default:
      return EIO;
  }
}

}  // namespace educa::platform::win32
