// Reading a pack of patches from an archive: which entries are taken, which
// are refused as unsafe and why, and that nothing an archive says about an
// entry's size is believed. The zip reader's archives are made byte by byte
// here, so that they can lie; on Linux, libarchive's writer makes the
// archives of the kinds only libarchive reads.
#include <gtest/gtest.h>
#include <zlib.h>
#ifndef _WIN32
#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <sys/stat.h>
#endif

#include <atomic>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "pack/entry_rules.h"
#include "pack/pack_reader.h"
#include "pack/zip_reader.h"
#include "test_tree.h"

namespace pchdupes {
namespace {

using testing::TempDir;

// The stop flag that every read here is given; it stays false, so a reader runs to the end, while
// StopsBetweenEntries passes true and expects EAbort.
const std::atomic<bool> kGoOn{false};
// A 1 MiB ceiling on an entry's unpacked size, passed as the readers' last argument; the 4 MiB
// deflate bomb in ZipCases is built to exceed it.
constexpr std::uint64_t kSmallLimit = std::uint64_t{1} << 20;

// --- Zip archives made byte by byte ---------------------------------------

struct ZipMember {
  std::string name;
  std::string data;
  // 8 is deflate and 0 is stored; MakeZip deflates only for 8 and writes any other method's data
  // as it is, so method 12 labels plain bytes.
  std::uint16_t method = 8;
  // The general purpose flags: the cases set bit 0 to mark an entry encrypted and bit 11 to mark
  // its name as UTF-8.
  std::uint16_t flags = 0;
  std::uint16_t madeBy = 20;  // MS-DOS: no mode in the external attributes
  // Read as a Unix mode only when madeBy names Unix; UnixMember puts the mode in the top 16 bits.
  std::uint32_t external = 0;
  std::optional<std::uint32_t> crc;          // instead of the data's own
  std::optional<std::uint64_t> claimedSize;  // instead of the data's size, in both headers
  std::optional<std::string> localName;      // instead of `name` in the local header
  std::optional<std::string> packed;         // instead of the data compressed by `method`
  std::string extra;  // in both headers
  std::uint16_t dosTime = 0;
  std::uint16_t dosDate = 0;
  bool zip64 = false;  // sizes and offset in a ZIP64 extra field
};

// Appends `value` little-endian in `width` bytes, as every zip field is stored; for example Put(s,
// 0x1234, 2) appends 0x34 and then 0x12, and higher bytes past `width` are dropped.
void Put(std::string& out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Compresses with a negative window size, which gives raw deflate with no zlib header or trailer,
// the form a zip entry carries.
std::string RawDeflate(const std::string& data) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound gives enough room that the single Z_FINISH call below must finish, so the result
  // is then cut to total_out.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::uint32_t Crc(const std::string& data) {
  return static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Builds each local header and its data in order, collects the matching central directory records
// apart, then appends that directory and the end record that points to it. Sizes, CRC and names
// can be made to lie through the member's optional fields.
std::string MakeZip(const std::vector<ZipMember>& members) {
  std::string archive;
  std::string directory;
  for (const ZipMember& member : members) {
    // An explicit `packed` wins, so damaged or cut deflate data can be stored under an honest
    // header.
    const std::string packed = member.packed ? *member.packed : member.method == 8 ? RawDeflate(member.data) : member.data;
    // The claimed size replaces only the uncompressed size; the compressed size written is always
    // that of the bytes truly stored.
    const std::uint64_t size = member.claimedSize.value_or(member.data.size());
    const std::uint32_t crc = member.crc.value_or(Crc(member.data));
    // Taken before the local header is written, so the central record can point back at this
    // entry's start.
    const std::uint64_t offset = archive.size();
    const std::string localName = member.localName.value_or(member.name);
    Put(archive, 0x04034b50, 4);
    Put(archive, 20, 2);
    Put(archive, member.flags, 2);
    Put(archive, member.method, 2);
    Put(archive, member.dosTime, 2);
    Put(archive, member.dosDate, 2);
    Put(archive, crc, 4);
    // With ZIP64 both 32-bit sizes are set to all ones, which sends a reader to the extra field
    // for the real values.
    Put(archive, member.zip64 ? 0xFFFFFFFF : packed.size(), 4);
    Put(archive, member.zip64 ? 0xFFFFFFFF : size, 4);
    std::string localExtra = member.extra;
    // The local ZIP64 field holds the two sizes only, uncompressed first, 16 bytes; the central
    // one below adds the header's offset for 24.
    if (member.zip64) {
      Put(localExtra, 0x0001, 2);
      Put(localExtra, 16, 2);
      Put(localExtra, size, 8);
      Put(localExtra, packed.size(), 8);
    }
    // The name length is that of the local name, which may differ from the central one to test a
    // reader that compares the two.
    Put(archive, localName.size(), 2);
    Put(archive, localExtra.size(), 2);
    archive += localName;
    archive += localExtra;
    archive += packed;

    std::string extra = member.extra;
    if (member.zip64) {
      Put(extra, 0x0001, 2);
      Put(extra, 24, 2);
      Put(extra, size, 8);
      Put(extra, packed.size(), 8);
      Put(extra, offset, 8);
    }
    // Central directory record: made-by, needed version, then the same flags, method, time, CRC
    // and sizes as the local header, so the two agree unless a member is set to differ.
    Put(directory, 0x02014b50, 4);
    Put(directory, member.madeBy, 2);
    Put(directory, 20, 2);
    Put(directory, member.flags, 2);
    Put(directory, member.method, 2);
    Put(directory, member.dosTime, 2);
    Put(directory, member.dosDate, 2);
    Put(directory, crc, 4);
    Put(directory, member.zip64 ? 0xFFFFFFFF : packed.size(), 4);
    Put(directory, member.zip64 ? 0xFFFFFFFF : size, 4);
    Put(directory, member.name.size(), 2);
    Put(directory, extra.size(), 2);
    Put(directory, 0, 2);  // comment
    Put(directory, 0, 2);  // disk
    Put(directory, 0, 2);  // internal attributes
    Put(directory, member.external, 4);
    // The header's offset is kept here too, or all ones when the ZIP64 field carries it.
    Put(directory, member.zip64 ? 0xFFFFFFFF : offset, 4);
    directory += member.name;
    directory += extra;
  }
  // The end record needs the directory's start; it is fixed once every local header and its data
  // are written.
  const std::uint64_t directoryAt = archive.size();
  archive += directory;
  // End of central directory record: disk numbers 0, the entry count for this disk and in total,
  // the directory's size and offset, and no comment, 22 bytes that DamageAndWhatIsNoZip edits by
  // offset.
  Put(archive, 0x06054b50, 4);
  Put(archive, 0, 2);
  Put(archive, 0, 2);
  Put(archive, members.size(), 2);
  Put(archive, members.size(), 2);
  Put(archive, directory.size(), 4);
  Put(archive, directoryAt, 4);
  Put(archive, 0, 2);
  return archive;
}

ZipMember Member(std::string name, std::string data) {
  ZipMember member;
  member.name = std::move(name);
  member.data = std::move(data);
  return member;
}

// Sets the host byte of madeBy to Unix, so a reader takes the file kind from the mode in the
// external attributes: a symbolic link, FIFO, folder or regular file.
ZipMember UnixMember(std::string name, std::string data, std::uint32_t mode) {
  ZipMember member = Member(std::move(name), std::move(data));
  member.madeBy = 3 << 8 | 30;
  member.external = mode << 16;
  return member;
}

// What a test expects of one listed entry: its name, its bytes when read,
// and a word of why it is refused or cannot be read.
struct Expected {
  std::string name;
  std::string bytes;
  std::string unsafe;   // a part of the reason; empty: safe
  std::string failure;  // a part of the reason; empty: read
};

// Compares a listing with the expected entries in order, by name, bytes, and a part of the unsafe
// and failure reasons; it stops at a count mismatch before any indexing.
void ExpectListing(const TPackListing& listing, const std::vector<Expected>& expected, const std::string& title) {
  ASSERT_EQ(listing.entries.size(), expected.size()) << title;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const TPackEntry& entry = listing.entries[i];
    const Expected& want = expected[i];
    EXPECT_EQ(entry.name, want.name) << title;
    EXPECT_EQ(entry.bytes, want.bytes) << title << ": " << want.name;
    if (want.unsafe.empty()) {
      EXPECT_EQ(entry.unsafe, "") << title << ": " << want.name;
    } else {
      // Only a substring of the reason is checked, so its wording can grow while the case still
      // names the cause.
      EXPECT_NE(entry.unsafe.find(want.unsafe), std::string::npos) << title << ": " << want.name << ": " << entry.unsafe;
    }
    if (want.failure.empty()) {
      EXPECT_EQ(entry.failure, "") << title << ": " << want.name;
    } else {
      EXPECT_NE(entry.failure.find(want.failure), std::string::npos) << title << ": " << want.name << ": " << entry.failure;
    }
  }
}

// Each name goes through UnsafeEntryName alone; a safe name gives an empty reason, an unsafe one a
// reason holding the case's word. Device names are refused with or without an extension, in any
// case and as a folder, but not when the device word is only a part of a longer name.
TEST(PackNames, UnsafeEntryNames) {
  struct Case {
    const char* title;
    std::string name;
    const char* reason;  // a part of it; empty: safe
  };
  const std::vector<Case> cases{
      {"plain", "a.pch", ""},
      {"in folders", "Bank 1/Pads/a.pch", ""},
      {"leading dot folder", "./a.pch", ""},
      {"dot in the middle", "a/./b.pch", ""},
      {"spaces inside", "a b.pch", ""},
      {"beyond ASCII", "\xC3\x89t\xC3\xA9.pch", ""},
      {"hidden", ".a.pch", ""},
      {"device name as a part", "CONSOLE.pch", ""},
      {"no device 0", "COM0.pch", ""},
      {"no device 10", "LPT10.pch", ""},
      {"empty", "", "no name"},
      {"absolute", "/abs.pch", "absolute"},
      {"climbs out", "../x.pch", ".."},
      {"climbs out inside", "a/../../x.pch", ".."},
      {"ends climbing", "a/..", ".."},
      {"backslash", "a\\b.pch", "backslash"},
      {"backslash climbing", "..\\x.pch", "backslash"},
      {"drive letter", "C:x.pch", "drive"},
      {"drive root", "c:/x.pch", "drive"},
      {"empty component", "a//b.pch", "without a name"},
      {"trailing separator", "a.pch/", "without a name"},
      {"NUL", std::string("a\0b.pch", 7), "NUL"},
      {"control character", "a\x01.pch", "control"},
      {"newline", "a\n.pch", "control"},
      {"delete", "a\x7F.pch", "control"},
      {"colon", "ab:c.pch", "':'"},
      {"star", "a*.pch", "'*'"},
      {"question mark", "a?.pch", "'?'"},
      {"quote", "a\".pch", "'\"'"},
      {"less", "a<.pch", "'<'"},
      {"greater", "a>.pch", "'>'"},
      {"bar", "a|.pch", "'|'"},
      {"trailing dot", "x.pch.", "dot or a space"},
      {"trailing space", "x.pch ", "dot or a space"},
      {"folder with trailing dot", "dir./x.pch", "dot or a space"},
      {"console", "CON.pch", "device"},
      {"console lower case", "con.pch", "device"},
      {"printer bare", "PRN", "device"},
      {"auxiliary", "Aux.pch", "device"},
      {"null with two extensions", "NUL.tar.pch", "device"},
      {"null with a space", "nul .pch", "device"},
      {"serial port", "COM1.pch", "device"},
      {"parallel port 9", "lpt9.pch", "device"},
      {"serial port superscript", "COM\xC2\xB9.pch", "device"},
      {"console input", "CONIN$.pch", "device"},
      {"device as a folder", "aux/a.pch", "device"},
  };
  for (const Case& c : cases) {
    const std::string reason = UnsafeEntryName(c.name);
    // An empty `reason` in a case means the name must be taken as safe.
    if (*c.reason == '\0') {
      EXPECT_EQ(reason, "") << c.title;
    } else {
      EXPECT_NE(reason.find(c.reason), std::string::npos) << c.title << ": " << reason;
    }
  }
}

TEST(PackNames, WellFormedUtf8) {
  struct Case {
    const char* title;
    std::string text;
    bool utf8;
  };
  // A well-formed check must reject more than bad lengths: overlong forms, surrogates and code
  // points past U+10FFFF are refused too.
  for (const Case& c : {Case{"ASCII", "a.pch", true}, Case{"two bytes", "\xC3\xA9", true},
                        Case{"three bytes", "\xE2\x82\xAC", true}, Case{"four bytes", "\xF0\x9F\x8E\xB9", true},
                        Case{"code page 437 e acute", "\x82t\x82", false}, Case{"cut short", "\xC3", false},
                        Case{"overlong slash", "\xC0\xAF", false}, Case{"overlong three bytes", "\xE0\x80\xAF", false},
                        Case{"surrogate", "\xED\xA0\x80", false}, Case{"past U+10FFFF", "\xF4\x90\x80\x80", false},
                        Case{"lead byte alone in the middle", "a\xE2" "b", false}}) {
    EXPECT_EQ(pack::IsUtf8(c.text), c.utf8) << c.title;
  }
}

TEST(ZipReader, Cp437NamesBecomeUtf8) {
  struct Case {
    const char* title;
    std::string cp437;
    std::string utf8;
  };
  // Each byte above the ASCII range maps to one character that takes two or three bytes in UTF-8,
  // so the output may be longer than the input.
  for (const Case& c : {Case{"ASCII stays", "Pad 1.pch", "Pad 1.pch"}, Case{"first of the table", "\x80", "\xC3\x87"},
                        Case{"e acute", "\x82t\x82", "\xC3\xA9t\xC3\xA9"},
                        Case{"box drawing, three bytes", "\xC9\xCD\xBB", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"},
                        Case{"sharp s", "\xE1", "\xC3\x9F"}, Case{"peseta", "\x9E", "\xE2\x82\xA7"},
                        Case{"last: no-break space", "\xFF", "\xC2\xA0"}}) {
    EXPECT_EQ(pack::Cp437ToUtf8(c.cp437), c.utf8) << c.title;
  }
}

// One crafted archive and the listing it must give, with entries that are not patches or are
// folders left out of `expected`.
struct ZipCase {
  const char* title;
  std::vector<ZipMember> members;
  std::vector<Expected> expected;
  // libarchive reads these otherwise, and no less safely: it takes every
  // zip entry but a folder and a link for a regular file, a backslash for
  // a separator, and the local header's name for the entry's.
  bool zipReaderOnly = false;
};

// Info-ZIP's extra field that gives a name in UTF-8 for the one whose checksum it holds.
std::string UnicodePath(const std::string& forName, const std::string& utf8) {
  // The field's data is a version byte, the CRC-32 of the header's own name, then the UTF-8 name,
  // so its length is 5 plus the name's; a reader uses the UTF-8 name only while that CRC matches.
  std::string field;
  Put(field, 0x7075, 2);
  Put(field, 5 + utf8.size(), 2);
  Put(field, 1, 1);
  Put(field, Crc(forName), 4);
  return field + utf8;
}

// Takes a copy, lets a captureless lambda change it, and returns it, so ZipCases can set a
// member's odd fields inline.
ZipMember With(ZipMember member, void (*change)(ZipMember&)) {
  change(member);
  return member;
}

// 77 bytes with repeated text so deflate shrinks them; that length differs from the 5, 10 and 4096
// bytes that cases claim instead.
const std::string kPatch = "[Header]\nVersion=1\n[Notes]\nA pad with a long tail, a long tail, a long tail.\n";

std::vector<ZipCase> ZipCases() {
  // Four times the limit in zeros, which deflate packs very small: a bomb whose packed size says
  // nothing about what it unpacks to.
  const std::string zeros(4 * kSmallLimit, '\0');
  // A truthful 4 MiB size is refused from the header alone; a claim of 100 bytes must stop the
  // inflate once output passes the claim. In the stale UTF-8 case the extra field's CRC is of
  // another name, so the code page name is decoded instead. x.pch. is listed because without its
  // trailing dot it ends like a patch, while x.txt. is left out.
  return {
      {"stored and deflated entries are read whole, other names and folders left out",
       {With(Member("a.pch", kPatch), [](ZipMember& m) { m.method = 0; }), Member("B.PCH", kPatch + "x"),
        Member("notes.txt", "text"), Member("Bank/", ""), Member("Bank/c.pch", "c"), Member("empty.pch", "")},
       {{"a.pch", kPatch, "", ""}, {"B.PCH", kPatch + "x", "", ""}, {"Bank/c.pch", "c", "", ""}, {"empty.pch", "", "", ""}}},
      {"a name flagged UTF-8 is taken as it is, another is read in code page 437",
       {With(Member("\xC3\xA9t\xC3\xA9.pch", "u"), [](ZipMember& m) { m.flags = 1 << 11; }), Member("\x82t\x82.pch", "c")},
       {{"\xC3\xA9t\xC3\xA9.pch", "u", "", ""}, {"\xC3\xA9t\xC3\xA9.pch", "c", "", ""}}},
      {"a UTF-8 name beside a code page one is taken while it belongs to it",
       {With(Member("\x82.pch", "fresh"), [](ZipMember& m) { m.extra = UnicodePath(m.name, "\xC3\xA8.pch"); }),
        With(Member("\x82.pch", "stale"), [](ZipMember& m) { m.extra = UnicodePath("old.pch", "\xC3\xA8.pch"); })},
       {{"\xC3\xA8.pch", "fresh", "", ""}, {"\xC3\xA9.pch", "stale", "", ""}}},
      {"a stored entry whose size is not its data's",
       {With(Member("a.pch", kPatch), [](ZipMember& m) { m.method = 0; m.claimedSize = 5; })},
       {{"a.pch", "", "does not match", ""}}},
      {"a deflated entry that unpacks to more than its header says",
       {With(Member("a.pch", kPatch), [](ZipMember& m) { m.claimedSize = 10; })}, {{"a.pch", "", "does not match", ""}}},
      {"a deflated entry that unpacks to less than its header says",
       {With(Member("a.pch", kPatch), [](ZipMember& m) { m.claimedSize = 4096; })}, {{"a.pch", "", "does not match", ""}}},
      {"a deflate bomb that says its size is refused before it is unpacked",
       {Member("bomb.pch", zeros)}, {{"bomb.pch", "", "unpacks to more than 1 MiB", ""}}},
      {"a deflate bomb that claims a small size is stopped while unpacking",
       {With(Member("bomb.pch", zeros), [](ZipMember& m) { m.claimedSize = 100; })},
       {{"bomb.pch", "", "does not match", ""}}},
      {"a checksum that does not match", {With(Member("a.pch", kPatch), [](ZipMember& m) { m.crc = 1234; })},
       {{"a.pch", "", "", "CRC-32"}}},
      {"an encrypted entry is never unpacked", {With(Member("a.pch", kPatch), [](ZipMember& m) { m.flags = 1; })},
       {{"a.pch", "", "encrypted", ""}}},
      {"a symbolic link made on Unix, a file and a folder",
       {UnixMember("link.pch", "/etc/passwd", 0120777), UnixMember("file.pch", "f", 0100644),
        UnixMember("Bank", "", 0040755)},
       {{"link.pch", "", "symbolic link", ""}, {"file.pch", "f", "", ""}}},
      {"a FIFO made on Unix", {UnixMember("fifo.pch", "", 0010644)}, {{"fifo.pch", "", "not a regular file", ""}}, true},
      {"a method other than stored and deflate", {With(Member("a.pch", kPatch), [](ZipMember& m) { m.method = 12; })},
       {{"a.pch", "", "", "method this build does not read (12)"}}},
      {"unsafe names are listed and never unpacked, also one that would end like a patch's",
       {Member("../x.pch", "1"), Member("/abs.pch", "2"), Member("CON.pch", "4"), Member("x.pch.", "5"),
        Member("x.txt.", "6"), Member("ok.pch", "7")},
       {{"../x.pch", "", "..", ""}, {"/abs.pch", "", "absolute", ""}, {"CON.pch", "", "device", ""},
        {"x.pch.", "", "dot or a space", ""}, {"ok.pch", "7", "", ""}}},
      {"a backslash in a name", {Member("a\\b.pch", "3"), Member("..\\x.pch", "4")},
       {{"a\\b.pch", "", "backslash", ""}, {"..\\x.pch", "", "backslash", ""}}, true},
      {"a local header that names the entry otherwise",
       {With(Member("a.pch", kPatch), [](ZipMember& m) { m.localName = "../a.pch"; })},
       {{"a.pch", "", "", "local header"}}, true},
      {"ZIP64 sizes and offset", {With(Member("a.pch", kPatch), [](ZipMember& m) { m.zip64 = true; })},
       {{"a.pch", kPatch, "", ""}}},
      {"damaged deflate data",
       {With(Member("a.pch", kPatch), [](ZipMember& m) { m.packed = std::string("\xFF\xFF\xFF\xFF", 4); })},
       {{"a.pch", "", "", "damaged"}}},
      {"deflate data cut short",
       {With(Member("a.pch", kPatch), [](ZipMember& m) { m.packed = RawDeflate(m.data).substr(0, 10); })},
       {{"a.pch", "", "", "damaged"}}},
  };
}

TEST(ZipReader, EntriesAsTheArchiveHasThem) {
  for (const ZipCase& c : ZipCases()) {
    // Recursive, with the 1 MiB limit, so the bomb cases meet a ceiling they exceed.
    ExpectListing(pack::ReadZip(MakeZip(c.members), "pack.zip", true, kGoOn, kSmallLimit), c.expected, c.title);
  }
}

TEST(ZipReader, TopLevelEntriesAloneWhenNotRecursive) {
  // Without recursion only names with no folder part are listed; ./dot.pch counts as top level,
  // and a backslash is no separator to the zip reader, so a\b.pch stays top level and is listed as
  // unsafe, while ../up.pch has a folder part and is left out.
  const std::string archive =
      MakeZip({Member("top.pch", "1"), Member("./dot.pch", "2"), Member("Bank/in.pch", "3"), Member("../up.pch", "4"),
               Member("a\\b.pch", "5")});
  ExpectListing(pack::ReadZip(archive, "pack.zip", false, kGoOn),
                {{"top.pch", "1", "", ""}, {"./dot.pch", "2", "", ""}, {"a\\b.pch", "", "backslash", ""}}, "not recursive");
}

TEST(ZipReader, DatesFromTheirFields) {
  // Extended timestamp field: flag 1 says a modification time follows, as 4-byte Unix seconds.
  std::string unixTime;
  Put(unixTime, 0x5455, 2);
  Put(unixTime, 5, 2);
  Put(unixTime, 1, 1);
  Put(unixTime, 1600000000, 4);
  std::string ntfsTime;
  // NTFS field: 4 reserved bytes, then tag 1 of 24 bytes holding modification, access and creation
  // times in 100 ns units.
  Put(ntfsTime, 0x000A, 2);
  Put(ntfsTime, 32, 2);
  Put(ntfsTime, 0, 4);
  Put(ntfsTime, 1, 2);
  Put(ntfsTime, 24, 2);
  // The first term is the gap from 1601 to 1970 in those units, so the value is 1600000000 seconds
  // plus 1234567 units past the Unix epoch, that is 1600000000123456700 ns.
  Put(ntfsTime, 116444736000000000ULL + 16000000001234567ULL, 8);  // 100 ns since 1601
  Put(ntfsTime, 0, 8);
  Put(ntfsTime, 0, 8);

  ZipMember dos = Member("dos.pch", "d");
  // DOS date packs years since 1980 from bit 9, month from bit 5 and day in the low bits, here
  // 2020-09-13; the time packs hour, minute and seconds halved, here 12:26:40.
  dos.dosDate = static_cast<std::uint16_t>((2020 - 1980) << 9 | 9 << 5 | 13);
  dos.dosTime = static_cast<std::uint16_t>(12 << 11 | 26 << 5 | 40 / 2);
  ZipMember unix = Member("unix.pch", "u");
  unix.extra = unixTime;
  // The Unix field must win over this DOS date, and in the next member the NTFS field must win
  // over the Unix one, since it keeps sub-second time.
  unix.dosDate = dos.dosDate;
  ZipMember ntfs = Member("ntfs.pch", "n");
  ntfs.extra = unixTime + ntfsTime;
  const TPackListing listing = pack::ReadZip(MakeZip({dos, unix, ntfs, Member("none.pch", "")}), "pack.zip", true, kGoOn);
  ASSERT_EQ(listing.entries.size(), 4u);

  // A DOS time has no zone and is read as local time, so the expectation goes through mktime;
  // tm_year counts from 1900 and tm_mon from 0, giving 2020 and September, and tm_isdst -1 lets
  // mktime pick daylight saving.
  std::tm local{};
  local.tm_year = 120;
  local.tm_mon = 8;
  local.tm_mday = 13;
  local.tm_hour = 12;
  local.tm_min = 26;
  local.tm_sec = 40;
  local.tm_isdst = -1;
  EXPECT_EQ(listing.entries[0].modifiedNs, std::int64_t{std::mktime(&local)} * 1'000'000'000);
  EXPECT_EQ(listing.entries[1].modifiedNs, std::int64_t{1600000000} * 1'000'000'000);
  EXPECT_EQ(listing.entries[2].modifiedNs, std::int64_t{1600000000123456700});
  // No extra field and an all-zero DOS date and time must give 0.
  EXPECT_EQ(listing.entries[3].modifiedNs, 0);
}

TEST(ZipReader, DamageAndWhatIsNoZip) {
  // A directory cut after its first entry keeps that entry and says why the rest is missing.
  std::string archive = MakeZip({Member("a.pch", "1"), Member("b.pch", "2")});
  // rfind finds the name in the central directory, the later of its two copies, and a central
  // record's fixed part is 46 bytes, so this is the start of that record's signature, which is
  // then broken.
  const std::size_t second = archive.rfind("b.pch") - 46;
  archive[second] = 'X';
  const TPackListing cut = pack::ReadZip(archive, "pack.zip", true, kGoOn);
  ExpectListing(cut, {{"a.pch", "1", "", ""}}, "cut directory");
  EXPECT_NE(cut.damaged.find("after its first 1 entries"), std::string::npos) << cut.damaged;

  struct Case {
    const char* title;
    std::string bytes;
    const char* reason;
  };
  std::string split = MakeZip({Member("a.pch", "1")});
  // Offset 4 of the 22-byte end record is this disk's number; 1 marks an archive split over parts.
  split[split.size() - 22 + 4] = 1;  // this disk's number
  std::string outside = MakeZip({Member("a.pch", "1")});
  // Offset 16 holds the directory's offset, low byte first; 0x7F there points beyond the end of a
  // one-entry archive this small.
  outside[outside.size() - 22 + 16] = '\x7F';  // the directory's offset
  for (const Case& c : {Case{"a patch file", kPatch, "not a zip archive"}, Case{"nothing", "", "not a zip archive"},
                        Case{"split in parts", split, "several parts"}, Case{"directory outside", outside, "outside"}}) {
    // Each of these bytes must throw EInOutError naming the given path, rather than give an empty
    // listing.
    try {
      pack::ReadZip(c.bytes, "pack.zip", true, kGoOn);
      ADD_FAILURE() << c.title << ": read";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.Facts().path, "pack.zip") << c.title;
      EXPECT_NE(error.Facts().reason.find(c.reason), std::string::npos) << c.title << ": " << error.what();
    }
  }
}

TEST(ZipReader, StopsBetweenEntries) {
  // A stop flag already set makes the read abort with EAbort instead of returning a partial
  // listing.
  const std::atomic<bool> stop{true};
  EXPECT_THROW(pack::ReadZip(MakeZip({Member("a.pch", "1")}), "pack.zip", true, stop), EAbort);
}

// --- ReadArchive on files, on every system ---------------------------------

TEST(PackReader, ReadsAZipFileAndRefusesWhatIsNoArchive) {
  const TempDir dir;
  const std::string zip = dir.Write("pack.zip", MakeZip({Member("a.pch", kPatch), Member("Bank/b.pch", "b")}));
  const std::string patch = dir.Write("a.pch", kPatch);
  // IsReadableArchive answers false for a patch file, a folder and a missing path rather than
  // throwing.
  EXPECT_TRUE(IsReadableArchive(zip));
  EXPECT_FALSE(IsReadableArchive(patch));
  EXPECT_FALSE(IsReadableArchive(dir.str()));
  EXPECT_FALSE(IsReadableArchive(dir / "missing.zip"));
  ExpectListing(ReadArchive(zip, true, kGoOn), {{"a.pch", kPatch, "", ""}, {"Bank/b.pch", "b", "", ""}}, "zip file");
  EXPECT_NE(ReadableArchiveKinds().find("zip"), std::string::npos);

  try {
    ReadArchive(patch, true, kGoOn);
    ADD_FAILURE() << "a patch read as an archive";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.Facts().path, patch);
    // The refusal names every kind this build reads, as ReadableArchiveKinds gives them.
    EXPECT_NE(error.Facts().reason.find("not an archive this build reads (" + ReadableArchiveKinds() + ")"),
              std::string::npos)
        << error.what();
  }
  // A download cut off after its first bytes: a zip by its start, with no entry to read.
  EXPECT_THROW(ReadArchive(dir.Write("cut.zip", "PK\x03\x04 and nothing of an entry"), true, kGoOn), EInOutError);
  // A missing path and a folder throw EInOutError as well, and a set stop flag aborts a read from
  // a file as it does from bytes.
  EXPECT_THROW(ReadArchive(dir / "missing.zip", true, kGoOn), EInOutError);
  EXPECT_THROW(ReadArchive(dir.str(), true, kGoOn), EInOutError);
  const std::atomic<bool> stop{true};
  EXPECT_THROW(ReadArchive(zip, true, stop), EAbort);
}

// The crafted archives through ReadArchive: whatever reads them on this
// system, nothing that lies or is damaged is ever given as safe bytes.
TEST(PackReader, NothingDoubtfulIsGivenAsBytes) {
  const TempDir dir;
  for (const ZipCase& c : ZipCases()) {
#ifndef _WIN32
    // Outside Windows another reader may handle these zips, and these cases are ones it reads
    // otherwise, as ZipCase notes.
    if (c.zipReaderOnly) continue;
#endif
    const std::string zip = dir.Write("pack.zip", MakeZip(c.members));
    // Only names, bytes and whether an entry is refused must match; a refusal may be given as
    // unsafe by one reader and as a failure by another.
    const TPackListing listing = ReadArchive(zip, true, kGoOn, kSmallLimit);
    ASSERT_EQ(listing.entries.size(), c.expected.size()) << c.title;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const TPackEntry& entry = listing.entries[i];
      const Expected& want = c.expected[i];
      EXPECT_EQ(entry.name, want.name) << c.title;
      EXPECT_EQ(entry.bytes, want.bytes) << c.title << ": " << want.name;
      const bool refused = !entry.unsafe.empty() || !entry.failure.empty();
      EXPECT_EQ(refused, !want.unsafe.empty() || !want.failure.empty()) << c.title << ": " << want.name;
      // The unsafe reason is checked only when no failure was given, since an entry that fails to
      // read may not carry one.
      if (!want.unsafe.empty() && entry.failure.empty()) {
        // Why it is unsafe may be the name, the kind or the size: the reason must be that one.
        EXPECT_NE(entry.unsafe.find(want.unsafe), std::string::npos) << c.title << ": " << entry.unsafe;
      }
    }
  }
}

#ifndef _WIN32
// --- Linux: every kind libarchive reads -----------------------------------

struct TarMember {
  std::string name;
  std::string data;
  unsigned type = AE_IFREG;
  std::string link;  // a symbolic link's target
  std::string hardlink;
  std::int64_t seconds = 1600000000;
  long nanoseconds = 123456789;
};

TarMember File(std::string name, std::string data) {
  TarMember member;
  member.name = std::move(name);
  member.data = std::move(data);
  return member;
}

TarMember Special(std::string name, unsigned type, std::string link = "", std::string hardlink = "") {
  TarMember member;
  member.name = std::move(name);
  member.type = type;
  member.link = std::move(link);
  member.hardlink = std::move(hardlink);
  return member;
}

// An archive of `format` written by libarchive, compressed by `filter`.
// Its names are UTF-8, which libarchive takes from the thread's locale.
std::string WriteArchive(const std::string& path, int (*format)(archive*), int (*filter)(archive*),
                         const std::vector<TarMember>& members) {
  // The locale is set only for this thread and put back after writing, so libarchive stores the
  // names as UTF-8 without changing the process's locale.
  const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  EXPECT_NE(utf8, static_cast<locale_t>(nullptr));
  const locale_t previous = ::uselocale(utf8);
  archive* writer = archive_write_new();
  format(writer);
  if (filter != nullptr) filter(writer);
  EXPECT_EQ(archive_write_open_filename(writer, path.c_str()), ARCHIVE_OK) << archive_error_string(writer);
  for (const TarMember& member : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_copy_pathname(entry, member.name.c_str());
    archive_entry_set_filetype(entry, member.type);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_mtime(entry, member.seconds, member.nanoseconds);
    if (!member.link.empty()) archive_entry_copy_symlink(entry, member.link.c_str());
    if (!member.hardlink.empty()) archive_entry_copy_hardlink(entry, member.hardlink.c_str());
    // Only a regular file with no hard link target carries data; links, FIFOs and folders are
    // written with size 0.
    archive_entry_set_size(entry, member.type == AE_IFREG && member.hardlink.empty()
                                      ? static_cast<la_int64_t>(member.data.size())
                                      : 0);
    EXPECT_EQ(archive_write_header(writer, entry), ARCHIVE_OK) << member.name << ": " << archive_error_string(writer);
    if (!member.data.empty()) archive_write_data(writer, member.data.data(), member.data.size());
    archive_entry_free(entry);
  }
  // Closing finishes the archive and any compression before the file is read back; freeing alone
  // would not be enough for the tests below.
  archive_write_close(writer);
  archive_write_free(writer);
  ::uselocale(previous);
  ::freelocale(utf8);
  return path;
}

// Entries that must be refused, beside two good patches, a non-patch and a folder named like a
// patch, which must be left out.
std::vector<TarMember> HostileMembers() {
  return {File("a.pch", kPatch),
          File("Bank/b.pch", "b"),
          File("notes.txt", "n"),
          File("../x.pch", "1"),
          File("/abs.pch", "2"),
          File("a\\b.pch", "3"),
          File("CON.pch", "4"),
          File("x.pch.", "5"),
          Special("link.pch", AE_IFLNK, "/etc/passwd"),
          Special("hard.pch", AE_IFREG, "", "a.pch"),
          Special("fifo.pch", AE_IFIFO),
          Special("folder.pch", AE_IFDIR)};
}

// HostileMembers in the same order, less notes.txt and folder.pch; hard.pch is refused as a hard
// link although its type is regular.
const std::vector<Expected> kHostileListing{
    {"a.pch", kPatch, "", ""},
    {"Bank/b.pch", "b", "", ""},
    {"../x.pch", "", "..", ""},
    {"/abs.pch", "", "absolute", ""},
    {"a\\b.pch", "", "backslash", ""},
    {"CON.pch", "", "device", ""},
    {"x.pch.", "", "dot or a space", ""},
    {"link.pch", "", "symbolic link", ""},
    {"hard.pch", "", "hard link", ""},
    {"fifo.pch", "", "not a regular file", ""},
};

TEST(LibarchivePack, EveryKindOfEntryInEveryKindOfArchive) {
  const TempDir dir;
  struct Case {
    const char* title;
    int (*format)(archive*);
    int (*filter)(archive*);
  };
  // The same entries in plain, gzip, xz and zstd tar; the xz case uses GNU tar so a second tar
  // dialect is read too.
  for (const Case& c : {Case{"tar", archive_write_set_format_pax_restricted, nullptr},
                        Case{"tar.gz", archive_write_set_format_pax_restricted, archive_write_add_filter_gzip},
                        Case{"tar.xz", archive_write_set_format_gnutar, archive_write_add_filter_xz},
                        Case{"tar.zst", archive_write_set_format_pax_restricted, archive_write_add_filter_zstd}}) {
    const std::string path = WriteArchive(dir / c.title, c.format, c.filter, HostileMembers());
    EXPECT_TRUE(IsReadableArchive(path)) << c.title;
    const TPackListing listing = ReadArchive(path, true, kGoOn);
    ExpectListing(listing, kHostileListing, c.title);
    EXPECT_EQ(listing.damaged, "") << c.title;
  }
}

TEST(LibarchivePack, SevenZip) {
  // 7z keeps links but no FIFOs or hard links.
  const TempDir dir;
  const std::string path = WriteArchive(dir / "pack.7z", archive_write_set_format_7zip, nullptr,
                                        {File("a.pch", kPatch), File("Bank/b.pch", "b"), File("../x.pch", "x"),
                                         Special("link.pch", AE_IFLNK, "a.pch")});
  EXPECT_TRUE(IsReadableArchive(path));
  ExpectListing(ReadArchive(path, true, kGoOn),
                {{"a.pch", kPatch, "", ""}, {"Bank/b.pch", "b", "", ""}, {"../x.pch", "", "..", ""},
                 {"link.pch", "", "symbolic link", ""}},
                "7z");
}

TEST(LibarchivePack, DatesToTheNanosecondWhereTheArchiveKeepsThem) {
  const TempDir dir;
  // Full pax keeps the mtime's nanoseconds, so all nine digits of 123456789 must survive the read.
  const std::string path = WriteArchive(dir / "pack.tar", archive_write_set_format_pax, nullptr, {File("a.pch", "a")});
  const TPackListing listing = ReadArchive(path, true, kGoOn);
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(listing.entries[0].modifiedNs, std::int64_t{1600000000123456789});
}

TEST(LibarchivePack, TopLevelEntriesAloneWhenNotRecursive) {
  const TempDir dir;
  const std::string path = WriteArchive(dir / "pack.tar", archive_write_set_format_pax_restricted, nullptr,
                                        {File("top.pch", "1"), File("./dot.pch", "2"), File("Bank/in.pch", "3"), File("../up.pch", "4")});
  // Here ../up.pch is left out as well, as a name with a folder part.
  ExpectListing(ReadArchive(path, false, kGoOn), {{"top.pch", "1", "", ""}, {"./dot.pch", "2", "", ""}}, "not recursive");
}

TEST(LibarchivePack, TheZipReaderAndLibarchiveAgree) {
  // A zip written by libarchive, read by both readers: the Windows build's
  // results are the Linux build's. Zip has no hard links and, to
  // libarchive, no FIFOs; it reads a backslash as a separator (see ZipCase).
  const TempDir dir;
  std::vector<TarMember> members = HostileMembers();
  // Drops the hard link, the FIFO and the backslash name, which a zip cannot carry alike for both
  // readers, leaving nine members; with the UTF-8 name added and notes.txt and folder.pch
  // unlisted, eight entries remain.
  std::erase_if(members, [](const TarMember& m) {
    return !m.hardlink.empty() || m.type == AE_IFIFO || m.name.find('\\') != std::string::npos;
  });
  members.push_back(File("\xC3\xA9t\xC3\xA9.pch", "utf8"));
  const std::string path = WriteArchive(dir / "pack.zip", archive_write_set_format_zip, nullptr, members);
  const TPackListing byLibarchive = ReadArchive(path, true, kGoOn);
  const std::string bytes = testing::ReadFile(path);
  const TPackListing byZipReader = pack::ReadZip(bytes, path, true, kGoOn);
  ASSERT_EQ(byLibarchive.entries.size(), byZipReader.entries.size());
  ASSERT_EQ(byLibarchive.entries.size(), 8u);
  for (std::size_t i = 0; i < byLibarchive.entries.size(); ++i) {
    const TPackEntry& a = byLibarchive.entries[i];
    const TPackEntry& b = byZipReader.entries[i];
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.bytes, b.bytes) << a.name;
    EXPECT_EQ(a.unsafe, b.unsafe) << a.name;
    EXPECT_EQ(a.failure, b.failure) << a.name;
    // Only whole seconds are compared, since the two readers can take the time from different
    // fields with different precision.
    EXPECT_EQ(a.modifiedNs / 1'000'000'000, b.modifiedNs / 1'000'000'000) << a.name;
  }
}

TEST(LibarchivePack, Cp437NamesOfAZipBecomeUtf8) {
  const TempDir dir;
  const std::string path = dir.Write("pack.zip", MakeZip({Member("\x82t\x82.pch", "c"),
                                                           With(Member("\xC3\xA9.pch", "u"), [](ZipMember& m) { m.flags = 1 << 11; })}));
  ExpectListing(ReadArchive(path, true, kGoOn), {{"\xC3\xA9t\xC3\xA9.pch", "c", "", ""}, {"\xC3\xA9.pch", "u", "", ""}},
                "code page 437");
}

TEST(LibarchivePack, ADamagedArchiveKeepsWhatCameBeforeTheDamage) {
  const TempDir dir;
  std::vector<TarMember> members;
  // 40 files of 2000 bytes, each of one letter, so a short or mixed read shows in the bytes.
  for (int i = 0; i < 40; ++i) members.push_back(File("p" + std::to_string(i) + ".pch", std::string(2000, static_cast<char>('a' + i % 26))));
  const std::string whole = testing::ReadFile(WriteArchive(dir / "pack.tar", archive_write_set_format_pax_restricted, nullptr, members));
  // Cutting a little past the middle leaves some entries whole and one cut partway through its
  // data.
  const std::string cut = dir.Write("cut.tar", whole.substr(0, whole.size() / 2 + 700));
  const TPackListing listing = ReadArchive(cut, true, kGoOn);
  EXPECT_NE(listing.damaged, "");
  ASSERT_FALSE(listing.entries.empty());
  EXPECT_EQ(listing.entries.front().bytes, members.front().data);
  for (const TPackEntry& entry : listing.entries) {
    // An entry lying across the cut must report a failure rather than come back short.
    if (entry.failure.empty()) {
      EXPECT_EQ(entry.bytes.size(), 2000u) << entry.name;
    }
  }
}

TEST(LibarchivePack, AFifoIsNeverOpenedAndWaitedOn) {
  const TempDir dir;
  const std::string fifo = dir / "pack.zip";
  // Opening a FIFO to read would wait for a writer, so a reader that opened it would hang this
  // test; both calls must refuse it by kind.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(IsReadableArchive(fifo));
  try {
    ReadArchive(fifo, true, kGoOn);
    ADD_FAILURE() << "a FIFO read";
  } catch (const EInOutError& error) {
    EXPECT_NE(error.Facts().reason.find("not a regular file"), std::string::npos) << error.what();
  }
}
#endif

}  // namespace
}  // namespace pchdupes
