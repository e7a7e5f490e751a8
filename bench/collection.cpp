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

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n); n > 0.
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(((Next() >> 32) * n) >> 32); }
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  bool Chance(double p) { return Unit() < p; }
  // Log-uniform in [low, high]: many small values, a few large ones.
  std::uint32_t LogUniform(double low, double high) {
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
enum Stream : std::uint64_t { kKind = 1, kSource, kModel, kNearMiss, kDress, kName, kNameStyle };

Rng StreamFor(std::uint64_t seed, std::size_t i, Stream stream) {
  Rng mix(seed ^ (static_cast<std::uint64_t>(i) * 0xD1B54A32D192ED03ull) ^ (stream << 56));
  mix.Next();
  return Rng(mix.Next());
}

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
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
  out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

void AppendPadded(std::string& out, std::size_t n, std::size_t width) {
  for (std::size_t d = Digits(n); d < width; ++d) out.push_back('0');
  AppendNumber(out, n);
}

// Builds a file line by line with the file's line end.
class Writer {
public:
  explicit Writer(bool crlf) : eol_(crlf ? "\r\n" : "\n") { text_.reserve(4096); }

  void Line(std::string_view line) {
    text_.append(line);
    text_.append(eol_);
  }
  // Numbers each followed by a space, as the editor writes them.
  template <class Numbers>
  void NumberLine(const Numbers& numbers) {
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
  }
  return "?";
}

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

PatchKind Collection::Kind(std::size_t i) const {
  if (i < 8) return PatchKind::Original;
  const double u = StreamFor(seed_, i, kKind).Unit();
  if (u < 0.10) return PatchKind::Copy;
  if (u < 0.30) return PatchKind::Duplicate;
  if (u < 0.35) return PatchKind::NearMiss;
  if (u < 0.352) return PatchKind::Rejected;
  return PatchKind::Original;
}

std::size_t Collection::Source(std::size_t i) const {
  switch (Kind(i)) {
    case PatchKind::Copy:
    case PatchKind::Duplicate:
    case PatchKind::NearMiss: return StreamFor(seed_, i, kSource).Below(i);
    default: return i;
  }
}

Collection::Model Collection::MakeModel(std::size_t i) const {
  const PatchKind kind = Kind(i);
  if (kind == PatchKind::Copy || kind == PatchKind::Duplicate) return MakeModel(Source(i));
  if (kind == PatchKind::NearMiss) {
    Model model = MakeModel(Source(i));
    Rng rng = StreamFor(seed_, i, kNearMiss);
    Model::Area& area = model.areas[0];  // the poly area always has modules
    Model::Module& module = area.modules[rng.Below(area.modules.size())];
    std::uint32_t& value = module.values[rng.Below(module.values.size())];
    value = (value + 1 + rng.Below(126u)) % 128;
    return model;
  }

  Rng rng = StreamFor(seed_, i, kModel);
  Model model;
  for (int a = 0; a < 2; ++a) {
    Model::Area& area = model.areas[a];
    const std::uint32_t drawn = a == 0 ? rng.LogUniform(2, 100) : (rng.Chance(0.45) ? 0 : rng.LogUniform(1, 24));
    const std::uint32_t count = std::min(drawn, maxModules_);
    area.modules.resize(count);
    for (Model::Module& module : area.modules) {
      module.type = 1 + rng.Below(110u);
      module.x = rng.Below(20u);
      module.y = rng.Below(60u);
      module.values.resize(1 + (module.type * 7) % 11);
      for (std::uint32_t& value : module.values) value = rng.Below(128u);
    }
    if (count >= 2) {
      const std::uint32_t cables = count + rng.Below(count / 2 + 1);
      for (std::uint32_t c = 0; c < cables; ++c)
        area.cables.push_back({rng.Below(6u), 1 + rng.Below(count), rng.Below(6u), rng.Below(2u), 1 + rng.Below(count),
                               rng.Below(6u), rng.Below(2u)});
    }
  }
  return model;
}

std::string Collection::Text(std::size_t i) const {
  const PatchKind kind = Kind(i);
  if (kind == PatchKind::Copy) return Text(Source(i));

  const Model model = MakeModel(i);
  // Everything outside the module, cable and parameter dumps is the file's
  // own: header, notes, names, maps, custom values and line ends.
  Rng rng = StreamFor(seed_, i, kDress);
  Writer w(rng.Chance(0.7));

  if (rng.Chance(0.03)) {
    w.Open("Info");
    w.Line("Editor=Patch Librarian 1.4");
    w.Close("Info");
  }
  w.Open("Header");
  if (kind == PatchKind::Rejected)
    w.Line("Info=exported by a bank converter, not a patch");
  else
    w.Line("Version=3.0");
  w.NumberLine({rng.Below(2u), 127 - rng.Below(8u), rng.Below(8u), 127 - rng.Below(8u), rng.Below(4u), 0, 0,
                rng.Below(2u), 600 - 10 * rng.Below(20u), 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  w.Close("Header");

  auto areaFlag = [&](int a) { w.NumberLine({a == 0 ? 1u : 0u}); };
  for (int a = 0; a < 2; ++a) {
    w.Open("ModuleDump");
    areaFlag(a);
    const auto& modules = model.areas[a].modules;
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
      if (rng.Chance(0.5)) AppendNumber(line, 1 + rng.Below(9u));
      w.Line(line);
    }
    w.Close("NameDump");
  }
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
  const std::size_t bank = i / kBankSize;
  const std::size_t position = i % kBankSize;
  std::string path;
  if (bank % 8 == 7) path.append("Archive/");
  path.append("Bank ");
  AppendPadded(path, bank + 1, 3);
  path.push_back('/');
  if (position % 13 == 12) path.append("Favourites/");

  Rng style = StreamFor(seed_, i, kNameStyle);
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

}  // namespace pchdupes::bench
