// Importing a pack: the classes of its patches against a library, the
// copies into the library, and their undo, in the core and through the
// pchdupes command.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "import/import.h"
#include "pack/pack_reader.h"
#include "platform/files.h"
#include "platform/held_entries.h"
#include "read/section_words.h"
#include "resolve/journal.h"
#include "resolve/undo.h"
#include "stored_zip.h"
#include "test_tree.h"

namespace pchdupes {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::StoredZip;
using testing::TempDir;

// A sound: its poly modules, cables and parameters, each a line that `n`
// sets, so that two sounds of different `n` lie three lines apart.
std::string Sound(int n, std::string_view names = "1 Osc\n", std::string_view notes = "") {
  const std::string k = std::to_string(n);
  return testing::PatchText("1 " + k + " 0 0 \n", "0 1 0 0 " + k + " 0 1 \n", "1 " + k + " 4 64 \n", names, notes);
}
// One line away from Sound(n).
std::string Variant(int n) {
  const std::string k = std::to_string(n);
  return testing::PatchText("1 " + k + " 0 0 \n", "0 1 0 0 " + k + " 0 1 \n", "1 " + k + " 4 65 \n");
}

// A library and a pack with one patch of each class, and folders inside
// the pack.
class Import : public ::testing::Test {
protected:
  Import() {
    library.Write("Leads/Lead.pch", Sound(1));
    library.Write("Pads/Pad.pch", Sound(2));
    library.Write("Bass.pch", Sound(3));
    library.Write("Bass copy.pch", Sound(3, "1 Other\n"));
    library.Write("Broken.pch", "[Header]\nInfo=x\n");
    pack.Write("Lead.pch", Sound(1));
    pack.Write("Other/Lead renamed.pch", Sound(1, "1 Lead\n", "played live\n"));
    pack.Write("Fresh.pch", Sound(4));
    pack.Write("Sub/Fresh again.pch", Sound(4, "1 Again\n"));
    pack.Write("Pad variant.pch", Variant(2));
    pack.Write("Broken.pch", "[Header]\nInfo=x\n");
    pack.Write("Inner/Deep/New two.pch", Sound(5));
    pack.Write("notes.txt", "not a patch");
  }

  TImportOptions Options(std::size_t similar = 0) const {
    TImportOptions options;
    options.library = library.str();
    options.pack = pack.str();
    options.sections = DefaultSections();
    options.similarLines = similar;
    return options;
  }

  // Every file with its bytes and every folder, by path below the library.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> all;
    for (const auto& entry : fs::recursive_directory_iterator(library.path())) {
      const std::string below = testing::Utf8(fs::relative(entry.path(), library.path()).generic_u8string());
      all[below] = entry.is_directory() ? "<folder>" : ReadFile(testing::Utf8(entry.path()));
    }
    return all;
  }

  const TPackPatch& Patch(const TTriage& triage, std::string_view packPath) const {
    for (const TPackPatch& patch : triage.patches)
      if (patch.packPath == packPath) return patch;
    throw std::logic_error("no pack patch " + std::string(packPath));
  }

  TempDir library;
  TempDir pack;
  TempDir elsewhere;
  std::atomic<bool> running{false};
};

struct ClassCase {
  const char* name;
  const char* packPath;
  PackClass kind;
  const char* named;  // below the library for have and variant, in the pack for repeat
  std::uint32_t distance;
  bool identical;
};

const ClassCase kClassCases[] = {
    {"identical_bytes", "Lead.pch", PackClass::Have, "Leads/Lead.pch", 0, true},
    {"same_sound_other_names_and_notes", "Other/Lead renamed.pch", PackClass::Have, "Leads/Lead.pch", 0, false},
    {"first_of_its_sound", "Fresh.pch", PackClass::New, "", 0, false},
    {"a_copy_within_the_pack", "Sub/Fresh again.pch", PackClass::Repeat, "Fresh.pch", 0, false},
    {"one_line_from_a_library_patch", "Pad variant.pch", PackClass::Variant, "Pads/Pad.pch", 1, false},
    {"does_not_load", "Broken.pch", PackClass::Failed, "", 0, false},
    {"in_a_folder_of_a_folder", "Inner/Deep/New two.pch", PackClass::New, "", 0, false},
};

void ExpectClasses(const TTriage& triage, const TempDir& library) {
  for (const ClassCase& c : kClassCases) {
    SCOPED_TRACE(c.name);
    const TPackPatch* found = nullptr;
    for (const TPackPatch& patch : triage.patches)
      if (patch.packPath == c.packPath) found = &patch;
    ASSERT_NE(found, nullptr);
    const TPackPatch& patch = *found;
    EXPECT_EQ(patch.kind, c.kind) << PackClassWord(patch.kind);
    const bool inLibrary = c.kind == PackClass::Have || c.kind == PackClass::Variant;
    EXPECT_EQ(patch.named, inLibrary ? library / c.named : std::string(c.named));
    EXPECT_EQ(patch.distance, c.distance);
    EXPECT_EQ(patch.identical, c.identical);
    EXPECT_EQ(patch.reason.empty(), c.kind != PackClass::Failed);
  }
}

TEST_F(Import, ClassesEveryPatchOfThePack) {
  const TTriage triage = TriagePack(Options(1), nullptr, running);
  ASSERT_EQ(triage.patches.size(), std::size(kClassCases));
  ExpectClasses(triage, library);
  EXPECT_EQ(triage.Count(PackClass::New), 2u);
  EXPECT_EQ(triage.Count(PackClass::Have), 2u);
  EXPECT_EQ(triage.libraryPatches, 4u);
  ASSERT_EQ(triage.libraryErrors.size(), 1u);
  EXPECT_EQ(triage.libraryErrors[0].path, library / "Broken.pch");
  EXPECT_EQ(triage.folder, testing::Utf8(pack.path().filename()));
}

// The same pack as a zip, with an entry that would lead out of the import
// folder: the same classes, the unsafe one never written, and the copies
// undone to the library as it was.
TEST_F(Import, AZipPackIsClassedAndCopiedAsAFolderPackIs) {
  std::vector<std::pair<std::string, std::string>> members;
  for (const ClassCase& c : kClassCases) members.emplace_back(c.packPath, ReadFile(pack / c.packPath));
  members.emplace_back("../Evil.pch", Sound(9));
  members.emplace_back("notes.txt", "not a patch");
  const std::string zip = elsewhere.Write("Pads.zip", StoredZip(members));
  ASSERT_TRUE(IsReadableArchive(zip));
  TImportOptions options = Options(1);
  options.pack = zip;
  const std::map<std::string, std::string> before = Snapshot();
  const TTriage triage = TriagePack(options, nullptr, running);
  EXPECT_TRUE(triage.packIsArchive);
  EXPECT_EQ(triage.folder, "Pads");
  ExpectClasses(triage, library);
  ASSERT_EQ(triage.Count(PackClass::Unsafe), 1u);
  EXPECT_FALSE(Patch(triage, "../Evil.pch").reason.empty());

  const std::string journal = elsewhere / "import.jsonl";
  const TImportResult result = CopyIntoLibrary(triage, {false, journal}, nullptr, running);
  EXPECT_EQ(result.Count(TImportCopy::Outcome::Copied), 3u);
  EXPECT_EQ(ReadFile(library / "Pads/Inner/Deep/New two.pch"), Sound(5));
  EXPECT_FALSE(fs::exists(library.path().parent_path() / "Evil.pch"));
  EXPECT_FALSE(fs::exists(library.path() / "Evil.pch"));
  Undo(journal, nullptr, running);
  EXPECT_EQ(Snapshot(), before);
}

// Without --similar nothing is a variant: the near patch is new, and a
// patch of the pack that repeats it is a repeat of it.
TEST_F(Import, WithoutSimilarANearPatchIsNew) {
  pack.Write("Z copy.pch", Variant(2));
  const TTriage triage = TriagePack(Options(), nullptr, running);
  EXPECT_EQ(Patch(triage, "Pad variant.pch").kind, PackClass::New);
  EXPECT_EQ(Patch(triage, "Z copy.pch").kind, PackClass::Repeat);
  EXPECT_EQ(Patch(triage, "Z copy.pch").named, "Pad variant.pch");
  EXPECT_EQ(triage.Count(PackClass::Variant), 0u);
}

// A variant must also lie within the share of the smaller patch's lines,
// as a search's similar patches must.
TEST_F(Import, AVariantLiesWithinTheShareOfItsLines) {
  TImportOptions options = Options(1);
  options.similarShare = 5;
  const TTriage triage = TriagePack(options, nullptr, running);
  EXPECT_EQ(Patch(triage, "Pad variant.pch").kind, PackClass::New);
}

// The nearest library patch is named, and of several as near the first in
// list order (here before Pads/Pad.pch, one line away too).
TEST_F(Import, AVariantNamesTheNearestLibraryPatch) {
  library.Write("A/Pad two away.pch", testing::PatchText("1 2 0 1 \n", "0 1 0 0 2 0 1 \n", "1 2 4 66 \n"));
  library.Write("Z/Pad one away.pch", testing::PatchText("1 2 0 0 \n", "0 1 0 0 2 0 1 \n", "1 2 4 63 \n"));
  library.Write("B/Pad one away too.pch", testing::PatchText("1 2 0 0 \n", "0 1 0 0 2 0 1 \n", "1 2 4 62 \n"));
  const TTriage triage = TriagePack(Options(2), nullptr, running);
  const TPackPatch& patch = Patch(triage, "Pad variant.pch");
  EXPECT_EQ(patch.kind, PackClass::Variant);
  EXPECT_EQ(patch.distance, 1u);
  EXPECT_EQ(patch.named, library / "B/Pad one away too.pch");
}

TEST_F(Import, RefusesWhatCannotBeImportedAsAsked) {
  TempDir outer;
  const std::string inner = outer.Write("Lib/a.pch", Sound(1));
  outer.Write("b.pch", Sound(2));
  const std::string file = elsewhere.Write("plain.txt", "no pack");
  struct Case {
    const char* name;
    std::string library, pack, folder;
  } cases[] = {
      {"no_library", "", pack.str(), ""},
      {"library_not_a_folder", file, pack.str(), ""},
      {"pack_neither_folder_nor_archive", library.str(), file, ""},
      {"pack_missing", library.str(), elsewhere / "missing", ""},
      {"folder_outside_the_library", library.str(), pack.str(), "../Outside"},
      {"folder_the_library_itself", library.str(), pack.str(), "."},
      {"library_inside_the_pack", outer / "Lib", outer.str(), ""},
      {"pack_inside_the_library", outer.str(), outer / "Lib", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TImportOptions options = Options();
    options.library = c.library;
    options.pack = c.pack;
    options.folder = c.folder;
    EXPECT_THROW(TriagePack(options, nullptr, running), EImportUsage);
  }
  EXPECT_FALSE(fs::exists(library.path() / "Outside"));
  (void)inner;
}

TEST_F(Import, CopyThenUndoLeavesTheLibraryAsItWas) {
  const std::map<std::string, std::string> before = Snapshot();
  const fs::file_time_type packTime = fs::last_write_time(pack.path() / "Inner/Deep/New two.pch");
  TTriage triage = TriagePack(Options(1), nullptr, running);
  const std::string journal = elsewhere / "import.jsonl";
  const TImportResult result = CopyIntoLibrary(triage, {false, journal}, nullptr, running);
  ASSERT_EQ(result.copies.size(), 3u);
  EXPECT_EQ(result.Count(TImportCopy::Outcome::Copied), 3u);
  const std::string folder = testing::Utf8(pack.path().filename());
  const std::string deep = library / (folder + "/Inner/Deep/New two.pch");
  EXPECT_EQ(ReadFile(deep), Sound(5));
  EXPECT_EQ(ReadFile(library / (folder + "/Pad variant.pch")), Variant(2));
  EXPECT_EQ(fs::last_write_time(testing::NativePath(deep)), packTime);
  EXPECT_FALSE(fs::exists(library.path() / testing::NativePath(folder) / "Lead.pch"));
  EXPECT_EQ(result.madeFolders, (std::vector<std::string>{folder, folder + "/Inner", folder + "/Inner/Deep"}));

  const TUndoResult undone = Undo(journal, nullptr, running);
  EXPECT_TRUE(undone.import);
  EXPECT_TRUE(undone.Complete());
  EXPECT_EQ(undone.Count(TUndoEntryResult::Outcome::Restored), 3u);
  EXPECT_EQ(Snapshot(), before);
  // Again: nothing left to remove, nothing else touched.
  const TUndoResult again = Undo(journal, nullptr, running);
  EXPECT_EQ(again.Count(TUndoEntryResult::Outcome::Restored), 0u);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(Import, SkipVariantsCopiesOnlyTheNew) {
  const TTriage triage = TriagePack(Options(1), nullptr, running);
  const TImportResult result = CopyIntoLibrary(triage, {true, elsewhere / "j.jsonl"}, nullptr, running);
  EXPECT_EQ(result.copies.size(), 2u);
  for (const TImportCopy& copy : result.copies) EXPECT_NE(copy.packPath, "Pad variant.pch");
}

// A name taken in the import folder is skipped and named, and the file
// there is left as it is, before and after an undo.
TEST_F(Import, ANameAlreadyTakenIsSkipped) {
  const std::string folder = testing::Utf8(pack.path().filename());
  const std::string taken = library.Write(folder + "/Fresh.pch", "mine");
  const std::map<std::string, std::string> before = Snapshot();
  const TTriage triage = TriagePack(Options(), nullptr, running);
  const std::string journal = elsewhere / "j.jsonl";
  const TImportResult result = CopyIntoLibrary(triage, {false, journal}, nullptr, running);
  bool sawTaken = false;
  for (const TImportCopy& copy : result.copies)
    if (copy.packPath == "Fresh.pch") {
      sawTaken = true;
      EXPECT_EQ(copy.outcome, TImportCopy::Outcome::Skipped);
      EXPECT_NE(copy.reason.find(taken), std::string::npos) << copy.reason;
    }
  EXPECT_TRUE(sawTaken);
  EXPECT_EQ(ReadFile(taken), "mine");
  Undo(journal, nullptr, running);
  EXPECT_EQ(Snapshot(), before);
}

// A copy changed since the import stays, and is named; its folder stays too.
TEST_F(Import, UndoKeepsACopyChangedSince) {
  const TTriage triage = TriagePack(Options(), nullptr, running);
  const std::string journal = elsewhere / "j.jsonl";
  CopyIntoLibrary(triage, {false, journal}, nullptr, running);
  const std::string folder = testing::Utf8(pack.path().filename());
  const std::string changed = library.Write(folder + "/Inner/Deep/New two.pch", "edited since");
  const TUndoResult undone = Undo(journal, nullptr, running);
  EXPECT_FALSE(undone.Complete());
  ASSERT_EQ(undone.Count(TUndoEntryResult::Outcome::Refused), 1u);
  for (const TUndoEntryResult& entry : undone.entries)
    if (entry.outcome == TUndoEntryResult::Outcome::Refused) {
      EXPECT_EQ(entry.path, changed);
    }
  EXPECT_EQ(ReadFile(changed), "edited since");
  EXPECT_FALSE(fs::exists(library.path() / testing::NativePath(folder) / "Fresh.pch"));
}

// A link in a folder pack is read as a search reads it, but never copied,
// and a linked folder is not entered.
TEST_F(Import, ALinkInAFolderPackIsNeverCopied) {
  const std::string outside = elsewhere.Write("Outside/Far.pch", Sound(7));
  elsewhere.Write("Outside/Deeper.pch", Sound(8));
  if (!testing::MakeSymlink(outside, pack / "Linked.pch") ||
      !testing::MakeSymlink(elsewhere / "Outside", pack / "Linked folder"))
    GTEST_SKIP() << "this system makes no links";
  const TTriage triage = TriagePack(Options(), nullptr, running);
  for (const TPackPatch& patch : triage.patches) EXPECT_NE(patch.packPath, "Linked folder/Deeper.pch");
  const TImportResult result = CopyIntoLibrary(triage, {false, elsewhere / "j.jsonl"}, nullptr, running);
  bool skipped = false;
  for (const TImportCopy& copy : result.copies)
    if (copy.packPath == "Linked.pch") {
      skipped = copy.outcome == TImportCopy::Outcome::Skipped && copy.reason.find("link") != std::string::npos;
    }
  EXPECT_TRUE(skipped);
  EXPECT_FALSE(testing::Exists(library / (testing::Utf8(pack.path().filename()) + "/Linked.pch")));
}

// A journal is checked, never obeyed: a copy line that names a file
// outside the import folder is refused and the file stays.
TEST_F(Import, UndoRefusesACopyOutsideTheImportFolder) {
  const TTriage triage = TriagePack(Options(), nullptr, running);
  const std::string journal = elsewhere / "j.jsonl";
  CopyIntoLibrary(triage, {false, journal}, nullptr, running);
  const std::string folder = testing::Utf8(pack.path().filename());
  // Aimed at a library patch of the same bytes as a copy.
  library.Write("Fresh.pch", Sound(4));
  const std::string from = library / (folder + "/Fresh.pch");
  const std::string to = library / "Fresh.pch";
  std::string text;
  bool aimed = false;
  const std::string original = ReadFile(journal);
  for (std::size_t start = 0, end; start < original.size(); start = end + 1) {
    end = std::min(original.find('\n', start), original.size());
    const std::string line = original.substr(start, end - start);
    if (line.empty()) continue;
    nlohmann::json object = nlohmann::json::parse(line);
    if (object.contains("to") && object["to"] == from) {
      object["to"] = to;
      aimed = true;
    }
    text += object.dump() + "\n";
  }
  ASSERT_TRUE(aimed);
  fs::remove(testing::NativePath(journal));
  {
    TempDir scratch;
    const std::string written = scratch.Write("j.jsonl", text);
    fs::copy_file(testing::NativePath(written), testing::NativePath(journal));
  }
  const TUndoResult undone = Undo(journal, nullptr, running);
  EXPECT_EQ(ReadFile(to), Sound(4));
  bool refused = false;
  for (const TUndoEntryResult& entry : undone.entries)
    refused = refused || (entry.path == to && entry.outcome == TUndoEntryResult::Outcome::Refused);
  EXPECT_TRUE(refused);
}

// The steps of each copy, for a stop or a crash between writing a copy
// and giving it its name.
class CopyStepHook {
public:
  explicit CopyStepHook(platform::MoveStepHook hook) { platform::SetMoveStepHookForTesting(std::move(hook)); }
  ~CopyStepHook() { platform::SetMoveStepHookForTesting({}); }
};

bool HoldsPartFile(const fs::path& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (testing::Utf8(entry.path().filename()).find("pchdupes-part") != std::string::npos) return true;
  return false;
}

TEST_F(Import, AStopHalfWayFinishesTheCopyInHandAndUndoRestores) {
  const std::map<std::string, std::string> before = Snapshot();
  const TTriage triage = TriagePack(Options(), nullptr, running);
  std::atomic<bool> stop{false};
  int written = 0;
  const CopyStepHook hook([&](platform::MoveStep step) {
    if (step == platform::MoveStep::CopyWritten && ++written == 1) stop = true;
  });
  const std::string journal = elsewhere / "j.jsonl";
  const TImportResult result = CopyIntoLibrary(triage, {false, journal}, nullptr, stop);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.Count(TImportCopy::Outcome::Copied), 1u);
  EXPECT_FALSE(HoldsPartFile(library.path()));
  Undo(journal, nullptr, running);
  EXPECT_EQ(Snapshot(), before);
}

// A copy cut short (as a crash leaves it) is found under its part name and
// removed by the undo, with the copies before it.
TEST_F(Import, UndoRemovesACopyCutShort) {
  struct Crash {};
  const std::map<std::string, std::string> before = Snapshot();
  const TTriage triage = TriagePack(Options(), nullptr, running);
  int written = 0;
  const std::string journal = elsewhere / "j.jsonl";
  {
    const CopyStepHook hook([&](platform::MoveStep step) {
      if (step == platform::MoveStep::CopyWritten && ++written == 2) throw Crash{};
    });
    EXPECT_THROW(CopyIntoLibrary(triage, {false, journal}, nullptr, running), Crash);
  }
  EXPECT_TRUE(HoldsPartFile(library.path()));
  const TUndoResult undone = Undo(journal, nullptr, running);
  EXPECT_FALSE(undone.notes.empty());
  EXPECT_EQ(Snapshot(), before);
}

// ---- Through the pchdupes command.

using testing::RunPchdupes;

TEST_F(Import, CommandPrintsTheClassesAndChangesNothing) {
  const std::map<std::string, std::string> before = Snapshot();
  const std::string json = elsewhere / "triage.json";
  const testing::ChildResult run =
      RunPchdupes({"import", "--into", library.str() + "/./", "--similar", "1", "--json", json, pack.str()});
  // A patch that failed to load: status 1.
  EXPECT_EQ(run.exitCode, 1) << testing::Describe(run);
  EXPECT_NE(run.out.find("have    Lead.pch = " + (library / "Leads/Lead.pch") + " (identical)\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("repeat  Sub/Fresh again.pch = Fresh.pch\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("variant Pad variant.pch ~ " + (library / "Pads/Pad.pch") + " (1 line)\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("new     Inner/Deep/New two.pch\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("2 new, 2 have, 1 variant, 1 repeat, 1 failed, 0 unsafe"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("/./"), std::string::npos) << run.out;
  EXPECT_EQ(Snapshot(), before);

  const nlohmann::json triage = nlohmann::json::parse(ReadFile(json));
  EXPECT_EQ(triage["counts"]["new"], 2);
  bool sawVariant = false;
  for (const auto& patch : triage["patches"])
    if (patch["path"] == "Pad variant.pch") {
      sawVariant = true;
      EXPECT_EQ(patch["class"], "variant");
      EXPECT_EQ(patch["named"], library / "Pads/Pad.pch");
      EXPECT_EQ(patch["distance"], 1);
    }
  EXPECT_TRUE(sawVariant);

  // "-": the JSON alone on the standard output, the text on the standard error.
  const testing::ChildResult piped = RunPchdupes({"import", "--into", library.str(), "--json", "-", pack.str()});
  EXPECT_EQ(nlohmann::json::parse(piped.out)["counts"]["new"], 3) << piped.out;
  EXPECT_NE(piped.err.find("Nothing was changed"), std::string::npos) << piped.err;
}

#ifndef _WIN32
// A name that is not UTF-8 keeps its bytes in the JSON's "_base64" twin.
TEST_F(Import, CommandJsonKeepsTheBytesOfANameThatIsNotUtf8) {
  pack.Write("Odd \xff.pch", Sound(11));
  const std::string json = elsewhere / "triage.json";
  const testing::ChildResult run = RunPchdupes({"import", "-q", "--into", library.str(), "--json", json, pack.str()});
  EXPECT_EQ(run.exitCode, 1) << testing::Describe(run);  // Broken.pch
  const nlohmann::json triage = nlohmann::json::parse(ReadFile(json));
  bool found = false;
  for (const auto& patch : triage["patches"])
    if (patch.contains("path_base64")) {
      found = true;
      EXPECT_EQ(patch["path_base64"], "T2RkIP8ucGNo");
      EXPECT_EQ(patch["class"], "new");
    }
  EXPECT_TRUE(found);
}
#endif

TEST_F(Import, CommandUsageErrors) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  } cases[] = {
      {"no_into", {"import", pack.str()}},
      {"no_pack", {"import", "--into", library.str()}},
      {"pack_neither", {"import", "--into", library.str(), elsewhere / "missing"}},
      {"folder_outside", {"import", "--into", library.str(), "--to", "../x", pack.str()}},
      {"journal_without_copy", {"import", "--into", library.str(), "--journal", elsewhere / "j", pack.str()}},
      {"bad_similar", {"import", "--into", library.str(), "--similar", "0", pack.str()}},
      {"share_without_similar", {"import", "--into", library.str(), "--similar-share", "10", pack.str()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::ChildResult run = RunPchdupes(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << testing::Describe(run);
    EXPECT_NE(run.err, "");
  }
}

TEST_F(Import, CommandCopiesAndUndoRemovesTheCopies) {
  fs::remove(pack.path() / "Broken.pch");
  const std::map<std::string, std::string> before = Snapshot();
  const std::string journal = elsewhere / "import.jsonl";
  const testing::ChildResult run =
      RunPchdupes({"import", "-q", "--into", library.str(), "--to", "Incoming/New", "--copy", "--journal", journal,
                   pack.str()});
  EXPECT_EQ(run.exitCode, 0) << testing::Describe(run);
  EXPECT_EQ(ReadFile(library / "Incoming/New/Fresh.pch"), Sound(4));
  EXPECT_NE(run.out.find("pchdupes undo " + journal), std::string::npos) << run.out;
  // The same pack again: the library has all of it now, so nothing is
  // copied and no journal is left to undo.
  const std::string nothing = elsewhere / "nothing.jsonl";
  const testing::ChildResult repeated = RunPchdupes(
      {"import", "-q", "--into", library.str(), "--to", "Incoming/New", "--copy", "--journal", nothing, pack.str()});
  EXPECT_EQ(repeated.exitCode, 0) << testing::Describe(repeated);
  EXPECT_NE(repeated.out.find("nothing to copy"), std::string::npos) << repeated.out;
  EXPECT_FALSE(testing::Exists(nothing));
  // Again into the same folder, with a new sound under a name copied
  // before: it is skipped and named, and the copy there stays.
  pack.Write("Fresh.pch", Sound(6));
  const std::string second = elsewhere / "second.jsonl";
  const testing::ChildResult again = RunPchdupes(
      {"import", "-q", "--into", library.str(), "--to", "Incoming/New", "--copy", "--journal", second, pack.str()});
  EXPECT_EQ(again.exitCode, 1) << testing::Describe(again);
  EXPECT_NE(again.err.find("skipped Fresh.pch: " + (library / "Incoming/New/Fresh.pch") + " is taken"),
            std::string::npos)
      << again.err;
  EXPECT_EQ(RunPchdupes({"undo", "-q", second}).exitCode, 0);
  EXPECT_EQ(ReadFile(library / "Incoming/New/Fresh.pch"), Sound(4));
  pack.Write("Fresh.pch", Sound(4));
  const testing::ChildResult undo = RunPchdupes({"undo", journal});
  EXPECT_EQ(undo.exitCode, 0) << testing::Describe(undo);
  EXPECT_NE(undo.out.find("removed " + (library / "Incoming/New/Fresh.pch")), std::string::npos) << undo.out;
  EXPECT_EQ(Snapshot(), before);
}

#ifndef _WIN32
// Ctrl-C while the copies are made: the copy in hand is finished, no part
// file is left, and the undo leaves the library as it was.
TEST_F(Import, CommandCtrlCHalfWayLeavesNoPartFileAndUndoRestores) {
  for (int i = 0; i < 400; ++i) pack.Write("Many/p" + std::to_string(i) + ".pch", Sound(100 + i));
  const std::map<std::string, std::string> before = Snapshot();
  const std::string journal = elsewhere / "import.jsonl";
  const fs::path many = library.path() / testing::NativePath(testing::Utf8(pack.path().filename())) / "Many";
  const testing::ChildResult run = RunPchdupes(
      {"import", "-q", "--into", library.str(), "--copy", "--journal", journal, pack.str()}, std::chrono::seconds(120),
      [&] {
        std::error_code error;
        return fs::exists(many, error) && !fs::is_empty(many, error);
      });
  EXPECT_EQ(run.exitCode, 130) << testing::Describe(run);
  EXPECT_FALSE(HoldsPartFile(library.path()));
  const testing::ChildResult undo = RunPchdupes({"undo", "-q", journal});
  EXPECT_EQ(undo.exitCode, 0) << testing::Describe(undo);
  EXPECT_EQ(Snapshot(), before);
}
#endif

}  // namespace
}  // namespace pchdupes
