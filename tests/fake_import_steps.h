// The core's steps of an import, faked for the tests of the windows' layer:
// the triage is the one a test gives, the copy writes the patches it is
// given into the library and says so, the undo takes away what the copy
// wrote; each records what it was asked.
#pragma once

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "import_workflow.h"
#include "platform/files.h"
#include "test_tree.h"

namespace pchdupes::testing {

inline void WriteAt(const std::string& path, const std::string& bytes) {
  const std::filesystem::path file = NativePath(path);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

struct FakeCore {
  TTriage triage;
  std::optional<TTriage> copied;
  std::string copyJournal, undoJournal;
  // packPath: why the copy skips it.
  std::vector<std::pair<std::string, std::string>> skips;
  std::vector<std::string> written;

  app::ImportSteps Steps() {
    app::ImportSteps steps;
    steps.triage = [this](const TImportOptions& options, SearchObserver*, const std::atomic<bool>& stop) {
      if (stop.load()) throw EAbort();
      TTriage made = triage;
      made.library = options.library;
      made.pack = options.pack;
      made.sections = options.sections;
      return made;
    };
    steps.copy = [this](const TTriage& given, const TImportCopyOptions& options, SearchObserver*,
                        const std::atomic<bool>&) {
      copied = given;
      copyJournal = options.journal;
      TImportResult result;
      result.journal = options.journal;
      for (const TPackPatch& patch : given.patches) {
        if (patch.kind != PackClass::New && patch.kind != PackClass::Variant) continue;
        TImportCopy copy;
        copy.packPath = patch.packPath;
        copy.to = given.library + platform::kSeparator + given.folder + platform::kSeparator + patch.packPath;
        const auto skip = std::find_if(skips.begin(), skips.end(), [&](const auto& s) { return s.first == patch.packPath; });
        if (skip != skips.end()) {
          copy.reason = skip->second;
        } else {
          copy.outcome = TImportCopy::Outcome::Copied;
          WriteAt(copy.to, patch.bytes);
          written.push_back(copy.to);
        }
        result.copies.push_back(copy);
      }
      return result;
    };
    steps.undo = [this](const std::string& journal, SearchObserver*, const std::atomic<bool>&) {
      undoJournal = journal;
      TUndoResult result;
      for (const std::string& path : written) {
        std::filesystem::remove(NativePath(path));
        result.entries.push_back({path, "", TUndoEntryResult::Outcome::Restored, ""});
      }
      written.clear();
      return result;
    };
    steps.journalPath = [](const std::string& folder) { return folder + platform::kSeparator + "import.journal"; };
    return steps;
  }
};


}  // namespace pchdupes::testing
