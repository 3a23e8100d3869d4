// SPDX-License-Identifier: GPL-3.0-or-later
// The help system: the help manager that keeps the registered help viewers and routes the
// application's help requests to them, and the interfaces between the two.
//
// Objects behind these interfaces live by reference counting: every interface derives from
// IInterface, and a Ref<T> holds one count. A viewer and the manager refer to each other while
// the viewer is registered; Detach (or the viewer's own leaving) breaks that cycle.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace educa::help {

class IInterface {
 public:
  virtual void AddRef() noexcept = 0;
  virtual void Release() noexcept = 0;

 protected:
  ~IInterface() = default;
};

// The reference-counting base: the object deletes itself when its last count goes. Counts
// are atomic; the object is born with none.
class InterfacedObject : public virtual IInterface {
 public:
  InterfacedObject(const InterfacedObject&) = delete;
  InterfacedObject& operator=(const InterfacedObject&) = delete;

  void AddRef() noexcept override { count_.fetch_add(1, std::memory_order_relaxed); }
  void Release() noexcept override {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  int RefCount() const noexcept { return count_.load(std::memory_order_relaxed); }

 protected:
  InterfacedObject() = default;
  virtual ~InterfacedObject() = default;

 private:
  std::atomic<int> count_{0};
};

// A counted reference.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : object_(object) {
    if (object_) object_->AddRef();
  }
  Ref(const Ref& other) : Ref(other.object_) {}
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  template <typename U>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}
  ~Ref() { Reset(); }

  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  void Reset() noexcept {
    if (T* object = std::exchange(object_, nullptr)) object->Release();
  }
  T* Get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// Asks an object for another of its interfaces; empty when it does not offer it.
template <typename To, typename From>
Ref<To> Query(const Ref<From>& from) {
  return Ref<To>(dynamic_cast<To*>(from.Get()));
}

// A window's native handle; 0 for none.
using WindowHandle = std::uintptr_t;
using StringList = std::vector<std::string>;

// Help commands of the raw entry point: the WinHelp commands HELP_CONTEXT, HELP_QUIT and
// HELP_CONTENTS, under names of their own, apart from the system's macros of the same names.
inline constexpr unsigned kHelpContext = 1;
inline constexpr unsigned kHelpQuit = 2;
inline constexpr unsigned kHelpContents = 3;

// What every help viewer offers the manager.
class ICustomHelpViewer : public virtual IInterface {
 public:
  virtual std::string ReportName() = 0;
  virtual int CountKeywordMatches(const std::string& keyword) = 0;
  virtual StringList ListKeywordEntries(const std::string& keyword) = 0;
  virtual bool HasContents() = 0;
  virtual void OpenContents() = 0;
  virtual void OpenKeyword(const std::string& helpText) = 0;
  virtual void AcceptViewerId(int viewerId) = 0;
  virtual void CloseHelpWindows() = 0;
  virtual void Detach() = 0;

 protected:
  ~ICustomHelpViewer() = default;
};

// A viewer that also serves topics and context numbers.
class IExtendedHelpViewer : public ICustomHelpViewer {
 public:
  virtual bool HandlesTopic(const std::string& topic) = 0;
  virtual void OpenTopic(const std::string& topic) = 0;
  virtual bool HandlesContext(std::int32_t context, const std::string& helpFile) = 0;
  virtual void OpenContext(std::int32_t context, const std::string& helpFile) = 0;

 protected:
  ~IExtendedHelpViewer() = default;
};

// A viewer that takes raw help commands; only the WinHelp viewer is one.
class ISpecialWinHelpViewer : public virtual IInterface {
 public:
  virtual bool CallWinHelp(WindowHandle window, const std::string& helpFile, unsigned command, std::intptr_t data) = 0;

 protected:
  ~ISpecialWinHelpViewer() = default;
};

// Chooses among the entries of several viewers.
class IHelpSelector : public virtual IInterface {
 public:
  virtual int PickKeywordEntry(const StringList& entries) = 0;
  virtual int PickContentsEntry(const StringList& viewerNames) = 0;

 protected:
  ~IHelpSelector() = default;
};

// What the manager offers a registered viewer.
class IHelpManager : public virtual IInterface {
 public:
  virtual WindowHandle OwnerWindow() = 0;
  virtual std::string ManagerHelpFile() = 0;
  virtual void Unregister(int viewerId) = 0;

 protected:
  ~IHelpManager() = default;
};

// The application's side: its help requests. Each answers whether a viewer took it.
class IHelpSystem : public virtual IInterface {
 public:
  virtual bool KeywordHelp(const std::string& keyword, const std::string& helpFile) = 0;
  virtual bool ContextHelp(std::int32_t context, const std::string& helpFile) = 0;
  virtual bool ContentsHelp() = 0;
  virtual bool TopicHelp(const std::string& topic, const std::string& helpFile) = 0;
  virtual void SetSelector(Ref<IHelpSelector> selector) = 0;
  virtual bool RawHelpCommand(WindowHandle window, const std::string& helpFile, unsigned command,
                              std::intptr_t data) = 0;

 protected:
  ~IHelpSystem() = default;
};

// The help manager. The program has one (HelpManagerInstance); tests make their own.
class HelpManager final : public InterfacedObject, public IHelpManager, public IHelpSystem {
 public:
  HelpManager() = default;

  // Gives the viewer the next number (from 1), enters it in the lists it qualifies for and
  // hands back the manager.
  Ref<IHelpManager> Enrol(const Ref<ICustomHelpViewer>& viewer);

  // Detaches every viewer still registered, then lets the selector go.
  void Teardown();

  // IHelpManager
  WindowHandle OwnerWindow() override { return 0; }
  std::string ManagerHelpFile() override { return helpFile_; }
  void Unregister(int viewerId) override;

  // IHelpSystem
  bool KeywordHelp(const std::string& keyword, const std::string& helpFile) override;
  bool ContextHelp(std::int32_t context, const std::string& helpFile) override;
  bool ContentsHelp() override;
  bool TopicHelp(const std::string& topic, const std::string& helpFile) override;
  void SetSelector(Ref<IHelpSelector> selector) override { selector_ = std::move(selector); }
  bool RawHelpCommand(WindowHandle window, const std::string& helpFile, unsigned command, std::intptr_t data) override;

  std::size_t ViewerCount() const { return viewers_.size(); }

 private:
  ~HelpManager() override = default;

  template <typename Interface>
  struct Entry {
    int id;
    Ref<Interface> viewer;
  };

  void NoteHelpFile(const std::string& helpFile);

  int nextId_ = 1;
  std::string helpFile_;
  std::vector<Entry<ICustomHelpViewer>> viewers_;
  std::vector<Entry<IExtendedHelpViewer>> extended_;
  std::vector<Entry<ISpecialWinHelpViewer>> winHelp_;
  Ref<IHelpSelector> selector_;
};

// The program's help manager, made at its first use and torn down when the program ends.
HelpManager& HelpManagerInstance();

// Registration with the program's help manager.
Ref<IHelpManager> EnrolViewer(const Ref<ICustomHelpViewer>& viewer);

// The program's help system.
Ref<IHelpSystem> GetHelpSystem();

// The application's current help file. The application object installs where it comes from;
// until then (and after) it is empty.
void SetCurrentHelpFileSource(std::function<std::string()> source);
std::string CurrentHelpFile();

}  // namespace educa::help
