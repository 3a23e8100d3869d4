// SPDX-License-Identifier: GPL-3.0-or-later
// The WinHelp viewer: the help system's own viewer for WinHelp files (.hlp). There is no
// WinHelp engine on this system, so it serves nothing itself; it claims requests as WinHelp
// would (every request, unless its tester turns them down) and stands first in the manager's
// lists, registered before any other viewer.
#pragma once

#include "help/HelpSystem.h"

namespace educa::help {

// The tester the WinHelp viewer asks before it claims a request.
class IWinHelpGate : public virtual IInterface {
 public:
  virtual bool MayShowKeyword(const std::string& keyword, const std::string& helpFile) = 0;
  virtual bool MayShowTopic(const std::string& topic, const std::string& helpFile) = 0;
  virtual bool MayShowContext(std::int32_t context, const std::string& helpFile) = 0;
  virtual StringList GateKeywordEntries(const std::string& keyword) = 0;
  virtual std::string WinHelpFolder() = 0;
  virtual std::string WinHelpDefaultFile() = 0;

 protected:
  ~IWinHelpGate() = default;
};

// The tester slot: one counted reference, empty at start.
Ref<IWinHelpGate> WinHelpTester();
void SetWinHelpTester(Ref<IWinHelpGate> tester);

class WinHelpViewer final : public InterfacedObject, public IExtendedHelpViewer, public ISpecialWinHelpViewer {
 public:
  WinHelpViewer() = default;

  std::string ReportName() override { return {}; }
  int CountKeywordMatches(const std::string& keyword) override;
  StringList ListKeywordEntries(const std::string& keyword) override;
  bool HasContents() override { return true; }
  void OpenContents() override {}
  void OpenKeyword(const std::string&) override {}
  void AcceptViewerId(int viewerId) override { viewerId_ = viewerId; }
  void CloseHelpWindows() override {}
  void Detach() override;

  bool HandlesTopic(const std::string& topic) override;
  void OpenTopic(const std::string&) override {}
  bool HandlesContext(std::int32_t context, const std::string& helpFile) override;
  void OpenContext(std::int32_t, const std::string&) override {}

  bool CallWinHelp(WindowHandle, const std::string&, unsigned, std::intptr_t) override { return false; }

  int ViewerId() const { return viewerId_; }
  void SetManager(Ref<IHelpManager> manager) { manager_ = std::move(manager); }
  void LeaveManager();

 private:
  ~WinHelpViewer() override = default;
  std::string HelpFile();

  int viewerId_ = 0;
  Ref<IHelpManager> manager_;
};

// Registers the program's WinHelp viewer with the program's help manager, once; the viewer
// leaves the manager and the tester slot is cleared when the program ends. Any module that
// needs it registered first calls this before its own registration.
void InitializeWinHelpViewerModule();

// The program's WinHelp viewer, or null before its registration and after its finalisation.
WinHelpViewer* ProgramWinHelpViewer();

}  // namespace educa::help
