// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/HelpSystem.h"

#include "base/Ascii.h"

#include <algorithm>
#include <iterator>

namespace educa::help {
namespace {

// Compares byte by byte after ASCII lowercasing, with bytes taken as unsigned, so "alpha" sorts
// before "Beta", and bytes above 0x7F sort after every ASCII letter.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(educa::AsciiLower(x)) < static_cast<unsigned char>(educa::AsciiLower(y));
  });
}

// A snapshot of a list, so that a viewer may leave the manager while it is being called.
template <typename List>
List Snapshot(const List& list) {
  // The copy holds its own counts on every viewer, so a viewer that unregisters itself during the
  // loop stays alive, and the loop does not walk a vector that is changing.
  return list;
}

// A function-local static, made on first use; it stays empty until SetCurrentHelpFileSource
// installs a source.
std::function<std::string()>& CurrentHelpFileSource() {
  static std::function<std::string()> source;
  return source;
}

}  // namespace

// A null viewer gets nullptr back and uses up no number. Ids grow from nextId_ and are never
// reused, so Unregister cannot hit a later viewer by mistake.
Ref<IHelpManager> HelpManager::Enrol(const Ref<ICustomHelpViewer>& viewer) {
  if (!viewer) return nullptr;
  const int id = nextId_++;
  viewer->AcceptViewerId(id);
  viewers_.push_back({id, viewer});
  // The same viewer may sit in up to three lists under one id, each entry holding its own count.
  if (auto extended = Query<IExtendedHelpViewer>(viewer)) extended_.push_back({id, extended});
  if (auto special = Query<ISpecialWinHelpViewer>(viewer)) winHelp_.push_back({id, special});
  return Ref<IHelpManager>(this);
}

void HelpManager::Unregister(int viewerId) {
  // The entries leave the lists first and are released last: the viewer that asks may hold
  // its last count through them.
  std::vector<Entry<ICustomHelpViewer>> leaving;
  std::vector<Entry<IExtendedHelpViewer>> leavingExtended;
  std::vector<Entry<ISpecialWinHelpViewer>> leavingSpecial;
  // stable_partition keeps the order of the staying entries, which later calls rely on. The
  // leaving ones move into `out`, which releases them only when this function returns. An unknown
  // id moves nothing.
  auto takeOut = [viewerId](auto& list, auto& out) {
    auto split =
        std::stable_partition(list.begin(), list.end(), [viewerId](const auto& entry) { return entry.id != viewerId; });
    std::move(split, list.end(), std::back_inserter(out));
    list.erase(split, list.end());
  };
  takeOut(viewers_, leaving);
  takeOut(extended_, leavingExtended);
  takeOut(winHelp_, leavingSpecial);
}

void HelpManager::Teardown() {
  // Detach is called on a copy, because a viewer may call Unregister from inside it.
  for (const auto& entry : Snapshot(viewers_)) entry.viewer->Detach();
  // Emptied before the viewers go, as in Unregister.
  const auto viewers = std::exchange(viewers_, {});
  const auto extended = std::exchange(extended_, {});
  const auto special = std::exchange(winHelp_, {});
  selector_.Reset();
}

// An empty name keeps the earlier one, so ManagerHelpFile reports the last non-empty file given.
void HelpManager::NoteHelpFile(const std::string& helpFile) {
  if (!helpFile.empty()) helpFile_ = helpFile;
}

bool HelpManager::KeywordHelp(const std::string& keyword, const std::string& helpFile) {
  NoteHelpFile(helpFile);
  std::vector<Ref<ICustomHelpViewer>> claimants;
  for (const auto& entry : Snapshot(viewers_)) {
    if (entry.viewer->CountKeywordMatches(keyword) > 0) claimants.push_back(entry.viewer);
  }
  if (claimants.empty()) return false;
  // A lone claimant opens the keyword itself and is never asked for its entries.
  if (claimants.size() == 1) {
    claimants.front()->OpenKeyword(keyword);
    return true;
  }
  // Several claim it: their entries, joined and sorted, and the selector picks one.
  std::vector<std::pair<std::string, Ref<ICustomHelpViewer>>> entries;
  for (const auto& viewer : claimants) {
    for (std::string& text : viewer->ListKeywordEntries(keyword)) entries.emplace_back(std::move(text), viewer);
  }
  // The claimants counted matches but listed no entries.
  if (entries.empty()) return false;
  // Entries equal apart from case keep their order: the viewer registered first, then that
  // viewer's own list order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return LessIgnoringCase(a.first, b.first); });
  // Without a selector the first sorted entry wins. For example, "Zeta" and "alpha" sort as
  // "alpha", "Zeta", so "alpha" opens.
  int chosen = 0;
  if (selector_) {
    StringList texts;
    for (const auto& entry : entries) texts.push_back(entry.first);
    chosen = selector_->PickKeywordEntry(texts);
  }
  // A negative or out-of-range pick, such as -1 from the selector, opens nothing.
  if (chosen < 0 || static_cast<std::size_t>(chosen) >= entries.size()) return false;
  entries[static_cast<std::size_t>(chosen)].second->OpenKeyword(entries[static_cast<std::size_t>(chosen)].first);
  return true;
}

bool HelpManager::ContextHelp(std::int32_t context, const std::string& helpFile) {
  NoteHelpFile(helpFile);
  // The first extended viewer in registration order that accepts the context takes it. It gets the
  // helpFile passed in, even an empty one, not helpFile_.
  for (const auto& entry : Snapshot(extended_)) {
    if (entry.viewer->HandlesContext(context, helpFile)) {
      entry.viewer->OpenContext(context, helpFile);
      return true;
    }
  }
  return false;
}

bool HelpManager::ContentsHelp() {
  const auto viewers = Snapshot(viewers_);
  // A single viewer is never offered to the selector.
  if (viewers.size() == 1) {
    if (!viewers.front().viewer->HasContents()) return false;
    viewers.front().viewer->OpenContents();
    return true;
  }
  std::vector<std::pair<std::string, Ref<ICustomHelpViewer>>> withContents;
  for (const auto& entry : viewers) {
    if (entry.viewer->HasContents()) withContents.emplace_back(entry.viewer->ReportName(), entry.viewer);
  }
  if (withContents.empty()) return false;
  // Without a selector, the first viewer with contents in registration order opens, because the
  // list is sorted by name only when a selector will see it.
  std::size_t chosen = 0;
  if (selector_) {
    if (withContents.size() > 1) {
      std::stable_sort(withContents.begin(), withContents.end(),
                       [](const auto& a, const auto& b) { return LessIgnoringCase(a.first, b.first); });
    }
    StringList names;
    for (const auto& entry : withContents) names.push_back(entry.first);
    const int picked = selector_->PickContentsEntry(names);
    if (picked < 0 || static_cast<std::size_t>(picked) >= names.size()) return false;
    chosen = static_cast<std::size_t>(picked);
  }
  withContents[chosen].second->OpenContents();
  return true;
}

bool HelpManager::TopicHelp(const std::string& topic, const std::string& helpFile) {
  NoteHelpFile(helpFile);
  for (const auto& entry : Snapshot(extended_)) {
    if (entry.viewer->HandlesTopic(topic)) {
      entry.viewer->OpenTopic(topic);
      return true;
    }
  }
  return false;
}

bool HelpManager::RawHelpCommand(WindowHandle window, const std::string& helpFile, unsigned command,
                                 std::intptr_t data) {
  NoteHelpFile(helpFile);
  switch (command) {
    case kHelpContents:
      return ContentsHelp();
    case kHelpContext:
      return ContextHelp(static_cast<std::int32_t>(data), helpFile);
    // Returns true even when no viewer is registered.
    case kHelpQuit:
      for (const auto& entry : Snapshot(viewers_)) entry.viewer->CloseHelpWindows();
      return true;
    default:
      if (winHelp_.empty()) return false;
      // Any other command goes to the first raw-command viewer registered. The temporary Ref keeps
      // that viewer alive through the call.
      return Ref<ISpecialWinHelpViewer>(winHelp_.front().viewer)->CallWinHelp(window, helpFile, command, data);
  }
}

HelpManager& HelpManagerInstance() {
  struct Holder {
    // The Holder's Ref is the count that keeps the program's manager alive. At static destruction,
    // Teardown runs first, and then that count goes.
    Ref<HelpManager> manager{new HelpManager};
    ~Holder() { manager->Teardown(); }
  };
  static Holder holder;
  return *holder.manager.Get();
}

Ref<IHelpManager> EnrolViewer(const Ref<ICustomHelpViewer>& viewer) { return HelpManagerInstance().Enrol(viewer); }

// Each call adds a count to the manager.
Ref<IHelpSystem> GetHelpSystem() { return Ref<IHelpSystem>(&HelpManagerInstance()); }

void SetCurrentHelpFileSource(std::function<std::string()> source) { CurrentHelpFileSource() = std::move(source); }

std::string CurrentHelpFile() {
  const auto& source = CurrentHelpFileSource();
  return source ? source() : std::string();
}

}  // namespace educa::help
