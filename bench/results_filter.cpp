// The results window at the size where it used to stop answering: 200,000
// patches, 40 copies of a 5,000-patch bank, all in duplicate groups as a
// fast run finds them. Times one keystroke in the filter field (the filter
// step, the view laid out again and painted once), "Expand all", and taking
// a new result, each on the real window.
//
//   results_filter [--benchmark_filter=...]   (offscreen unless QT_QPA_PLATFORM says otherwise)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collection.h"
#include "search/search.h"
#include "search_result.h"
#include "results_window.h"

namespace {

constexpr std::size_t kBankPatches = 5000;
constexpr int kCopies = 40;

// The groups a fast run over the copies finds: each patch of the bank with
// all its copies, and the bank's own copies and duplicates with the patches
// they were made from.
pchdupes::app::SearchResult MadeUpResult() {
  const pchdupes::bench::Collection bank(42, kBankPatches);
  std::map<std::size_t, std::vector<std::string>> groups;
  for (std::size_t i = 0; i < bank.Count(); ++i) {
    const pchdupes::bench::PatchKind kind = bank.Kind(i);
    if (kind == pchdupes::bench::PatchKind::Rejected) continue;
    std::size_t sound = i;
    if (kind == pchdupes::bench::PatchKind::Copy || kind == pchdupes::bench::PatchKind::Duplicate)
      while (sound != bank.Source(sound)) sound = bank.Source(sound);
    for (int copy = 0; copy < kCopies; ++copy)
      groups[sound].push_back("/home/musician/patches/Backup " + std::to_string(100 + copy) + "/" +
                              bank.RelativePath(i));
  }
  std::vector<std::vector<std::string>> sorted;
  for (auto& [sound, members] : groups) {
    std::sort(members.begin(), members.end());
    sorted.push_back(std::move(members));
  }
  std::sort(sorted.begin(), sorted.end());
  pchdupes::app::SearchResult result;
  result.fast = true;
  result.groups.fast = true;
  for (const std::vector<std::string>& members : sorted) result.groups.AddGroup(members);
  result.groups.patches = result.groups.members.size();
  return result;
}

struct Window {
  pchdupes::TSearch search;
  std::unique_ptr<ResultsWindow> window;
  QLineEdit* filter = nullptr;

  Window() {
    window = std::make_unique<ResultsWindow>(search, QStringLiteral("/tmp"));
    window->ShowResult(MadeUpResult());
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) qWarning("the results window was not exposed");
    filter = window->findChild<QLineEdit*>(QStringLiteral("EditFilter"));
    window->findChild<QPushButton*>(QStringLiteral("ButtonExpandAll"))->click();
    Settle();
  }
  // Lets the view lay itself out and paint, as it does before the next key.
  static void Settle() { QApplication::processEvents(); }
  void Type(const QString& text) {
    filter->setText(text);
    Settle();
  }
};

Window& TheWindow() {
  static Window window;
  return window;
}

// One keystroke, with every group open ("Expand all" pressed): from `before`
// to `after` in the filter field.
void Keystroke(benchmark::State& state, const QString& before, const QString& after) {
  Window& w = TheWindow();
  for (auto _ : state) {
    state.PauseTiming();
    w.Type(before);
    state.ResumeTiming();
    w.Type(after);
  }
  const auto* tree = w.window->findChild<QTreeView*>(QStringLiteral("TreeGroups"));
  state.counters["groups_shown"] = tree->model()->rowCount();
}

void BM_FirstLetterMatchesEveryGroup(benchmark::State& state) { Keystroke(state, QString(), QStringLiteral("p")); }
void BM_LetterThatNarrowsToAFewGroups(benchmark::State& state) {
  Keystroke(state, QStringLiteral("bank 01"), QStringLiteral("bank 017"));
}
void BM_LetterThatMatchesNothing(benchmark::State& state) { Keystroke(state, QString(), QStringLiteral("#")); }
void BM_BackspaceToAnEmptyFilter(benchmark::State& state) { Keystroke(state, QStringLiteral("p"), QString()); }

void BM_ExpandAll(benchmark::State& state) {
  Window& w = TheWindow();
  w.Type(QString());
  auto* expand = w.window->findChild<QPushButton*>(QStringLiteral("ButtonExpandAll"));
  auto* collapse = w.window->findChild<QPushButton*>(QStringLiteral("ButtonCollapseAll"));
  for (auto _ : state) {
    state.PauseTiming();
    collapse->click();
    Window::Settle();
    state.ResumeTiming();
    expand->click();
    Window::Settle();
  }
}

void BM_TakeANewResult(benchmark::State& state) {
  Window& w = TheWindow();
  for (auto _ : state) {
    state.PauseTiming();
    pchdupes::app::SearchResult result = MadeUpResult();
    state.ResumeTiming();
    w.window->ShowResult(std::move(result));
    Window::Settle();
  }
}

BENCHMARK(BM_FirstLetterMatchesEveryGroup)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LetterThatNarrowsToAFewGroups)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LetterThatMatchesNothing)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BackspaceToAnEmptyFilter)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ExpandAll)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TakeANewResult)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
