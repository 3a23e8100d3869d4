// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/LumHtmlHelp.h"

#include "base/Ascii.h"
#include "base/Utf16.h"
#include "platform/InputFile.h"
#include "platform/ProgramFolder.h"

#include <type_traits>

namespace educa::help {

// Set by the module when the program starts and reset by the viewer's destructor, so the module's
// end calls LeaveManager only while the viewer still exists.
TLumHtmlHelpViewer* HtmlHelpViewer = nullptr;

std::string ResolveHelpFile(const std::string& managerHelpFile, const std::string& currentHelpFile,
                            const std::string& programFile) {
  std::string file = managerHelpFile.empty() ? currentHelpFile : managerHelpFile;
  // A name with a folder part ("\", ":", or the "/" of POSIX paths) is used as it is.
  if (!file.empty() && file.find_first_of("\\:/") == std::string::npos) {
    const std::size_t end = programFile.find_last_of("\\:/");
    // Example: file "educa.chm" with programFile "C:\Educa\educa.exe": the last separator is at
    // index 8, so the first 9 characters "C:\Educa\" are put in front, giving
    // "C:\Educa\educa.chm". A programFile with no separator adds nothing, and an empty name stays
    // empty.
    file.insert(0, programFile, 0, end == std::string::npos ? 0 : end + 1);
  }
  return file;
}

// Only the text after the last "." counts. "Ayuda.CHM" is compiled help; "ayuda", "x.chm.bak" and
// "C:\a.chm\f" are not, since their suffixes are missing, ".bak" and ".chm\f".
bool IsCompiledHelpFile(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && educa::EqualIgnoringAsciiCase(name.substr(dot), ".chm");
}

std::string TopicAddress(const std::string& helpFile, const std::string& topic, const std::string& extension) {
  std::string_view topicExtension;
  const std::size_t dot = topic.rfind('.');
  // Only a dot with no "\" or ":" after it starts an extension, so a dot in a folder part is not
  // one. For "a.b\c" there is no extension, and "h.chm" with ".htm" gives "h.chm::/a.b\c.htm".
  if (dot != std::string::npos && topic.find_first_of("\\:", dot) == std::string::npos) {
    topicExtension = std::string_view(topic).substr(dot);
  }
  std::string address = helpFile + "::/" + topic;
  // Example: topic "intro" gives "h.chm::/intro.htm", and "intro.HTML" stays "h.chm::/intro.HTML"
  // because the comparison ignores case.
  if (!educa::EqualIgnoringAsciiCase(topicExtension, ".htm") &&
      !educa::EqualIgnoringAsciiCase(topicExtension, ".html")) {
    address += extension;
  }
  return address;
}

// Example: "LumHtmlHelp:  Alumnos " gives "Alumnos"; a text with no ":" is only trimmed. Bytes are
// compared as unsigned, so UTF-8 bytes above 127 are never trimmed, but control characters are.
std::string KeywordOfHelpText(std::string_view helpText) {
  if (const std::size_t colon = helpText.find(':'); colon != std::string_view::npos) {
    helpText.remove_prefix(colon + 1);
  }
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!helpText.empty() && blank(helpText.front())) helpText.remove_prefix(1);
  while (!helpText.empty() && blank(helpText.back())) helpText.remove_suffix(1);
  return std::string(helpText);
}

int PickKeywordEntry(const StringList& entries, std::string_view label) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string_view entry = entries[i];
    // An entry with no ":" is compared whole, because find gives npos and substr then takes
    // everything. With entries {": Alumnos", "LumHtmlHelp: Alumnos"} the first label is empty, so
    // 1 is returned.
    if (entry.substr(0, entry.find(':')) == label) return static_cast<int>(i);
  }
  // When no label matches, the first entry is chosen rather than none.
  return 0;
}

int PickContentsEntry(const StringList& names, std::string_view label) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (educa::EqualIgnoringAsciiCase(names[i], label)) return static_cast<int>(i);
  }
  // Unlike PickKeywordEntry, a miss gives -1 instead of the first position.
  return -1;
}

// ViewerLabel is both the reported name and the label of this viewer's keyword entries. When the
// module or its entry is not found, HtmlHelpEntry stays null and SendHelpCommand sends nothing.
TLumHtmlHelpViewer::TLumHtmlHelpViewer() : ViewerLabel("LumHtmlHelp"), TopicExtension(".htm") {
  HelpControlModule = platform::LoadModule(platform::kHelpDisplayModule);
  if (HelpControlModule) {
    HtmlHelpEntry =
        reinterpret_cast<hhctrl::HtmlHelpFunction>(platform::ModuleEntry(HelpControlModule, hhctrl::kEntryName));
  }
}

TLumHtmlHelpViewer::~TLumHtmlHelpViewer() {
  // The global is cleared only if it points at this viewer.
  if (HtmlHelpViewer == this) HtmlHelpViewer = nullptr;
  // The entry point lies inside the module freed on the next line, so it is nulled first. The
  // exchange leaves the member null before the module is freed.
  HtmlHelpEntry = nullptr;
  platform::FreeModule(std::exchange(HelpControlModule, nullptr));
}

std::string TLumHtmlHelpViewer::ResolveHelpFile() {
  // Without a manager the manager file is empty, so the application's current help file is used.
  const std::string managerFile = Manager ? Manager->ManagerHelpFile() : std::string();
  std::string file = help::ResolveHelpFile(managerFile, CurrentHelpFile(), platform::ProgramFile());
  // Started through a link in a school's folder that holds no help file, the program shows the
  // one installed beside the program itself.
  if (!platform::IsExistingFile(file)) {
    // Same names, but with the folder of the installed program. Example: "educa.chm" run from a
    // link in "D:\Escuela\" that has no such file becomes the installed folder's "educa.chm" if
    // that one exists. If neither exists, the first path is returned.
    std::string installed = help::ResolveHelpFile(managerFile, CurrentHelpFile(), platform::InstalledProgramFile());
    if (platform::IsExistingFile(installed)) return installed;
  }
  return file;
}

// The resolved file when it is compiled help.
std::optional<std::string> TLumHtmlHelpViewer::CompiledHelpFile() {
  // The file is resolved again on every request, so a change of the manager's or the application's
  // help file applies to the next call.
  std::string file = ResolveHelpFile();
  if (!IsCompiledHelpFile(file)) return std::nullopt;
  return file;
}

namespace {

// Text as the display's entry takes it: UTF-8, or UTF-16 where the entry is the wide one.
template <typename Char = hhctrl::HelpChar>
std::basic_string<Char> DisplayText(std::string_view text) {
  if constexpr (std::is_same_v<Char, char>) {
    return std::string(text);
  } else {
    return educa::UnitsOfUtf8<Char>(text);
  }
}

}  // namespace

void TLumHtmlHelpViewer::SendHelpCommand(const std::string& file, unsigned command, const std::string* keyword,
                                         std::uintptr_t data) {
  // No command is sent when the display or its entry could not be loaded.
  if (!HtmlHelpEntry) return;
  if (command == hhctrl::HH_CLOSE_ALL) {
    // Closing all windows takes no owner window and no file.
    HtmlHelpEntry(0, nullptr, command, data);
    return;
  }
  const auto shownFile = DisplayText(file);
  // Declared at function scope because `data` points into its buffer, which must still exist when
  // the entry is called below.
  std::basic_string<hhctrl::HelpChar> shownKeyword;
  if (keyword) {
    shownKeyword = DisplayText(*keyword);
    data = reinterpret_cast<std::uintptr_t>(shownKeyword.c_str());
  }
  // The owner window is 0 when there is no manager.
  HtmlHelpEntry(Manager ? Manager->OwnerWindow() : 0, shownFile.c_str(), command, data);
}

// The keyword is not looked up: a compiled help file counts as one match. This is what makes the
// manager offer this viewer for any keyword.
int TLumHtmlHelpViewer::CountKeywordMatches(const std::string&) { return CompiledHelpFile() ? 1 : 0; }

// Example: "Alumnos" gives the single entry "LumHtmlHelp: Alumnos"; PickKeywordEntry later finds
// it by its label.
StringList TLumHtmlHelpViewer::ListKeywordEntries(const std::string& keyword) { return {ViewerLabel + ": " + keyword}; }

void TLumHtmlHelpViewer::OpenContents() {
  if (const auto file = CompiledHelpFile()) SendHelpCommand(*file, hhctrl::HH_DISPLAY_TOC);
}

void TLumHtmlHelpViewer::OpenKeyword(const std::string& helpText) {
  const auto file = CompiledHelpFile();
  if (!file) return;
  // A text in the form ListKeywordEntries makes, such as "LumHtmlHelp: Alumnos", comes back as the
  // bare keyword "Alumnos" for the index lookup.
  const std::string keyword = KeywordOfHelpText(helpText);
  SendHelpCommand(*file, hhctrl::HH_DISPLAY_INDEX, &keyword);
}

void TLumHtmlHelpViewer::CloseHelpWindows() { SendHelpCommand({}, hhctrl::HH_CLOSE_ALL); }

void TLumHtmlHelpViewer::Detach() {
  // Windows are closed while the manager is still held, since the owner window comes from it. The
  // manager is then dropped without unregistering, unlike LeaveManager.
  CloseHelpWindows();
  Manager.Reset();
}

// The topic itself is not checked; a compiled help file is enough.
bool TLumHtmlHelpViewer::HandlesTopic(const std::string&) { return CompiledHelpFile().has_value(); }

void TLumHtmlHelpViewer::OpenTopic(const std::string& topic) {
  const auto file = CompiledHelpFile();
  if (!file) return;
  const std::string address = TopicAddress(*file, topic, TopicExtension);
  SendHelpCommand(address, hhctrl::HH_DISPLAY_TOPIC);
}

bool TLumHtmlHelpViewer::HandlesContext(std::int32_t, const std::string& helpFile) {
  // Judged only by the file the request names.
  return IsCompiledHelpFile(helpFile);
}

// Example: context -1 becomes data 0xFFFFFFFF and not a 64-bit value of all ones, because it
// passes through uint32_t first.
void TLumHtmlHelpViewer::OpenContext(std::int32_t context, const std::string&) {
  if (const auto file = CompiledHelpFile()) {
    // The context number travels as the data value, sign and all, as a 32-bit value would.
    SendHelpCommand(*file, hhctrl::HH_HELP_CONTEXT, nullptr,
                    static_cast<std::uintptr_t>(static_cast<std::uint32_t>(context)));
  }
}

int TLumHtmlHelpViewer::PickKeywordEntry(const StringList& entries) {
  return help::PickKeywordEntry(entries, ViewerLabel);
}

int TLumHtmlHelpViewer::PickContentsEntry(const StringList& viewerNames) {
  return help::PickContentsEntry(viewerNames, ViewerLabel);
}

void TLumHtmlHelpViewer::LeaveManager() {
  // The manager is taken out before Unregister, so a second call finds null and does not
  // unregister twice.
  if (const auto manager = std::exchange(Manager, nullptr)) manager->Unregister(ViewerId);
}

namespace {

// The module's lifetime: registration while the program starts, leaving the manager when it
// ends. The viewer itself lives on while the manager holds it as selector.
struct LumHtmlHelpModule {
  LumHtmlHelpModule() {
    InitializeWinHelpViewerModule();  // the WinHelp viewer registers first
    // The global gets a plain pointer without a count; only the Ref-held references keep the
    // viewer alive.
    Ref<TLumHtmlHelpViewer> viewer(new TLumHtmlHelpViewer);
    HtmlHelpViewer = viewer.Get();
    // The manager gotten at enrolment is kept, because OwnerWindow, ManagerHelpFile and Unregister
    // all go through it.
    viewer->Manager = EnrolViewer(viewer);
    GetHelpSystem()->SetSelector(viewer);
    // This tester makes the WinHelp viewer turn down every keyword, topic and context. Its keyword
    // entries have an empty label, so PickKeywordEntry passes over them.
    SetWinHelpTester(Ref<IWinHelpGate>(new TLumWinHelpTester));
  }
  ~LumHtmlHelpModule() {
    // The viewer leaves only if it has not already ended.
    if (HtmlHelpViewer) HtmlHelpViewer->LeaveManager();
  }
};

}  // namespace

// A function-local static is built once, on the first call. Because the WinHelp module's static
// finishes construction inside this constructor, it is destroyed after this one, so this viewer
// leaves the manager first.
void InitializeLumHtmlHelpModule() { static LumHtmlHelpModule module; }

// Runs the registration during static initialisation; further calls find the module already built.
[[maybe_unused]] const bool kLumHtmlHelpRegistered = (InitializeLumHtmlHelpModule(), true);

}  // namespace educa::help
