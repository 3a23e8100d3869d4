// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/WinHelpViewer.h"

namespace educa::help {
namespace {

Ref<IWinHelpGate>& TesterSlot() {
  // A function-local static, so the slot exists on first use whatever order other files' statics
  // are built in.
  static Ref<IWinHelpGate> slot;
  return slot;
}

}  // namespace

Ref<IWinHelpGate> WinHelpTester() { return TesterSlot(); }

void SetWinHelpTester(Ref<IWinHelpGate> tester) {
  // The old tester may end here; the slot holds the new one first.
  Ref<IWinHelpGate> old = std::exchange(TesterSlot(), std::move(tester));
}

std::string WinHelpViewer::HelpFile() {
  // Same rule as the HTML viewer's: the manager's file, else the current one, but without adding a
  // folder.
  std::string file = manager_ ? manager_->ManagerHelpFile() : std::string();
  return file.empty() ? CurrentHelpFile() : file;
}

int WinHelpViewer::CountKeywordMatches(const std::string& keyword) {
  const auto tester = WinHelpTester();
  // With no tester every keyword counts as one match. With TLumWinHelpTester it is 0, since
  // MayShowKeyword is always false there.
  return !tester || tester->MayShowKeyword(keyword, HelpFile()) ? 1 : 0;
}

StringList WinHelpViewer::ListKeywordEntries(const std::string& keyword) {
  // A tester's entries replace the viewer's own "name: keyword" entry.
  if (const auto tester = WinHelpTester()) return tester->GateKeywordEntries(keyword);
  return {ReportName() + ": " + keyword};
}

bool WinHelpViewer::HandlesTopic(const std::string& topic) {
  const auto tester = WinHelpTester();
  return !tester || tester->MayShowTopic(topic, HelpFile());
}

bool WinHelpViewer::HandlesContext(std::int32_t context, const std::string& helpFile) {
  const auto tester = WinHelpTester();
  return !tester || tester->MayShowContext(context, helpFile);
}

void WinHelpViewer::Detach() {
  // Clears the tester slot for the whole program, not only for this viewer.
  SetWinHelpTester(nullptr);
  manager_.Reset();
}

void WinHelpViewer::LeaveManager() {
  if (const auto manager = std::exchange(manager_, nullptr)) manager->Unregister(viewerId_);
}

namespace {

// The module's state: registered when first asked for, unregistered when the program ends.
struct WinHelpModule {
  Ref<WinHelpViewer> viewer{new WinHelpViewer};

  WinHelpModule() {
    HelpManager& manager = HelpManagerInstance();  // made first, so it outlives this module
    viewer->SetManager(manager.Enrol(viewer));
  }
  ~WinHelpModule() {
    viewer->LeaveManager();
    SetWinHelpTester(nullptr);
  }
};

// Null until the Lifetime wrapper is built and again once it ends; ProgramWinHelpViewer reads it.
WinHelpModule*& CurrentModule() {
  static WinHelpModule* module = nullptr;
  return module;
}

}  // namespace

void InitializeWinHelpViewerModule() {
  // The body of ~Lifetime runs before its member module is destroyed, so ProgramWinHelpViewer
  // already gives null while ~WinHelpModule unregisters.
  struct Lifetime {
    WinHelpModule module;
    Lifetime() { CurrentModule() = &module; }
    ~Lifetime() { CurrentModule() = nullptr; }
  };
  static Lifetime lifetime;
}

WinHelpViewer* ProgramWinHelpViewer() {
  WinHelpModule* module = CurrentModule();
  return module ? module->viewer.Get() : nullptr;
}

// The module registers while the program starts.
[[maybe_unused]] const bool kWinHelpViewerRegistered = (InitializeWinHelpViewerModule(), true);

}  // namespace educa::help
