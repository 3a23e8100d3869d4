// SPDX-License-Identifier: GPL-3.0-or-later
// The HTML help viewer: serves the application's help requests from compiled HTML help files
// (".chm") through the help display's HtmlHelpA, and keeps the WinHelp viewer from claiming
// them. It registers itself while the program starts, after the WinHelp viewer, and becomes
// the help system's selector.
#pragma once

#include "help/HelpSystem.h"
#include "help/WinHelpViewer.h"
#include "hhctrl/HtmlHelp.h"
#include "platform/Module.h"

#include <optional>
#include <string>
#include <string_view>

namespace educa::help {

// The viewer's rules, as plain functions of their inputs.

// The help file a request is served from: the manager's help file, else the application's
// current one; a bare name (no "\", ":" or "/") is put in the program's folder, the folder part
// of `programFile`. Whether the file exists is not looked at.
std::string ResolveHelpFile(const std::string& managerHelpFile, const std::string& currentHelpFile,
                            const std::string& programFile);

// Whether a name ends, from its last ".", in ".chm" (A to Z compared without case).
bool IsCompiledHelpFile(std::string_view name);

// The address of a topic in a help file: "F::/topic", with `extension` added to a topic whose
// own extension is neither ".htm" nor ".html".
std::string TopicAddress(const std::string& helpFile, const std::string& topic, const std::string& extension);

// The keyword of a help text: what follows its first ":", trimmed of characters up to blank.
std::string KeywordOfHelpText(std::string_view helpText);

// The first entry whose text before its first ":" is `label` (case counts); 0 when none is.
int PickKeywordEntry(const StringList& entries, std::string_view label);

// The position of the name equal to `label` without regard to case; -1 when there is none.
int PickContentsEntry(const StringList& names, std::string_view label);

class TLumHtmlHelpViewer final : public InterfacedObject, public IExtendedHelpViewer, public IHelpSelector {
 public:
  // Loads the help display and looks up its entry point; neither may be found.
  TLumHtmlHelpViewer();

  // ICustomHelpViewer
  std::string ReportName() override { return ViewerLabel; }
  int CountKeywordMatches(const std::string& keyword) override;
  StringList ListKeywordEntries(const std::string& keyword) override;
  bool HasContents() override { return true; }
  void OpenContents() override;
  void OpenKeyword(const std::string& helpText) override;
  void AcceptViewerId(int viewerId) override { ViewerId = viewerId; }
  void CloseHelpWindows() override;
  void Detach() override;

  // IExtendedHelpViewer
  bool HandlesTopic(const std::string& topic) override;
  void OpenTopic(const std::string& topic) override;
  bool HandlesContext(std::int32_t context, const std::string& helpFile) override;
  void OpenContext(std::int32_t context, const std::string& helpFile) override;

  // IHelpSelector
  int PickKeywordEntry(const StringList& entries) override;
  int PickContentsEntry(const StringList& viewerNames) override;

  // Leaves the manager: unregisters and drops it.
  void LeaveManager();

  int ViewerId = 0;
  const std::string ViewerLabel;
  hhctrl::HtmlHelpFunction HtmlHelpEntry = nullptr;
  platform::ModuleHandle HelpControlModule = nullptr;
  Ref<IHelpManager> Manager;
  const std::string TopicExtension;

 private:
  ~TLumHtmlHelpViewer() override;

  std::string ResolveHelpFile();
  std::optional<std::string> CompiledHelpFile();
  // Calls the display's entry with `file` (ignored by HH_CLOSE_ALL) and `data`, or with the
  // address of `keyword` as its data where there is one.
  void SendHelpCommand(const std::string& file, unsigned command, const std::string* keyword = nullptr,
                       std::uintptr_t data = 0);
};

// Keeps the WinHelp viewer from claiming anything.
class TLumWinHelpTester final : public InterfacedObject, public IWinHelpGate {
 public:
  bool MayShowKeyword(const std::string&, const std::string&) override { return false; }
  bool MayShowTopic(const std::string&, const std::string&) override { return false; }
  bool MayShowContext(std::int32_t, const std::string&) override { return false; }
  StringList GateKeywordEntries(const std::string& keyword) override { return {": " + keyword}; }
  std::string WinHelpFolder() override { return {}; }
  std::string WinHelpDefaultFile() override { return {}; }

 private:
  ~TLumWinHelpTester() override = default;
};

// The one viewer of the program (not counted); null before its registration and once it is
// gone.
extern TLumHtmlHelpViewer* HtmlHelpViewer;

// Creates and registers the program's viewer, once: it runs while the program starts.
void InitializeLumHtmlHelpModule();

}  // namespace educa::help
