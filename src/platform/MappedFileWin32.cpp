// SPDX-License-Identifier: GPL-3.0-or-later
// Read-only mapping of a file on Windows: opened for reading, shared with readers and writers
// (the host keeps its tables open), never written, unmapped on destruction.
#include "platform/MappedFile.h"

#include "platform/Win32.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace platform {

namespace {

// Closes a handle when it leaves scope; the view outlives it.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

MappedFile::Result MappedFile::Map(const std::string& path) {
  Result result;
  const std::wstring name = win32::Wide(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    result.error = EISDIR;
    return result;
  }
  Handle file(::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) {
    result.error = win32::LastErrno();
    return result;
  }
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK) {
    result.error = ENODEV;
    result.notRegularFile = true;
    return result;
  }
  LARGE_INTEGER length{};
  if (!::GetFileSizeEx(file.Get(), &length)) {
    result.error = win32::LastErrno();
    return result;
  }
  if (length.QuadPart == 0) return result;  // nothing to map
  if (static_cast<unsigned long long>(length.QuadPart) > SIZE_MAX) {
    result.error = EFBIG;
    return result;
  }
  const auto size = static_cast<std::size_t>(length.QuadPart);  // bytes of the file
  Handle mapping(::CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (mapping.Get() == nullptr) {
    result.error = win32::LastErrno();
    return result;
  }
  void* view = ::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) {
    result.error = win32::LastErrno();
    return result;
  }
  result.file.mapping_ = view;
  result.file.data_ = static_cast<const std::uint8_t*>(view);
  result.file.size_ = size;
  return result;
}

void MappedFile::Release() noexcept {
  if (mapping_ != nullptr) ::UnmapViewOfFile(mapping_);
  mapping_ = nullptr;
  data_ = nullptr;
  size_ = 0;
  copy_.clear();
}

void MappedFile::ForgetBefore(std::size_t offset) const {
  // Pages of a read-only view that are no longer touched leave the working set by themselves;
  // unlocking them asks for it now where the system allows (it fails harmlessly otherwise).
  if (mapping_ == nullptr) return;
  SYSTEM_INFO system{};
  ::GetSystemInfo(&system);
  const std::size_t page = system.dwPageSize;
  const std::size_t length = std::min(offset, size_) / page * page;  // whole pages only
  if (length > 0) ::VirtualUnlock(mapping_, length);
}

}  // namespace platform
