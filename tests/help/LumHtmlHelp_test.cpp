// SPDX-License-Identifier: GPL-3.0-or-later
// The HTML help viewer: its rules, its registration while the program starts, and the calls
// that reach the help display (a recording display stands beside this program as
// libhhctrl.so).
#include "help/LumHtmlHelp.h"

#include "RecordedCalls.h"
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace educa::help {
namespace {

using help_test::ClearRecordedCalls;
using help_test::RecordedCalls;
using Calls = std::vector<std::string>;

struct ResolveCase {
  const char* manager;
  const char* current;
  const char* program;
  const char* resolved;
};

// The manager's file wins when it is non-empty, otherwise the application's file is used. A bare
// name with no folder and no drive is placed in the program's folder, a name with a folder or a
// drive is kept as given, and a program path with no folder leaves the bare name as it is.
TEST(ResolveHelpFile, TakesTheManagersFileElseTheApplicationsAndPlacesBareNames) {
  const ResolveCase cases[] = {
      {"EDUCA.chm", "", "C:\\Prog\\Export.exe", "C:\\Prog\\EDUCA.chm"},
      {"", "EDUCA.chm", "C:\\Prog\\Export.exe", "C:\\Prog\\EDUCA.chm"},
      {"D:\\Docs\\EDUCA.CHM", "otro.chm", "C:\\Prog\\Export.exe", "D:\\Docs\\EDUCA.CHM"},
      {"help\\EDUCA.chm", "", "C:\\Prog\\Export.exe", "help\\EDUCA.chm"},
      {"C:EDUCA.chm", "", "C:\\Prog\\Export.exe", "C:EDUCA.chm"},
      {"", "", "C:\\Prog\\Export.exe", ""},
      {"EDUCA.chm", "", "/opt/educa/TransVeloraEDUCA", "/opt/educa/EDUCA.chm"},
      {"/srv/ayuda/EDUCA.chm", "", "/opt/educa/TransVeloraEDUCA", "/srv/ayuda/EDUCA.chm"},
      {"ayuda/EDUCA.chm", "", "/opt/educa/TransVeloraEDUCA", "ayuda/EDUCA.chm"},
      {"EDUCA.chm", "", "Export.exe", "EDUCA.chm"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveHelpFile(c.manager, c.current, c.program), c.resolved)
        << c.manager << " | " << c.current << " | " << c.program;
  }
}

// The text from the last dot is compared with ".chm", ignoring case for ASCII only, so "EDUCA.ÇHM"
// fails, and "C:\\my.help\\EDUCA" is tested on ".help\\EDUCA".
TEST(IsCompiledHelpFile, LooksAtTheTextFromTheLastDot) {
  const std::pair<const char*, bool> cases[] = {
      {"C:\\Prog\\EDUCA.chm", true},
      {"D:\\Docs\\EDUCA.CHM", true},
      {"EDUCA.cHm", true},
      {"EDUCA.hlp", false},
      {"EDUCA", false},
      {"C:\\my.help\\EDUCA", false},
      {"EDUCA.chm.bak", false},
      {".chm", true},
      {"EDUCA.chmx", false},
      {"", false},
      {"EDUCA.ÇHM", false},
  };
  for (const auto& [name, compiled] : cases) EXPECT_EQ(IsCompiledHelpFile(name), compiled) << name;
}

// The address is file, "::/" and topic, with the extension added unless the text from the last dot
// is ".htm" or ".html" in any case; in "a.htm:b", that text is ".htm:b", so ".htm" is added.
TEST(TopicAddress, AddsTheExtensionToTopicsWithoutAnHtmlOne) {
  const std::pair<const char*, const char*> cases[] = {
      {"intro", "F::/intro.htm"},
      {"Intro.HTML", "F::/Intro.HTML"},
      {"intro.HtM", "F::/intro.HtM"},
      {"notes.txt", "F::/notes.txt.htm"},
      {"", "F::/.htm"},
      {"dir.v2\\intro", "F::/dir.v2\\intro.htm"},
      {"a.htm:b", "F::/a.htm:b.htm"},
      {"archivo.", "F::/archivo..htm"},
  };
  for (const auto& [topic, address] : cases) EXPECT_EQ(TopicAddress("F", topic, ".htm"), address) << topic;
}

TEST(KeywordOfHelpText, DropsThroughTheFirstColonAndTrims) {
  const std::pair<const char*, const char*> cases[] = {
      {"LumHtmlHelp: Horarios", "Horarios"},
      {"LumHtmlHelp:  Horarios ", "Horarios"},
      {"a:b:c", "b:c"},
      {"Aulas", "Aulas"},
      {"\t Aulas\r\n", "Aulas"},
      {":", ""},
      {"", ""},
  };
  for (const auto& [text, keyword] : cases) EXPECT_EQ(KeywordOfHelpText(text), keyword) << text;
}

// Only an entry that begins with the label in its exact case counts. When no entry matches, or the
// list is empty, the answer is 0, never -1.
TEST(PickKeywordEntry, ChoosesTheFirstEntryOfTheLabelWithCaseCounting) {
  const std::pair<StringList, int> cases[] = {
      {{"LumHtmlHelp: x", "Other: x"}, 0},
      {{"Other: x", "LumHtmlHelp: x"}, 1},
      {{"Other: x"}, 0},
      {{"Other: x", "lumhtmlhelp: x"}, 0},
      {{"Other: x", "LumHtmlHelp"}, 1},
      {{"Other: x", "LumHtmlHelp: a", "LumHtmlHelp: b"}, 1},
      {{}, 0},
  };
  for (const auto& [entries, index] : cases) EXPECT_EQ(PickKeywordEntry(entries, "LumHtmlHelp"), index);
}

// Unlike PickKeywordEntry, case is ignored here, and -1 means that no entry matched.
TEST(PickContentsEntry, FindsTheLabelWithoutRegardToCase) {
  const std::pair<StringList, int> cases[] = {
      {{"", "LumHtmlHelp"}, 1},
      {{"", "lumhtmlhelp"}, 1},
      {{"", "Other"}, -1},
      {{}, -1},
  };
  for (const auto& [names, index] : cases) EXPECT_EQ(PickContentsEntry(names, "LumHtmlHelp"), index);
}

TEST(Tester, TurnsDownEverythingAndListsTheBareKeyword) {
  Ref<TLumWinHelpTester> tester(new TLumWinHelpTester);
  EXPECT_FALSE(tester->MayShowKeyword("k", "EDUCA.chm"));
  EXPECT_FALSE(tester->MayShowTopic("t", "EDUCA.chm"));
  EXPECT_FALSE(tester->MayShowContext(1, "EDUCA.chm"));
  EXPECT_EQ(tester->GateKeywordEntries("Aulas"), StringList{": Aulas"});
  EXPECT_EQ(tester->WinHelpFolder(), "");
  EXPECT_EQ(tester->WinHelpDefaultFile(), "");
}

// The program's own help system, as it stands once the program has started.
struct ProgramHelp : ::testing::Test {
  std::string helpFile = "EDUCA.chm";
  void SetUp() override {
    // The lambda reads helpFile at each call, so a test may change the file after SetUp.
    SetCurrentHelpFileSource([this] { return helpFile; });
    ClearRecordedCalls();
  }
  void TearDown() override { SetCurrentHelpFileSource(nullptr); }
  // Plain concatenation, so the expected path matches only if ProgramFolder returns the folder
  // with its trailing separator.
  static std::string InFolder(const std::string& name) { return platform::ProgramFolder() + name; }
};

// The tester viewer is registered first, so the HTML viewer gets id 2; the manager holds exactly
// these two viewers.
TEST_F(ProgramHelp, ViewerRegisteredSecondAsSelectorWithTheTesterInstalled) {
  ASSERT_NE(HtmlHelpViewer, nullptr);
  ASSERT_NE(ProgramWinHelpViewer(), nullptr);
  EXPECT_EQ(ProgramWinHelpViewer()->ViewerId(), 1);
  EXPECT_EQ(HtmlHelpViewer->ViewerId, 2);
  EXPECT_EQ(HtmlHelpViewer->ReportName(), "LumHtmlHelp");
  EXPECT_EQ(HtmlHelpViewer->TopicExtension, ".htm");
  EXPECT_TRUE(HtmlHelpViewer->Manager);
  EXPECT_NE(HtmlHelpViewer->HtmlHelpEntry, nullptr);  // the recording display beside us
  EXPECT_NE(dynamic_cast<TLumWinHelpTester*>(WinHelpTester().Get()), nullptr);
  EXPECT_EQ(HelpManagerInstance().ViewerCount(), 2u);
}

// The two requests of the main window: each makes exactly one call of the display.
TEST_F(ProgramHelp, HelpButtonOpensTheContentsOfTheFileInTheProgramFolder) {
  // Exactly one display call is recorded, and the bare name is resolved into the program's folder.
  EXPECT_TRUE(GetHelpSystem()->RawHelpCommand(0, "EDUCA.chm", kHelpContents, 0));
  EXPECT_EQ(RecordedCalls(), Calls{"1 " + InFolder("EDUCA.chm") + " 0 0"});
}

TEST_F(ProgramHelp, F1OpensContextOne) {
  EXPECT_TRUE(GetHelpSystem()->ContextHelp(1, "EDUCA.chm"));
  EXPECT_EQ(RecordedCalls(), Calls{"15 " + InFolder("EDUCA.chm") + " 1 0"});
}

// The first contents request makes EDUCA.chm the manager's file, so the later requests with an
// empty file still resolve to it. The keyword is stripped to "Horarios", topics gain ".htm" as
// TopicAddress does, and quit carries "-" rather than a file.
TEST_F(ProgramHelp, KeywordTopicAndQuitReachTheDisplay) {
  GetHelpSystem()->RawHelpCommand(0, "EDUCA.chm", kHelpContents, 0);  // the manager's file
  ClearRecordedCalls();
  EXPECT_TRUE(GetHelpSystem()->KeywordHelp("LumHtmlHelp:  Horarios ", ""));
  EXPECT_TRUE(GetHelpSystem()->TopicHelp("intro", ""));
  EXPECT_TRUE(GetHelpSystem()->TopicHelp("Intro.HTML", ""));
  EXPECT_TRUE(GetHelpSystem()->TopicHelp("notes.txt", ""));
  EXPECT_TRUE(GetHelpSystem()->RawHelpCommand(0, "", kHelpQuit, 0));
  const std::string file = InFolder("EDUCA.chm");
  EXPECT_EQ(RecordedCalls(),
            (Calls{"2 " + file + " Horarios 0", "0 " + file + "::/intro.htm 0 0", "0 " + file + "::/Intro.HTML 0 0",
                   "0 " + file + "::/notes.txt.htm 0 0", "18 - 0 0"}));
}

// Even with the manager's file set, a context request with an empty file name is not claimed, so
// nothing reaches the display.
TEST_F(ProgramHelp, ContextIsClaimedByTheNameInTheRequestNotTheManagersFile) {
  GetHelpSystem()->RawHelpCommand(0, "EDUCA.chm", kHelpContents, 0);
  ClearRecordedCalls();
  EXPECT_FALSE(HtmlHelpViewer->HandlesContext(1, ""));
  EXPECT_FALSE(GetHelpSystem()->ContextHelp(1, ""));
  EXPECT_TRUE(RecordedCalls().empty());
}

// A viewer of its own, registered alone with a manager of its own, so that the manager's file
// starts empty.
struct LoneViewer : ::testing::Test {
  // A manager created in the fixture, apart from the program's own, so its remembered file starts
  // empty.
  Ref<HelpManager> manager{new HelpManager};
  Ref<TLumHtmlHelpViewer> viewer{new TLumHtmlHelpViewer};
  std::string current;
  void SetUp() override {
    viewer->Manager = manager->Enrol(viewer);
    SetCurrentHelpFileSource([this] { return current; });
    ClearRecordedCalls();
  }
  // The viewer leaves the manager before Teardown, so Teardown finds no viewer still enrolled to
  // detach.
  void TearDown() override {
    SetCurrentHelpFileSource(nullptr);
    viewer->LeaveManager();
    manager->Teardown();
  }
  // Every request the viewer can get from the manager.
  void AskEverything() {
    manager->ContentsHelp();
    manager->ContextHelp(1, current);
    manager->TopicHelp("intro", "");
    manager->KeywordHelp("Aulas", "");
  }
};

TEST_F(LoneViewer, WithoutAnyHelpFileNothingIsSent) {
  EXPECT_EQ(viewer->CountKeywordMatches("Aulas"), 0);
  EXPECT_FALSE(viewer->HandlesTopic("intro"));
  AskEverything();
  EXPECT_TRUE(RecordedCalls().empty());
}

// A ".hlp" file is not compiled help, so nothing is claimed; contents still go to the single
// viewer, which sends no call.
TEST_F(LoneViewer, WinHelpFileIsNotClaimedAndContentsSendNothing) {
  current = "EDUCA.hlp";
  EXPECT_EQ(viewer->CountKeywordMatches("Aulas"), 0);
  EXPECT_FALSE(viewer->HandlesTopic("intro"));
  EXPECT_FALSE(viewer->HandlesContext(1, current));
  AskEverything();  // contents still go to the one viewer, which sends nothing
  EXPECT_TRUE(RecordedCalls().empty());
}

TEST_F(LoneViewer, AloneItGetsTheContentsWithoutASelector) {
  current = "D:\\Docs\\EDUCA.CHM";
  EXPECT_TRUE(manager->ContentsHelp());
  EXPECT_EQ(RecordedCalls(), Calls{"1 D:\\Docs\\EDUCA.CHM 0 0"});
}

TEST_F(LoneViewer, ListsItsKeywordEntryWithItsLabel) {
  EXPECT_EQ(viewer->ListKeywordEntries("Horarios"), StringList{"LumHtmlHelp: Horarios"});
}

// Detach sends one close call to the display and drops Manager, but the viewer stays registered.
TEST_F(LoneViewer, DetachClosesTheWindowsAndDropsTheManager) {
  viewer->Detach();
  EXPECT_FALSE(viewer->Manager);
  EXPECT_EQ(RecordedCalls(), Calls{"18 - 0 0"});
  EXPECT_EQ(manager->ViewerCount(), 1u);  // Detach does not unregister
}

// LeaveManager both unregisters the viewer and drops its Manager reference.
TEST_F(LoneViewer, LeavingTheManagerUnregisters) {
  viewer->LeaveManager();
  EXPECT_FALSE(viewer->Manager);
  EXPECT_EQ(manager->ViewerCount(), 0u);
}

}  // namespace
}  // namespace educa::help
