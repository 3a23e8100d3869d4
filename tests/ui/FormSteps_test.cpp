// SPDX-License-Identifier: GPL-3.0-or-later
// The steps of the window's handlers, the same for both windows, run without a toolkit: a
// stand-in window writes down what the steps ask of it and answers the save dialog as told;
// the tables, the export, the document and Plenhora.ini are the real ones.
#include "ui/form/FormSteps.h"

#include "platform/HandleText.h"
#include "platform/PrivateProfile.h"
#include "platform/ProgramFolder.h"
#include "support/ExpectMessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using Requests = std::vector<std::string>;

// The request a cancelled dialog leaves when no earlier name is known, written with the
// "ShowMessage " prefix that RecordingWindow::ShowMessage puts before the text.
constexpr char kNoName[] = "ShowMessage Debe indicar un Nombre de Archivo";
constexpr char kFinished[] = "ShowMessage Proceso finalizado";
// What a completed run asks of the window, from the dialog to the closing message.
const Requests kRun{"AskOutputFile", "RunExport", "HideAcceptButton", "RestoreCursor", kFinished};

// The window as the steps see it: each request written down, one line each, in order.
class RecordingWindow : public educa::ui::FormFrontEnd {
 public:
  // Each AskOutputFile returns this as it stands, so a test sets it before the click; reset()
  // makes the next dialog count as cancelled.
  std::optional<std::string> dialogAnswer;  // the save dialog's answer; nothing: cancelled
  Requests requests;

  // The handle is recorded in decimal beside its text as given: the parameter "3A0000F" read as
  // hexadecimal is 3·16^6 + 10·16^5 + 15 = 60817423.
  void Dock(std::uint32_t handle, const std::string& handleText) override {
    requests.push_back("Dock " + std::to_string(handle) + " " + handleText);
  }
  // The request is recorded before the answer goes back, so a cancelled dialog still shows as
  // AskOutputFile.
  std::optional<std::string> AskOutputFile() override {
    requests.push_back("AskOutputFile");
    return dialogAnswer;
  }
  // The export runs at once, inside the request: an exception from it leaves "RunExport" as the
  // last request and comes out of the handler that called it.
  void RunExport(const std::function<void()>& exportTables) override {
    requests.push_back("RunExport");
    exportTables();
  }
  void HideAcceptButton() override { requests.push_back("HideAcceptButton"); }
  void RestoreCursor() override { requests.push_back("RestoreCursor"); }
  void ShowMessage(const std::string& text) override { requests.push_back("ShowMessage " + text); }
  void CloseLater() override { requests.push_back("CloseLater"); }
};

// Takes `first` by value, so kRun itself is never extended.
Requests Joined(Requests first, const Requests& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// Read in binary so "\r\n" line ends stay as the file has them; a file that cannot be opened gives
// an empty string.
std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The parameters of a window in hosted mode that does not start the run by itself.
const std::vector<std::string> kHosted{"exportar", "0"};

// A window's steps with the process-wide state of a fresh start, and the host's result file
// out of the way.
class HandlerSteps : public testing::Test {
 protected:
  // FormSteps reads and writes these process-wide values, and a test before may have left
  // TransformResult at 1 or a name; the ini is removed so a close test sees only what it wrote
  // itself.
  void SetUp() override {
    educa::ui::LaunchParamCount = 0;
    educa::ui::TransformResult = 0;
    educa::ui::OutputFileName.clear();
    fs::remove(ini_);
  }
  void TearDown() override { fs::remove(ini_); }

  // The steps of a window started with `parameters`, created, with what creation asked of the
  // window forgotten.
  educa::ui::FormSteps Created(const std::vector<std::string>& parameters) {
    // FormCreate runs first, as the window does; its requests, such as a Dock, are cleared so each
    // test compares only what its handler asks.
    educa::ui::FormSteps steps(window_, tables_, parameters);
    steps.FormCreate();
    window_.requests.clear();
    return steps;
  }

  RecordingWindow window_;
  educa::StoredTables tables_;
  // The file the close writes for the host in hosted mode.
  const fs::path ini_ = educa::platform::ProgramFolder() + "Plenhora.ini";
};

// --- creation -------------------------------------------------------------------------------

struct CreateCase {
  const char* name;
  std::vector<std::string> parameters;
  Requests requests;
  // What LaunchParamCount must be after creation: 2 for a docked window, 0 otherwise.
  int launchParamCount;
};

void PrintTo(const CreateCase& row, std::ostream* out) { *out << row.name; }

class FormCreate : public HandlerSteps, public testing::WithParamInterface<CreateCase> {};

TEST_P(FormCreate, DocksOnlyWithExactlyTwoParametersAndForgetsAnEarlierResult) {
  // Set to 1 first, so the test shows creation puts it back to 0.
  educa::ui::TransformResult = 1;
  educa::ui::FormSteps steps(window_, tables_, GetParam().parameters);
  steps.FormCreate();
  EXPECT_EQ(window_.requests, GetParam().requests);
  EXPECT_EQ(educa::ui::LaunchParamCount, GetParam().launchParamCount);
  EXPECT_EQ(educa::ui::TransformResult, 0);
}

// Only exactly two parameters dock; the first word is not checked ("-platform" docks), and the
// handle is read as hexadecimal: "00ff" gives 255 and "FFFFFFFF" the whole 32 bits, 4294967295.
INSTANTIATE_TEST_SUITE_P(
    Parameters, FormCreate,
    testing::Values(CreateCase{"none", {}, {}, 0}, CreateCase{"the action word alone", {"importar"}, {}, 0},
                    CreateCase{"three", {"importar", "3A0000F", "otro"}, {}, 0},
                    CreateCase{"action and handle", {"importar", "3A0000F"}, {"Dock 60817423 3A0000F"}, 2},
                    CreateCase{"any action word", {"-platform", "00ff"}, {"Dock 255 00ff"}, 2},
                    CreateCase{"handle zero", {"exportar", "0"}, {"Dock 0 0"}, 2},
                    CreateCase{"all 32 bits", {"importar", "FFFFFFFF"}, {"Dock 4294967295 FFFFFFFF"}, 2}));

// The '-' makes the handle fail to convert; the error text shows it with a '$' before it.
// LaunchParamCount stays 0, so the window is standalone, yet "importar" still starts the run at
// show time, and with no name it ends at the message without CloseLater.
TEST_F(HandlerSteps, MalformedHandleLeavesTheWindowStandaloneYetImportarStillRunsAndClosesNothing) {
  educa::ui::FormSteps steps(window_, tables_, {"importar", "3A00-0F"});
  EXPECT_THROW_MSG(steps.FormCreate(), educa::platform::ConversionError, "'$3A00-0F' no es un valor entero válido");
  EXPECT_EQ(educa::ui::LaunchParamCount, 0);
  steps.FormShow();
  EXPECT_EQ(window_.requests, (Requests{"AskOutputFile", kNoName}));
}

// --- the automatic run at show time ---------------------------------------------------------

struct ShowCase {
  const char* name;
  std::vector<std::string> parameters;
  bool runs;
};

void PrintTo(const ShowCase& row, std::ostream* out) { *out << row.name; }

class FormShow : public HandlerSteps, public testing::WithParamInterface<ShowCase> {};

// FormCreate is not called here, so the window counts as standalone. A run started at show time,
// with no dialog answer, ends at the no-name message and asks for no close.
TEST_P(FormShow, RunsWhenTheFirstOfTwoParametersIsImportarInAnyCase) {
  educa::ui::FormSteps steps(window_, tables_, GetParam().parameters);
  EXPECT_EQ(steps.AutomaticRunAsked(), GetParam().runs);
  steps.FormShow();
  const Requests asked = GetParam().runs ? Requests{"AskOutputFile", kNoName} : Requests{};
  EXPECT_EQ(window_.requests, asked);
}

// The word must be the whole first parameter, matched in any case, and there must be exactly two
// parameters; the handle is not looked at here ("1F" runs as well).
INSTANTIATE_TEST_SUITE_P(Parameters, FormShow,
                         testing::Values(ShowCase{"importar and a handle", {"importar", "0"}, true},
                                         ShowCase{"in capitals", {"IMPORTAR", "0"}, true},
                                         ShowCase{"in mixed case", {"ImPorTar", "1F"}, true},
                                         ShowCase{"another action word", {"exportar", "0"}, false},
                                         ShowCase{"more than the word", {"importar.", "0"}, false},
                                         ShowCase{"the word alone", {"importar"}, false},
                                         ShowCase{"a third parameter", {"importar", "0", "0"}, false},
                                         ShowCase{"none", {}, false}));

// --- the accept button without a name -------------------------------------------------------

TEST_F(HandlerSteps, CancelledDialogWithoutANameSaysSoAndTheStandaloneWindowStays) {
  educa::ui::FormSteps steps = Created({});
  // No dialog answer and no earlier name: only the message, with no result and no name kept.
  steps.BImportarClick();
  EXPECT_EQ(window_.requests, (Requests{"AskOutputFile", kNoName}));
  EXPECT_EQ(educa::ui::TransformResult, 0);
  EXPECT_EQ(educa::ui::OutputFileName, "");
}

// Hosted, the same cancel also asks the window to close, and TransformResult stays 0 for the close
// to report.
TEST_F(HandlerSteps, CancelledDialogWithoutANameInHostedModeReportsNothingDoneAndCloses) {
  educa::ui::FormSteps steps = Created(kHosted);
  steps.BImportarClick();
  EXPECT_EQ(window_.requests, (Requests{"AskOutputFile", kNoName, "CloseLater"}));
  EXPECT_EQ(educa::ui::TransformResult, 0);
}

// --- the close ------------------------------------------------------------------------------

struct CloseCase {
  const char* name;
  std::vector<std::string> parameters;
  int transformResult;
  // The whole expected text of the ini after the close.
  std::optional<std::string> ini;  // nothing: no file written
};

void PrintTo(const CloseCase& row, std::ostream* out) { *out << row.name; }

class FormClose : public HandlerSteps, public testing::WithParamInterface<CloseCase> {};

TEST_P(FormClose, WritesTheResultForTheHostInHostedModeAlone) {
  educa::ui::FormSteps steps = Created(GetParam().parameters);
  // Set after Created, since creation resets it to 0.
  educa::ui::TransformResult = GetParam().transformResult;
  steps.FormClose();
  if (GetParam().ini) {
    EXPECT_EQ(FileText(ini_), *GetParam().ini);
  } else {
    EXPECT_FALSE(fs::exists(ini_));
  }
  EXPECT_EQ(window_.requests, Requests{});
}

// Standalone, nothing is written; hosted, the section and key are written with "\r\n" line ends
// into a file that SetUp removed, so it holds nothing else.
INSTANTIATE_TEST_SUITE_P(
    Modes, FormClose,
    testing::Values(CloseCase{"standalone", {}, 1, std::nullopt},
                    CloseCase{"hosted, nothing done", kHosted, 0, "[Transformadores]\r\nTransformado=0\r\n"},
                    CloseCase{"hosted, run done", kHosted, 1, "[Transformadores]\r\nTransformado=1\r\n"}));

TEST_F(HandlerSteps, ResultThatCannotBeWrittenIsAnErrorOfTheClose) {
  // A folder where the ini should be makes the write fail, and the close must throw
  // ProfileWriteError rather than go on.
  fs::create_directory(ini_);
  educa::ui::FormSteps steps = Created(kHosted);
  EXPECT_THROW(steps.FormClose(), educa::platform::ProfileWriteError);
}

// --- the accept button over the real tables -------------------------------------------------

void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  ::_putenv_s(name, value.c_str());
#else
  ::setenv(name, value.c_str(), 1);
#endif
}

// The school's five tables beside the program and SOLUC.DBF on its c: drive (EDUCA_DRIVE_C, on
// POSIX: on Windows the drive is the system's own), and a folder for the documents.
class ExportRun : public HandlerSteps {
 protected:
  void SetUp() override {
    // The base SetUp runs first, so the globals are reset and the ini is removed before the tables
    // are staged.
    HandlerSteps::SetUp();
    work_ = fs::temp_directory_path() / ("educa-form-steps-" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_ / "drive_c" / "ptemp");
    // The program folder outlives each test, so its tables are overwritten; SOLUC.DBF goes into
    // the work folder that was just emptied.
    for (const char* table : kTables)
      fs::copy_file(kFixtures / table, program_ / table, fs::copy_options::overwrite_existing);
    fs::copy_file(kFixtures / "drive_c" / "ptemp" / "SOLUC.DBF", Soluc());
    SetVariable("EDUCA_DRIVE_C", (work_ / "drive_c").string());
  }
  void TearDown() override {
    // The tables are removed from the program folder first, as later tests there expect none left
    // over, then the work folder, then the base cleanup.
    for (const char* table : kTables) fs::remove(program_ / table);
    fs::remove_all(work_);
    HandlerSteps::TearDown();
  }

  fs::path Soluc() const { return work_ / "drive_c" / "ptemp" / "SOLUC.DBF"; }

  static constexpr const char* kTables[] = {"Asig.DBF", "NOMASG.DBF", "PROF.DBF", "GRUP.DBF", "AULA.DBF"};
  const fs::path kFixtures = fs::path(SCHOOL_FIXTURES) / "base";
  const fs::path program_ = educa::platform::ProgramFolder();
  fs::path work_;
};

bool IsDocument(const fs::path& path) {
  // The root element the export writes; its presence marks a written document, whatever the rest
  // holds.
  return FileText(path).find("<SERVICIO autor=\"PLENHORA\"") != std::string::npos;
}

TEST_F(ExportRun, NameGivenStandaloneWritesTheDocumentAndTheWindowStays) {
  educa::ui::FormSteps steps = Created({});
  window_.dialogAnswer = (work_ / "horario.xml").string();
  steps.BImportarClick();
  // The full order of a completed standalone run, with no close asked.
  EXPECT_EQ(window_.requests, kRun);
  EXPECT_EQ(educa::ui::TransformResult, 1);
  EXPECT_EQ(educa::ui::OutputFileName, (work_ / "horario.xml").string());
  EXPECT_TRUE(IsDocument(work_ / "horario.xml"));
}

TEST_F(ExportRun, NameGivenInHostedModeWritesTheDocumentThenCloses) {
  educa::ui::FormSteps steps = Created(kHosted);
  window_.dialogAnswer = (work_ / "horario.xml").string();
  steps.BImportarClick();
  EXPECT_EQ(window_.requests, Joined(kRun, {"CloseLater"}));
  EXPECT_EQ(educa::ui::TransformResult, 1);
  EXPECT_TRUE(IsDocument(work_ / "horario.xml"));
  steps.FormClose();
  EXPECT_EQ(FileText(ini_), "[Transformadores]\r\nTransformado=1\r\n");
}

// With SOLUC.DBF moved away the export throws a runtime_error naming the missing path. The
// requests stop at RunExport (no button hidden, cursor, message or close), the result stays 0, and
// no document is written.
TEST_F(ExportRun, FailedRunKeepsTheButtonAndTheResultAndTheNextRunReusesTheName) {
  educa::ui::FormSteps steps = Created(kHosted);
  const fs::path target = work_ / "horario.xml";
  fs::rename(Soluc(), work_ / "SOLUC.DBF");
  window_.dialogAnswer = target.string();
  const std::string error = test_support::MessageOf<std::runtime_error>([&] { steps.BImportarClick(); });
  EXPECT_NE(error.find(Soluc().string()), std::string::npos) << error;
  EXPECT_EQ(window_.requests, (Requests{"AskOutputFile", "RunExport"}));
  EXPECT_EQ(educa::ui::TransformResult, 0);
  EXPECT_FALSE(fs::exists(target));

  // Put back, and the dialog cancelled: the name given before is written without asking again.
  fs::rename(work_ / "SOLUC.DBF", Soluc());
  // Cancelling the next dialog shows that the name from the failed attempt is kept and used
  // without asking again.
  window_.requests.clear();
  window_.dialogAnswer.reset();
  steps.BImportarClick();
  EXPECT_EQ(window_.requests, Joined(kRun, {"CloseLater"}));
  EXPECT_EQ(educa::ui::OutputFileName, target.string());
  EXPECT_TRUE(IsDocument(target));
}

TEST_F(ExportRun, AutomaticRunAsksForTheNameAndClosesWhenDone) {
  // "Importar" in capitals starts the run at show time, and the two parameters make the window
  // hosted, so the completed run also asks for a close.
  educa::ui::FormSteps steps = Created({"Importar", "0"});
  window_.dialogAnswer = (work_ / "horario.xml").string();
  steps.FormShow();
  EXPECT_EQ(window_.requests, Joined(kRun, {"CloseLater"}));
  EXPECT_TRUE(IsDocument(work_ / "horario.xml"));
}

}  // namespace
