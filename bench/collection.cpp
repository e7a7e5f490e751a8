/*
 * Generates each made-up patch file on demand from the seed and its index, keeping no state
 * between calls. A splitmix64 generator, keyed by seed, index and purpose, makes every random
 * choice. Collection::Kind and Source decide what a patch is made from. MakeModel builds the
 * module, cable and parameter content, recursing to a lower index for copies, duplicates, near
 * misses, re-saves and later versions. Write turns a model and a separate dress key into text,
 * drawing everything else at random. Pack reuses the same machinery under a salted seed and builds
 * on the library's models, so reordering draws in any stream changes the bytes a seed gives.
 */
#include "collection.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace pchdupes::bench {

namespace {

// splitmix64: small, fast and the same on every platform, unlike the
// standard distributions.
class Rng {
public:
  explicit Rng(std::uint64_t state) : state_(state) {}

  // Advances the state by a fixed odd step, then scrambles it with two xor-shift-multiply rounds,
  // so nearby states still give unrelated outputs.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n); n > 0.
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(((Next() >> 32) * n) >> 32); }
  // Unlike the 32-bit overload, which scales the top 32 bits by n and keeps the high half, this
  // one takes a remainder, so the two overloads give different values for one draw; n must be
  // nonzero.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
  // Keeps the top 53 bits, a double's precision, and scales them by 2^-53, so the result lies in
  // [0, 1) and never reaches 1.
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  bool Chance(double p) { return Unit() < p; }
  // Log-uniform in [low, high]: many small values, a few large ones.
  std::uint32_t LogUniform(double low, double high) {
    // Interpolates in log space from low to high + 1 and truncates: for (2, 100) the exponent
    // spans log 2 to log 101, so results run from 2 to 100.
    return static_cast<std::uint32_t>(std::exp(std::log(low) + Unit() * (std::log(high + 1) - std::log(low))));
  }
  template <std::size_t N>
  std::string_view Pick(const std::array<std::string_view, N>& words) {
    return words[Below(static_cast<std::uint32_t>(N))];
  }

private:
  std::uint64_t state_;
};

// One independent stream of random numbers per patch and purpose.
enum Stream : std::uint64_t { kKind = 1, kSource, kModel, kNearMiss, kDress, kName, kNameStyle, kEdit };

std::uint64_t KeyFor(std::uint64_t seed, std::size_t i, std::uint64_t stream) {
  // The index is spread by an odd multiplier and the stream number fills the top byte, so each
  // seed, index and stream gives its own generator; the first output is dropped and the second
  // becomes the key.
  Rng mix(seed ^ (static_cast<std::uint64_t>(i) * 0xD1B54A32D192ED03ull) ^ (stream << 56));
  mix.Next();
  return mix.Next();
}

// Each call restarts the stream, so Kind or Source can be asked any number of times and always
// gives the same answer.
Rng StreamFor(std::uint64_t seed, std::size_t i, std::uint64_t stream) { return Rng(KeyFor(seed, i, stream)); }

// A pack's patches draw from streams of their own, so that a new patch of
// the pack is none of the library's.
constexpr std::uint64_t kPackSalt = 0x5041434B5041434Bull;

// Every chain's first version is saved on 2025-01-01, a day between
// versions; a pack's files date from January 2026.
constexpr std::int64_t kChainEpoch = 1735689600;
constexpr std::int64_t kPackEpoch = 1767225600;

constexpr std::array<std::string_view, 20> kAdjectives = {
    "Warm",  "Bright", "Dark",     "Deep",     "Soft",  "Hard",  "Analog", "Glassy", "Fat",   "Thin",
    "Evolving", "Detuned", "Dirty", "Clean", "Wide", "Hollow", "Metallic", "Airy", "Sweet", "Acid"};
constexpr std::array<std::string_view, 20> kNouns = {
    "Pad",  "Lead",  "Bass", "Strings", "Organ", "Bell", "Pluck", "Brass", "Drone", "Arp",
    "Kick", "Snare", "Hat",  "Choir",   "Sweep", "Keys", "Texture", "Seq", "FX",    "Piano"};
// Module names as people type them on the instrument; some in Latin-1.
constexpr std::array<std::string_view, 16> kModuleNames = {
    "Osc",  "Filt", "Env", "LFO",  "Mix",           "Out",           "Verb",      "Dly",
    "Amp",  "Seq",  "Osz", "Noise", "B\xE4sse",     "H\xFCllkurve", "R\xE9sonance", "Ma\xDF"};
constexpr std::array<std::string_view, 12> kNoteLines = {
    "Warm pad, mod wheel opens the filter.",
    "Velocity controls the attack.",
    "Use the sustain pedal for the long release.",
    "Knob 1 = cutoff, knob 2 = resonance.",
    "Tr\xE8s doux, molette = filtre.",
    "F\xFCr das Solo: Aftertouch auf Vibrato.",
    "Based on a factory patch, reworked.",
    "Mono area holds the bass line.",
    "Caf\xE9 session, take 3.",
    "Detune the second oscillator a little for width.",
    "Se\xF1or Fader rides the morph.",
    "Needs 4 voices."};

// Counts decimal digits, counting 0 as one digit: 7 gives 1 and 130 gives 3.
std::size_t Digits(std::size_t n) {
  std::size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

void AppendNumber(std::string& out, std::uint64_t n) {
  char buffer[24];
  // The 24-byte buffer holds the longest 64-bit value, which has 20 digits.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
  out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

void AppendPadded(std::string& out, std::size_t n, std::size_t width) {
  // Pads only up to width, never truncating: 17 at width 3 gives 017, and 1234 stays 1234.
  for (std::size_t d = Digits(n); d < width; ++d) out.push_back('0');
  AppendNumber(out, n);
}

// Builds a file line by line with the file's line end.
class Writer {
public:
  // eol_ views a string literal, so it outlives the writer.
  explicit Writer(bool crlf) : eol_(crlf ? "\r\n" : "\n") { text_.reserve(4096); }

  void Line(std::string_view line) {
    text_.append(line);
    text_.append(eol_);
  }
  // Numbers each followed by a space, as the editor writes them.
  template <class Numbers>
  void NumberLine(const Numbers& numbers) {
    // Every number, the last included, is followed by a space, so {1, 2} writes 1, space, 2, space
    // and then the line end.
    for (auto n : numbers) {
      AppendNumber(text_, static_cast<std::uint64_t>(n));
      text_.push_back(' ');
    }
    text_.append(eol_);
  }
  void NumberLine(std::initializer_list<std::uint32_t> numbers) { NumberLine<>(numbers); }
  void Open(std::string_view name) {
    text_.push_back('[');
    text_.append(name);
    Line("]");
  }
  void Close(std::string_view name) {
    text_.append("[/");
    text_.append(name);
    Line("]");
  }
  std::string& Text() { return text_; }

private:
  std::string_view eol_;
  std::string text_;
};

}  // namespace

const char* KindName(PatchKind kind) {
  switch (kind) {
    case PatchKind::Original: return "original";
    case PatchKind::Copy: return "copy";
    case PatchKind::Duplicate: return "duplicate";
    case PatchKind::NearMiss: return "near miss";
    case PatchKind::Rejected: return "rejected";
    case PatchKind::Version: return "version";
    case PatchKind::Resave: return "re-save";
  }
  return "?";
}

const char* PackKindName(PackKind kind) {
  switch (kind) {
    case PackKind::New: return "new";
    case PackKind::LibrarySound: return "library sound";
    case PackKind::LibraryFile: return "library file";
    case PackKind::Repeat: return "repeat";
    case PackKind::Variant: return "variant";
  }
  return "?";
}

// Holds only what the module, cable and parameter dumps show. Files that share a model match in
// those dumps, and everything else comes from Write's dress key.
struct Collection::Model {
  struct Module {
    std::uint32_t type = 0, x = 0, y = 0;
    std::vector<std::uint32_t> values;
  };
  struct Area {
    std::vector<Module> modules;
    std::vector<std::array<std::uint32_t, 7>> cables;
  };
  Area areas[2];  // poly, mono
};

// Of each chain's fifteen files, the first twelve are versions and the rest re-saves. The first
// eight patches are originals, so Source always has an earlier patch to pick. One draw then splits
// the rest: 10% copies, 20% duplicates, 5% near misses, 0.2% rejected, the rest originals; u =
// 0.32 gives a near miss.
PatchKind Collection::Kind(std::size_t i) const {
  if (i >= count_) return FileInChain(i) < kChainVersions ? PatchKind::Version : PatchKind::Resave;
  if (i < 8) return PatchKind::Original;
  const double u = StreamFor(seed_, i, kKind).Unit();
  if (u < 0.10) return PatchKind::Copy;
  if (u < 0.30) return PatchKind::Duplicate;
  if (u < 0.35) return PatchKind::NearMiss;
  if (u < 0.352) return PatchKind::Rejected;
  return PatchKind::Original;
}

// A re-save draws any of the chain's twelve versions, so one version may be re-saved twice and
// another never.
std::size_t Collection::VersionOf(std::size_t i) const {
  const std::size_t file = FileInChain(i);
  if (file < kChainVersions) return file;
  return StreamFor(seed_, i, kSource).Below(kChainVersions);
}

// The source may itself be a copy or a rejected file, but it is always a lower index, so following
// sources ends. A re-save points at its version: with count_ 100, chain 2's version 4 is 100 + 2 *
// 15 + 4 = 134.
std::size_t Collection::Source(std::size_t i) const {
  switch (Kind(i)) {
    case PatchKind::Copy:
    case PatchKind::Duplicate:
    case PatchKind::NearMiss: return StreamFor(seed_, i, kSource).Below(i);
    case PatchKind::Resave: return count_ + ChainOf(i) * kChainFiles + VersionOf(i);
    default: return i;
  }
}

Collection::Model Collection::MakeModel(std::size_t i) const {
  const PatchKind kind = Kind(i);
  if (kind == PatchKind::Copy || kind == PatchKind::Duplicate || kind == PatchKind::Resave)
    return MakeModel(Source(i));
  if (kind == PatchKind::NearMiss) {
    Model model = MakeModel(Source(i));
    Rng rng = StreamFor(seed_, i, kNearMiss);
    Model::Area& area = model.areas[0];  // the poly area always has modules
    Model::Module& module = area.modules[rng.Below(area.modules.size())];
    std::uint32_t& value = module.values[rng.Below(module.values.size())];
    // The added amount runs from 1 to 126, never a multiple of 128, so the value always changes:
    // 100 plus 30 wraps to 2.
    value = (value + 1 + rng.Below(126u)) % 128;
    return model;
  }
  if (kind == PatchKind::Version) {
    // Enough lines that a change of one or two stays within any share a
    // search asks of the smaller patch.
    if (FileInChain(i) == 0) return Fresh(KeyFor(seed_, i, kModel), 8);
    // For files 1 to 11 the previous index is the same chain's previous version, so each version
    // carries every earlier edit, recursing at most eleven levels back to file 0.
    Model model = MakeModel(i - 1);
    Edit(model, KeyFor(seed_, i, kEdit), 1 + StreamFor(seed_, i, kNearMiss).Below(2u), false);
    return model;
  }
  // Reached only by originals and rejected files, since every other kind has returned above.
  if (shape_.nearInit) {
    // The init patch: an oscillator into an envelope into the output.
    Model model;
    Model::Area& poly = model.areas[0];
    // Modules of types 7, 23 and 4 at x 0, 1 and 2; the cables' second and fifth numbers, 1 to 2
    // and 2 to 3, are the module numbers Write assigns.
    poly.modules = {{7, 0, 0, {64, 0, 2, 0, 0, 64, 1, 0}}, {23, 1, 0, {0, 20, 100, 30, 1}}, {4, 2, 0, {100}}};
    poly.cables = {{0, 1, 0, 0, 2, 0, 0}, {0, 2, 0, 0, 3, 0, 0}};
    Rng rng = StreamFor(seed_, i, kNearMiss);
    Edit(model, KeyFor(seed_, i, kEdit), 1 + rng.Below(4u), true);
    return model;
  }
  return Fresh(KeyFor(seed_, i, kModel), 2);
}

Collection::Model Collection::Fresh(std::uint64_t key, std::uint32_t minModules) const {
  Rng rng(key);
  Model model;
  for (int a = 0; a < 2; ++a) {
    Model::Area& area = model.areas[a];
    // Poly counts are log-uniform over 2 to 100; the mono area is empty 45% of the time and
    // otherwise holds 1 to 24.
    const std::uint32_t drawn = a == 0 ? rng.LogUniform(2, 100) : (rng.Chance(0.45) ? 0 : rng.LogUniform(1, 24));
    std::uint32_t count = std::min(drawn, shape_.maxModules);
    // The cap applies first and minModules after it, so a cap of 1 with minModules 2 still gives
    // two poly modules, and the poly area is never empty.
    if (a == 0) count = std::max(count, minModules);
    area.modules.resize(count);
    for (Model::Module& module : area.modules) {
      module.type = 1 + rng.Below(110u);
      module.x = rng.Below(20u);
      module.y = rng.Below(60u);
      // The type fixes the value count, 1 to 11: type 5 gives 1 + 35 % 11 = 3.
      module.values.resize(1 + (module.type * 7) % 11);
      for (std::uint32_t& value : module.values) value = rng.Below(128u);
    }
    if (count >= 2) {
      // Between count and count + count / 2 cables, so ten modules give 10 to 15; their second and
      // fifth numbers fall in 1..count.
      const std::uint32_t cables = count + rng.Below(count / 2 + 1);
      for (std::uint32_t c = 0; c < cables; ++c)
        area.cables.push_back({rng.Below(6u), 1 + rng.Below(count), rng.Below(6u), rng.Below(2u), 1 + rng.Below(count),
                               rng.Below(6u), rng.Below(2u)});
    }
  }
  return model;
}

void Collection::Edit(Model& model, std::uint64_t key, std::uint32_t edits, bool grow) {
  Rng rng(key);
  Model::Area& area = model.areas[0];
  for (std::uint32_t e = 0; e < edits; ++e) {
    // The module is drawn before the edit kind, even for an edit that adds a module, so a key
    // always yields the same draws in the same order; poly must not be empty.
    Model::Module& module = area.modules[rng.Below(area.modules.size())];
    switch (rng.Below(grow ? 3u : 2u)) {
      case 0: {  // a knob turned: one line of the parameter dump
        std::uint32_t& value = module.values[rng.Below(module.values.size())];
        value = (value + 1 + rng.Below(126u)) % 128;
        break;
      }
      case 1:  // a module moved: one line of the module dump
        // A step of 1 to 19 modulo 20 always lands on another column.
        module.x = (module.x + 1 + rng.Below(19u)) % 20;
        break;
      default: {  // a module added and cabled in
        Model::Module added;
        added.type = 1 + rng.Below(110u);
        added.x = rng.Below(20u);
        added.y = rng.Below(60u);
        added.values.resize(1 + (added.type * 7) % 11);
        for (std::uint32_t& value : added.values) value = rng.Below(128u);
        area.modules.push_back(std::move(added));
        const auto count = static_cast<std::uint32_t>(area.modules.size());
        // The new module takes the last number, count, and is cabled to one of modules 1 to count
        // - 1 that existed before it.
        area.cables.push_back({rng.Below(6u), count, rng.Below(6u), 0, 1 + rng.Below(count - 1), rng.Below(6u), 1});
        break;
      }
    }
  }
}

// A copy returns its source's text, dress included, so it matches byte for byte; a duplicate has
// its own dress key and differs outside the dumps.
std::string Collection::Text(std::size_t i) const {
  const PatchKind kind = Kind(i);
  if (kind == PatchKind::Copy) return Text(Source(i));
  return Write(MakeModel(i), KeyFor(seed_, i, kDress), kind == PatchKind::Rejected);
}

std::string Collection::Write(const Model& model, std::uint64_t dressKey, bool rejected) {
  // Everything outside the module, cable and parameter dumps is the file's
  // own: header, notes, names, maps, custom values and line ends.
  Rng rng(dressKey);
  // Draws follow file order from one generator, so adding or moving a draw changes everything
  // after it; 70% of files get CRLF line ends.
  Writer w(rng.Chance(0.7));

  if (rng.Chance(0.03)) {
    w.Open("Info");
    w.Line("Editor=Patch Librarian 1.4");
    w.Close("Info");
  }
  w.Open("Header");
  // A rejected file has an Info= line where the Version line would be.
  if (rejected)
    w.Line("Info=exported by a bank converter, not a patch");
  else
    w.Line("Version=3.0");
  w.NumberLine({rng.Below(2u), 127 - rng.Below(8u), rng.Below(8u), 127 - rng.Below(8u), rng.Below(4u), 0, 0,
                rng.Below(2u), 600 - 10 * rng.Below(20u), 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  w.Close("Header");

  // Each per-area section starts with a flag line: 1 for poly, 0 for mono.
  auto areaFlag = [&](int a) { w.NumberLine({a == 0 ? 1u : 0u}); };
  for (int a = 0; a < 2; ++a) {
    w.Open("ModuleDump");
    areaFlag(a);
    const auto& modules = model.areas[a].modules;
    // Module, cable and parameter lines take no draws, so equal models give equal dumps whatever
    // the dress key.
    for (std::size_t m = 0; m < modules.size(); ++m)
      w.NumberLine({static_cast<std::uint32_t>(m + 1), modules[m].type, modules[m].x, modules[m].y});
    w.Close("ModuleDump");
  }
  w.Open("CurrentNoteDump");
  w.NumberLine({64 + rng.Below(3u), 0, 0, 64, 0, 0});
  w.Close("CurrentNoteDump");
  for (int a = 0; a < 2; ++a) {
    w.Open("CableDump");
    areaFlag(a);
    for (const auto& cable : model.areas[a].cables) w.NumberLine(cable);
    w.Close("CableDump");
  }
  // Reused for every module to keep one allocation: module number, type, then values.
  std::vector<std::uint32_t> numbers;
  for (int a = 0; a < 2; ++a) {
    w.Open("ParameterDump");
    areaFlag(a);
    const auto& modules = model.areas[a].modules;
    for (std::size_t m = 0; m < modules.size(); ++m) {
      numbers.assign({static_cast<std::uint32_t>(m + 1), modules[m].type});
      numbers.insert(numbers.end(), modules[m].values.begin(), modules[m].values.end());
      w.NumberLine(numbers);
    }
    w.Close("ParameterDump");
  }
  w.Open("MorphMapDump");
  w.NumberLine({rng.Below(128u), rng.Below(128u), rng.Below(128u), rng.Below(128u)});
  w.Close("MorphMapDump");
  w.Open("KeyboardAssignment");
  w.NumberLine({rng.Below(3u), rng.Below(3u), 0, 0});
  w.Close("KeyboardAssignment");
  w.Open("KnobMapDump");
  // Knob and controller lines name poly modules 1..polyModules, which needs the poly area to be
  // non-empty.
  const std::size_t polyModules = model.areas[0].modules.size();
  for (std::uint32_t k = rng.Below(7u); k > 0; --k)
    w.NumberLine({1, 1 + rng.Below(static_cast<std::uint32_t>(polyModules)), rng.Below(4u), rng.Below(18u)});
  w.Close("KnobMapDump");
  w.Open("CtrlMapDump");
  for (std::uint32_t k = rng.Below(4u); k > 0; --k)
    w.NumberLine({1 + rng.Below(119u), 1, 1 + rng.Below(static_cast<std::uint32_t>(polyModules)), rng.Below(4u)});
  w.Close("CtrlMapDump");
  for (int a = 0; a < 2; ++a) {
    w.Open("CustomDump");
    areaFlag(a);
    const auto& modules = model.areas[a].modules;
    for (std::size_t m = 0; m < modules.size(); ++m)
      if (modules[m].type % 3 == 0) w.NumberLine({static_cast<std::uint32_t>(m + 1), rng.Below(4u), rng.Below(128u)});
    w.Close("CustomDump");
  }
  std::string line;
  for (int a = 0; a < 2; ++a) {
    w.Open("NameDump");
    areaFlag(a);
    for (std::size_t m = 0; m < model.areas[a].modules.size(); ++m) {
      line.clear();
      AppendNumber(line, m + 1);
      line.push_back(' ');
      line.append(rng.Pick(kModuleNames));
      // Half the names get a digit from 1 to 9 joined directly, such as Filt2.
      if (rng.Chance(0.5)) AppendNumber(line, 1 + rng.Below(9u));
      w.Line(line);
    }
    w.Close("NameDump");
  }
  // 88% of files have Notes, with one to three lines drawn with repeats allowed.
  if (rng.Chance(0.88)) {
    w.Open("Notes");
    for (std::uint32_t k = 1 + rng.Below(3u); k > 0; --k) w.Line(rng.Pick(kNoteLines));
    w.Close("Notes");
  }
  return std::move(w.Text());
}

namespace {

std::string BaseName(std::uint64_t seed, std::size_t i) {
  Rng rng = StreamFor(seed, i, kName);
  std::string name;
  if (rng.Chance(0.8)) {
    name.append(rng.Pick(kAdjectives));
    name.push_back(' ');
  }
  name.append(rng.Pick(kNouns));
  return name;
}

}  // namespace

std::string Collection::RelativePath(std::size_t i) const {
  if (i >= count_) {
    const std::size_t chain = ChainOf(i);
    // Every file of a chain uses the base name of the chain's first file: chain 0's file 13,
    // re-saving version 5, becomes Versions/Chain 001/<name> v5 (3).pch.
    std::string path = "Versions/Chain ";
    AppendPadded(path, chain + 1, 3);
    path.push_back('/');
    path.append(BaseName(seed_, count_ + chain * kChainFiles));
    path.append(" v");
    AppendNumber(path, VersionOf(i) + 1);
    // A re-save is the editor's copy of the version's name.
    const std::size_t file = FileInChain(i);
    if (file >= kChainVersions) {
      path.append(" (");
      // Files 12, 13 and 14 get (2), (3) and (4).
      AppendNumber(path, file - kChainVersions + 2);
      path.push_back(')');
    }
    path.append(".pch");
    return path;
  }
  // Banks hold 130 patches: i = 272 is bank 2, position 12, written as Bank 003 and numbered 13.
  const std::size_t bank = i / kBankSize;
  const std::size_t position = i % kBankSize;
  std::string path;
  // Banks 7, 15, 23 and so on, shown as Bank 008, 016 and 024, go under Archive/.
  if (bank % 8 == 7) path.append("Archive/");
  path.append("Bank ");
  AppendPadded(path, bank + 1, 3);
  path.push_back('/');
  // Positions 12, 25, and so on up to 129 go under Favourites/, ten per bank.
  if (position % 13 == 12) path.append("Favourites/");

  Rng style = StreamFor(seed_, i, kNameStyle);
  // The && means only copies take this first style draw, while other patches spend their first
  // draw on the v1. choice; reordering these draws renames files.
  if (Kind(i) == PatchKind::Copy && style.Chance(0.5)) {
    path.append(BaseName(seed_, Source(i)));
    path.append(" copy");
  } else {
    path.append(BaseName(seed_, i));
  }
  // The position in the bank keeps names unique within a folder.
  if (style.Chance(0.1)) {
    path.append(" v1.");
  } else {
    path.push_back(' ');
  }
  AppendNumber(path, position + 1);
  path.append(style.Chance(0.02) ? ".PCH" : ".pch");
  return path;
}

std::int64_t Collection::ModifiedTime(std::size_t i) const {
  if (i < count_) return 0;
  const std::size_t file = FileInChain(i);
  // Chains start an hour apart and versions follow a day apart; re-saves come 10, 20 or 30 minutes
  // after their version. Chain 2, version 4, file 13 is the epoch plus 7200 + 345600 + 1200
  // seconds.
  const std::int64_t version = kChainEpoch + static_cast<std::int64_t>(ChainOf(i)) * 3600 +
                               static_cast<std::int64_t>(VersionOf(i)) * 86400;
  return file < kChainVersions ? version : version + 600 * static_cast<std::int64_t>(file - kChainVersions + 1);
}

// The salt gives pack patch j streams unrelated to those of library patch j.
std::uint64_t Pack::Key(std::size_t j, std::uint64_t stream) const { return KeyFor(seed_ ^ kPackSalt, j, stream); }

PackKind Pack::Kind(std::size_t j) const {
  // The first few are new, so that a repeat always has one to repeat.
  if (j < 4) return PackKind::New;
  // Past the first four: 40% library sounds, 5% library files, 10% repeats, 10% variants and 35%
  // new.
  const double u = Rng(Key(j, kKind)).Unit();
  if (u < 0.40) return PackKind::LibrarySound;
  if (u < 0.45) return PackKind::LibraryFile;
  if (u < 0.55) return PackKind::Repeat;
  if (u < 0.65) return PackKind::Variant;
  return PackKind::New;
}

std::size_t Pack::Source(std::size_t j) const {
  const PackKind kind = Kind(j);
  Rng rng(Key(j, kSource));
  if (kind == PackKind::New) return j;
  if (kind == PackKind::Repeat) {
    // A repeat of a library sound would be one more library sound.
    for (;;) {
      // Redraws until it finds a new patch or a variant; indices 0 to 3 are always new, so the
      // loop ends.
      const std::size_t k = rng.Below(j);
      if (const PackKind source = Kind(k); source == PackKind::New || source == PackKind::Variant) return k;
    }
  }
  for (;;) {
    const std::size_t i = rng.Below(library_.Count());
    // Redraws until it finds a library patch that is not rejected.
    if (library_.Kind(i) != PatchKind::Rejected) return i;
  }
}

Collection::Model Pack::ModelOf(std::size_t j) const {
  switch (Kind(j)) {
    // Built through the library, so the library's module cap also limits new pack patches.
    case PackKind::New: return library_.Fresh(Key(j, kModel), 2);
    case PackKind::Repeat: return ModelOf(Source(j));
    case PackKind::Variant: {
      Collection::Model model = library_.MakeModel(Source(j));
      // Applies one or two edits without growth, as the library's versions get.
      Collection::Edit(model, Key(j, kEdit), 1 + Rng(Key(j, kNearMiss)).Below(2u), false);
      return model;
    }
    default: return library_.MakeModel(Source(j));
  }
}

std::string Pack::Text(std::size_t j) const {
  const PackKind kind = Kind(j);
  if (kind == PackKind::LibraryFile) return library_.Text(Source(j));
  // Half the repeats copy the earlier file byte for byte; the rest share its model under a new
  // dress.
  if (kind == PackKind::Repeat && Rng(Key(j, kNameStyle)).Chance(0.5)) return Text(Source(j));
  return Collection::Write(ModelOf(j), Key(j, kDress), false);
}

std::string Pack::RelativePath(std::size_t j) const {
  static constexpr std::array<std::string_view, 6> kFolders = {"Bass", "Leads", "Pads", "FX", "Keys", "Sequences"};
  Rng rng(Key(j, kName));
  std::string path(rng.Pick(kFolders));
  path.push_back('/');
  // Every fifth patch (j = 4, 9, and so on) goes in More/.
  if (j % 5 == 4) path.append("More/");
  path.append(BaseName(seed_ ^ kPackSalt, j));
  path.push_back(' ');
  // The 1-based index padded to four digits keeps paths unique: j = 9 gives 0010.
  AppendPadded(path, j + 1, 4);
  path.append(".pch");
  return path;
}

std::int64_t Pack::ModifiedTime(std::size_t j) const {
  // Spreads times up to 30 days after the pack epoch, to the second.
  return kPackEpoch + static_cast<std::int64_t>(Rng(Key(j, kNameStyle)).Below(30u * 86400u));
}

}  // namespace pchdupes::bench
