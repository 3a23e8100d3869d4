// SPDX-License-Identifier: GPL-3.0-or-later
// The help manager's routing, with viewers that record what reaches them.
#include "help/HelpSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace educa::help {
namespace {

using Log = std::vector<std::string>;

// A viewer that claims what it is told to and writes every call it gets into a shared log.
class RecordingViewer final : public InterfacedObject, public IExtendedHelpViewer {
 public:
  // Each flag sets what the viewer answers when the manager asks; contents defaults to true, so a
  // viewer offers contents unless a test turns it off.
  struct Claims {
    std::string name;
    bool contents = true;
    bool keyword = false;
    bool topic = false;
    bool context = false;
  };

  // When given, destroyed is set to true by the destructor, which lets a test see when reference
  // counting has freed the viewer.
  RecordingViewer(Claims claims, std::shared_ptr<Log> log, bool* destroyed = nullptr)
      : claims_(std::move(claims)), log_(std::move(log)), destroyed_(destroyed) {}

  std::string ReportName() override { return claims_.name; }
  // The answer is 1 or 0; the routing tests show that one claimant gets the plain keyword, while
  // several go through the selector.
  int CountKeywordMatches(const std::string&) override { return claims_.keyword ? 1 : 0; }
  // Each entry reads "name: keyword", and the test at 346 shows that the chosen entry's whole text
  // is what OpenKeyword then receives.
  StringList ListKeywordEntries(const std::string& keyword) override { return {claims_.name + ": " + keyword}; }
  bool HasContents() override { return claims_.contents; }
  void OpenContents() override { Note("contents"); }
  void OpenKeyword(const std::string& text) override { Note("keyword " + text); }
  void AcceptViewerId(int id) override { id_ = id; }
  void CloseHelpWindows() override { Note("close"); }
  // Dropping manager_ breaks the cycle formed by Add, in which the viewer holds the manager and
  // the manager holds the viewer; without it, neither is freed.
  void Detach() override {
    Note("detach");
    manager_.Reset();
  }
  bool HandlesTopic(const std::string&) override { return claims_.topic; }
  void OpenTopic(const std::string& topic) override { Note("topic " + topic); }
  bool HandlesContext(std::int32_t, const std::string&) override { return claims_.context; }
  void OpenContext(std::int32_t context, const std::string& file) override {
    Note("context " + std::to_string(context) + " " + file);
  }

  // Set through AcceptViewerId when the viewer is enrolled; the tests expect 1 for the first
  // viewer and 2 for the second.
  int id_ = 0;
  Ref<IHelpManager> manager_;

 private:
  // The destructor is private, so only the reference counting can destroy a viewer, and every
  // viewer must be held through a Ref.
  ~RecordingViewer() override {
    if (destroyed_) *destroyed_ = true;
  }
  // Each log line is prefixed with the viewer's name, so the single shared log shows which viewer
  // got each call.
  void Note(const std::string& what) { log_->push_back(claims_.name + ": " + what); }

  Claims claims_;
  std::shared_ptr<Log> log_;
  bool* destroyed_;
};

// Picks what it was told to and remembers the list it was shown.
class FixedSelector final : public InterfacedObject, public IHelpSelector {
 public:
  // pick is returned unchanged from both methods; the tests use -1 to answer none and 0 or 1 as an
  // index into the list shown.
  explicit FixedSelector(int pick) : pick_(pick) {}
  int PickKeywordEntry(const StringList& entries) override {
    shown = entries;
    return pick_;
  }
  int PickContentsEntry(const StringList& names) override {
    shown = names;
    return pick_;
  }
  StringList shown;

 private:
  int pick_;
};

// The destructor tears the manager down so that viewers still enrolled are detached and their
// cycles with the manager are broken.
struct Routing : ::testing::Test {
  Ref<HelpManager> manager{new HelpManager};
  std::shared_ptr<Log> log = std::make_shared<Log>();

  // Enrol hands back a manager reference, which is kept in the viewer; this is the cycle that
  // Detach or Teardown must break.
  Ref<RecordingViewer> Add(RecordingViewer::Claims claims, bool* destroyed = nullptr) {
    Ref<RecordingViewer> viewer(new RecordingViewer(std::move(claims), log, destroyed));
    viewer->manager_ = manager->Enrol(viewer);
    return viewer;
  }
  ~Routing() override { manager->Teardown(); }
};

TEST_F(Routing, ViewersAreNumberedFromOneInOrderOfRegistration) {
  auto first = Add({.name = "a"});
  auto second = Add({.name = "b"});
  EXPECT_EQ(first->id_, 1);
  EXPECT_EQ(second->id_, 2);
}

TEST_F(Routing, ContentsWithOneViewerGoStraightToIt) {
  Add({.name = "solo"});
  Ref<FixedSelector> selector(new FixedSelector(-1));
  manager->SetSelector(selector);
  EXPECT_TRUE(manager->ContentsHelp());
  EXPECT_EQ(*log, Log{"solo: contents"});
  EXPECT_TRUE(selector->shown.empty());
}

TEST_F(Routing, ContentsWithOneViewerWithoutContentsGoNowhere) {
  Add({.name = "solo", .contents = false});
  EXPECT_FALSE(manager->ContentsHelp());
  EXPECT_TRUE(log->empty());
}

// The viewer without contents is left out, and the rest are ordered "", "alfa", "Zeta", which is
// not plain byte order, where "Zeta" would come before "alfa". Pick 1 therefore opens alfa.
TEST_F(Routing, SelectorChoosesAmongTheSortedNamesOfViewersWithContents) {
  Add({.name = "Zeta"});
  Add({.name = "sin", .contents = false});
  Add({.name = ""});
  Add({.name = "alfa"});
  Ref<FixedSelector> selector(new FixedSelector(1));
  manager->SetSelector(selector);
  EXPECT_TRUE(manager->RawHelpCommand(0, "", kHelpContents, 0));
  EXPECT_EQ(selector->shown, (StringList{"", "alfa", "Zeta"}));
  EXPECT_EQ(*log, Log{"alfa: contents"});
}

TEST_F(Routing, SelectorAnsweringNoneOpensNothing) {
  Add({.name = "a"});
  Add({.name = "b"});
  manager->SetSelector(Ref<IHelpSelector>(new FixedSelector(-1)));
  EXPECT_FALSE(manager->ContentsHelp());
  EXPECT_TRUE(log->empty());
}

TEST_F(Routing, ContextGoesToTheFirstExtendedViewerThatHandlesIt) {
  Add({.name = "no"});
  Add({.name = "first", .context = true});
  Add({.name = "second", .context = true});
  EXPECT_TRUE(manager->RawHelpCommand(0, "EDUCA.chm", kHelpContext, 7));
  EXPECT_EQ(*log, Log{"first: context 7 EDUCA.chm"});
  EXPECT_EQ(manager->ManagerHelpFile(), "EDUCA.chm");
}

TEST_F(Routing, ContextNobodyHandlesIsNotServed) {
  Add({.name = "no"});
  EXPECT_FALSE(manager->ContextHelp(1, "EDUCA.chm"));
  EXPECT_TRUE(log->empty());
}

TEST_F(Routing, TopicGoesToTheFirstViewerThatHandlesIt) {
  Add({.name = "no"});
  Add({.name = "yes", .topic = true});
  EXPECT_TRUE(manager->TopicHelp("intro", "x.chm"));
  EXPECT_EQ(*log, Log{"yes: topic intro"});
}

TEST_F(Routing, KeywordWithOneClaimantGetsThePlainKeyword) {
  Add({.name = "no"});
  Add({.name = "yes", .keyword = true});
  EXPECT_TRUE(manager->KeywordHelp("Aulas", ""));
  EXPECT_EQ(*log, Log{"yes: keyword Aulas"});
}

// The entries are sorted the same way, so pick 1 is "Zeta: Aulas", and Zeta receives that whole
// entry text as its keyword.
TEST_F(Routing, KeywordWithSeveralClaimantsGoesThroughTheSelectorOverTheSortedEntries) {
  Add({.name = "Zeta", .keyword = true});
  Add({.name = "alfa", .keyword = true});
  Ref<FixedSelector> selector(new FixedSelector(1));
  manager->SetSelector(selector);
  EXPECT_TRUE(manager->KeywordHelp("Aulas", ""));
  EXPECT_EQ(selector->shown, (StringList{"alfa: Aulas", "Zeta: Aulas"}));
  EXPECT_EQ(*log, Log{"Zeta: keyword Zeta: Aulas"});
}

// A request with an empty file name leaves the remembered file as it was; only a non-empty name
// replaces it.
TEST_F(Routing, HelpFileStaysUntilAnotherRequestNamesOne) {
  Add({.name = "a", .context = true});
  manager->ContextHelp(1, "uno.chm");
  manager->ContextHelp(1, "");
  manager->RawHelpCommand(0, "", kHelpContents, 0);
  EXPECT_EQ(manager->ManagerHelpFile(), "uno.chm");
  manager->TopicHelp("t", "dos.chm");
  EXPECT_EQ(manager->ManagerHelpFile(), "dos.chm");
}

TEST_F(Routing, QuitClosesTheWindowsOfEveryViewer) {
  Add({.name = "a"});
  Add({.name = "b"});
  EXPECT_TRUE(manager->RawHelpCommand(0, "", kHelpQuit, 0));
  EXPECT_EQ(*log, (Log{"a: close", "b: close"}));
}

// Command 8 is none of contents, context or quit, so a viewer that claims everything is still
// never called and the request fails.
TEST_F(Routing, OtherRawCommandsReachNoOrdinaryViewer) {
  Add({.name = "a", .contents = true, .keyword = true, .topic = true, .context = true});
  EXPECT_FALSE(manager->RawHelpCommand(0, "x.chm", 8, 0));
  EXPECT_TRUE(log->empty());
}

TEST_F(Routing, UnregisterTakesTheViewerOutOfEveryList) {
  auto gone = Add({.name = "gone", .keyword = true, .topic = true, .context = true});
  Add({.name = "stays"});
  manager->Unregister(gone->id_);
  EXPECT_EQ(manager->ViewerCount(), 1u);
  EXPECT_FALSE(manager->ContextHelp(1, "x.chm"));
  EXPECT_FALSE(manager->TopicHelp("t", "x.chm"));
  EXPECT_FALSE(manager->KeywordHelp("k", "x.chm"));
  EXPECT_TRUE(manager->ContentsHelp());  // one viewer left: straight to it
  EXPECT_EQ(*log, Log{"stays: contents"});
}

// The unregistered viewer and the selector are freed too, and after Teardown only the fixture's
// own reference to the manager is left.
TEST_F(Routing, TeardownDetachesTheViewersStillRegisteredAndEveryoneIsFreed) {
  bool firstGone = false, secondGone = false, leftGone = false;
  {
    auto first = Add({.name = "a"}, &firstGone);
    auto second = Add({.name = "b"}, &secondGone);
    auto left = Add({.name = "c"}, &leftGone);
    manager->Unregister(left->id_);
    manager->SetSelector(Ref<IHelpSelector>(new FixedSelector(0)));
  }
  EXPECT_FALSE(firstGone);  // held by the manager, and holding it
  manager->Teardown();
  EXPECT_EQ(*log, (Log{"a: detach", "b: detach"}));
  EXPECT_TRUE(firstGone);
  EXPECT_TRUE(secondGone);
  EXPECT_TRUE(leftGone);
  EXPECT_EQ(manager->RefCount(), 1);  // only the fixture's own reference is left
}

// References through different interface types share one count; Query gives an empty Ref for an
// interface the object lacks, and moving a Ref leaves the count unchanged.
TEST(RefCounting, CountsFollowTheReferences) {
  bool destroyed = false;
  auto log = std::make_shared<Log>();
  {
    Ref<RecordingViewer> one(new RecordingViewer({.name = "x"}, log, &destroyed));
    EXPECT_EQ(one->RefCount(), 1);
    Ref<ICustomHelpViewer> two = one;
    Ref<IExtendedHelpViewer> three = Query<IExtendedHelpViewer>(two);
    EXPECT_EQ(one->RefCount(), 3);
    EXPECT_FALSE(Query<IHelpSelector>(two));
    Ref<RecordingViewer> moved = std::move(one);
    EXPECT_EQ(moved->RefCount(), 3);
  }
  EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace educa::help
