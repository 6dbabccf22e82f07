// Any bytes as an art file in every form namequilt-compose reads: no reader
// may crash; what a reader accepts is whole rows; what it refuses names the
// file; and the typed form gives one row per line that is no {file} mark.
// Typed art is placed onto a disk with files, loop entries and earlier art
// (a D64 and a D81 with the same entries):
// no file's data sector is written or freed, every file entry stands exactly
// once with its bytes 2-31, and no first track/sector stands in two entries
// unless a loop entry or a {link} row made it. The bytes as names, too: the
// typed form's writer gives lines (with a row's settings, or a file's mark)
// its reader reads back as them, and every written form is written whole.
// The bytes as the pixels of a picture too, behind the PNG decoder: a cell
// that matches no glyph is refused with its place.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "art/directory_layout.h"
#include "art/editor_detect.h"
#include "art/strict_numbers.h"
#include "art/typed_text.h"
#include "base/messages.h"
#include "c64/typed_characters.h"
#include "disk/blank_disk.h"
#include "disk/directory_chain.h"
#include "disk/directory_entries.h"
#include "disk/directory_writer.h"
#include "disk_builder.h"
#include "listing/art_forms.h"
#include "platform/png_read.h"

namespace {

constexpr std::string_view kFileName = "fuzz.txt";

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "art forms: %s\n", what);
  std::abort();
}

// Lines of a typed text: after a byte order mark, each line feed ends one,
// and text after the last line feed is one more.
std::size_t typed_lines(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n';
  return lines + (!text.empty() && !text.ends_with('\n'));
}

using namequilt::DiskImage;
using namequilt::EntryBytes;

// A disk with three files, a loop entry into the second, an editor's art row
// (18/0), our own (0/0) and a scratched slot.
DiskImage disk_with_files() {
  using namequilt::testing::FileEntry;
  DiskImage image = namequilt::testing::format_blank_image();
  namequilt::testing::place_file(image, 1, 0, FileEntry{.name = "LOADER", .blocks = 3});
  namequilt::testing::place_file(
      image, 1, 1, FileEntry{.type = 0x80, .first_track = 18, .name = "EDITOR ROW", .blocks = 0});
  namequilt::testing::place_file(image, 1, 2,
                                 FileEntry{.first_track = 19, .name = "DEMO", .blocks = 40});
  namequilt::testing::place_file(image, 1, 3,
                                 FileEntry{.first_track = 19, .name = "AGAIN", .blocks = 40});
  namequilt::testing::place_file(image, 1, 4, FileEntry{.type = 0x00, .name = "GONE"});
  namequilt::testing::place_file(image, 1, 5,
                                 FileEntry{.type = 0xC1, .first_track = 20, .name = "NOTE"});
  namequilt::testing::place_file(
      image, 1, 6, FileEntry{.type = 0x82, .first_track = 0, .name = "OUR ROW", .blocks = 0});
  return image;
}

// The same entries on a D81, in its first directory sector 40/3; the
// editor's row points at its header 40/0.
DiskImage d81_with_files() {
  using namespace namequilt;
  const DiskImage d64 = disk_with_files();
  DiskImage image = format_blank_disk(kD81, false, "", "00");
  for (std::size_t slot = 0; slot < kEntriesPerSector; ++slot) {
    const auto from = directory_entry(d64, 1, slot);
    const auto to = directory_entry(image, TrackSector{40, 3}, slot);
    std::copy(from.begin() + 2, from.end(), to.begin() + 2);
    if (to[kEntryFirstTrackOffset] == 18) to[kEntryFirstTrackOffset] = 40;
  }
  return image;
}

// True for a byte of a header or BAM sector that the writer may change: the
// directory track's own BAM entry.
bool directory_track_bam_byte(const namequilt::DiskFormat& format, namequilt::TrackSector sector,
                              std::size_t offset) {
  for (const namequilt::BamRun& run : format.bam_runs()) {
    if (format.directory_track < run.first_track || format.directory_track > run.last_track) {
      continue;
    }
    const auto index = static_cast<std::size_t>(format.directory_track - run.first_track);
    const std::size_t bitmap = run.bitmap_offset + run.bitmap_stride * index;
    return (sector == run.count_sector && offset == run.count_offset + run.count_stride * index) ||
           (sector == run.bitmap_sector && offset >= bitmap && offset < bitmap + run.bitmap_bytes);
  }
  return false;
}

// Typed art placed onto the disk with files, as namequilt-compose places it.
void place_typed_art(const namequilt::ArtRows& art, bool unplaced_before,
                     const namequilt::DiskImage& original) {
  using namespace namequilt;
  DiskImage image = original;
  const DirectorySlots before = read_directory_slots(image);
  LayoutOptions options;
  options.placement.unplaced_before = unplaced_before;
  options.art_name = std::string(kFileName);
  options.disk_name = "disk.d64";
  try {
    const DirectoryLayout layout =
        lay_out_directory(before, *image.format, art.rows, art.marks, options);
    write_directory_slots(image, layout.entries, false);
  } catch (const Failure& failure) {
    if (!failure.text.starts_with(std::string(kFileName) + ":") &&
        !failure.text.starts_with("disk.d64: ")) {
      broken("a refusal of the placing names neither the art nor the disk");
    }
    if (image.bytes != original.bytes) broken("a refused placing changed the disk");
    return;
  }
  // Sectors off the directory track, and the BAM of every other track.
  const DiskFormat& format = *image.format;
  const std::size_t track_start = format.sector_offset(format.directory_track, 0);
  const std::size_t track_end = format.sector_offset(format.directory_track + 1, 0);
  if (!std::equal(image.bytes.begin(), image.bytes.begin() + track_start, original.bytes.begin()) ||
      !std::equal(image.bytes.begin() + track_end, image.bytes.end(),
                  original.bytes.begin() + track_end)) {
    broken("a sector off the directory track was written");
  }
  for (const TrackSector system : format.system_sectors()) {
    const std::size_t at = format.sector_offset(system.track, system.sector);
    for (std::size_t i = 0; i < kSectorSize; ++i) {
      if (!directory_track_bam_byte(format, system, i) &&
          image.bytes[at + i] != original.bytes[at + i]) {
        broken("the BAM of a file's track or the header changed");
      }
    }
  }
  const DirectorySlots after = read_directory_slots(image);
  for (std::size_t i = 0; i < before.entries.size(); ++i) {
    if (before.kind(i, *image.format) != EntryKind::File) continue;
    const auto same = [&](const EntryBytes& entry) {
      return std::equal(entry.begin() + 2, entry.end(), before.entries[i].begin() + 2);
    };
    if (std::count_if(after.entries.begin(), after.entries.end(), same) != 1) {
      broken("a file's entry does not stand exactly once with its bytes");
    }
  }
  const bool links = std::any_of(art.marks.begin(), art.marks.end(), [](const MarkedLine& mark) {
    return mark.kind == MarkKind::Link;
  });
  const auto starts_of = [&](const DirectorySlots& slots, TrackSector start) {
    return std::count_if(slots.entries.begin(), slots.entries.end(), [&](const EntryBytes& e) {
      return e[kEntryTypeOffset] != 0 && TrackSector{e[3], e[4]} == start;
    });
  };
  for (std::size_t i = 0; i < after.entries.size(); ++i) {
    if (after.kind(i, *image.format) != EntryKind::File) continue;
    const TrackSector start{after.entries[i][3], after.entries[i][4]};
    if (starts_of(after, start) > 1 && starts_of(before, start) < 2 && !links) {
      broken("a first track/sector stands in two entries that no loop entry or link made");
    }
  }
}

// The bytes as a decoded picture: the first gives the width (8 to 64
// pixels), each one after it a pixel, the C64 colour of its low four bits;
// a part row at the end is left off.
namequilt::RgbPicture raw_picture(std::span<const std::uint8_t> bytes, std::string_view) {
  namequilt::RgbPicture picture;
  if (bytes.empty()) return picture;
  picture.width = 8 * (bytes[0] % 8 + 1);
  picture.height = static_cast<int>((bytes.size() - 1) / static_cast<std::size_t>(picture.width));
  for (std::size_t i = 0; i < static_cast<std::size_t>(picture.width) * picture.height; ++i) {
    picture.pixels.push_back(namequilt::kPalette[bytes[1 + i] & 0x0F]);
  }
  return picture;
}

// `picture`: the refusal may be the picture reader's, whose cells have a
// place; other readers may echo any text the file holds.
void check_refusal(const namequilt::Failure& failure, std::string_view file_name, bool picture) {
  if (!failure.text.starts_with(std::string(file_name) + ":")) {
    broken("a refusal does not name the file");
  }
  if (!failure.text.ends_with('\n')) broken("a refusal does not end its line");
  if (picture && failure.text.find("matches no glyph") != std::string::npos &&
      failure.text.find(": frame 1, x ") == std::string::npos) {
    broken("a cell matching no glyph is refused without its place");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace namequilt;
  const std::span<const std::uint8_t> content(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const ArtFormat format :
       {ArtFormat::Auto, ArtFormat::Typed, ArtFormat::Numbers, ArtFormat::Binary,
        ArtFormat::Petmate, ArtFormat::CArray, ArtFormat::Screen, ArtFormat::Seq, ArtFormat::Png}) {
    for (const auto set : {CharacterSet::UpperGraphics, CharacterSet::LowerUpper}) {
      ArtReading reading;
      reading.format = format;
      reading.set = set;
      reading.decode_png = decode_png;
      try {
        const ArtRows rows = read_art(content, kFileName, reading);
        if (rows.rows.size() % 16 != 0) broken("rows are not whole");
        if (rows.format == ArtFormat::Auto) broken("no form was chosen");
        const auto file_lines = static_cast<std::size_t>(
            std::count_if(rows.marks.begin(), rows.marks.end(),
                          [](const MarkedLine& mark) { return mark.kind == MarkKind::File; }));
        if (rows.format == ArtFormat::Typed &&
            rows.rows.size() / 16 + file_lines != typed_lines(text)) {
          broken("typed rows are not one per line");
        }
        if (rows.format != ArtFormat::Typed && !rows.marks.empty()) {
          broken("marks from a form that has none");
        }
        if (format == ArtFormat::Typed && set == CharacterSet::UpperGraphics) {
          static const namequilt::DiskImage d64 = disk_with_files();
          static const namequilt::DiskImage d81 = d81_with_files();
          place_typed_art(rows, size > 0 && data[0] % 2 == 1, d64);
          place_typed_art(rows, size > 0 && data[0] % 2 == 1, d81);
        }
        const bool editor_file = editor_form_of(content, kFileName).has_value();
        if (format == ArtFormat::Auto && editor_file != is_editor_format(rows.format)) {
          broken("auto chose against the editor detection");
        }
        if (format == ArtFormat::Auto && !editor_file &&
            (rows.format == ArtFormat::Numbers) != holds_only_numbers(content)) {
          broken("auto chose against the tokens");
        }
        if (!is_editor_format(rows.format) && !rows.notices.empty()) {
          broken("notices from a form that has none");
        }
      } catch (const Failure& failure) {
        check_refusal(
            failure, kFileName,
            format == ArtFormat::Png || (format == ArtFormat::Auto && text.starts_with("\x89PNG")));
      }
    }
  }
  // The picture form's reader on the bytes as pixels: all of it or an area,
  // exact or nearest, reverse cells refused or plain.
  for (int variant = 0; variant < 8; ++variant) {
    ArtReading reading;
    reading.format = ArtFormat::Png;
    reading.decode_png = raw_picture;
    reading.matching.match = (variant & 1) != 0 ? GlyphMatch::Nearest : GlyphMatch::Exact;
    if ((variant & 2) != 0) reading.selection.reverse = ReverseCells::Plain;
    if ((variant & 4) != 0) reading.selection.area = EditorArea{1, 0, 3, 2};
    try {
      const ArtRows rows = read_art(content, "fuzz.png", reading);
      if (rows.rows.size() % 16 != 0) broken("picture rows are not whole");
      if (rows.format != ArtFormat::Png) broken("a picture was read as another form");
    } catch (const Failure& failure) {
      check_refusal(failure, "fuzz.png", true);
      if (reading.matching.match == GlyphMatch::Nearest &&
          failure.text.find("matches no glyph") != std::string::npos) {
        broken("the nearest glyph was refused");
      }
    }
  }
  // Every written form writes the bytes as names whole, in both sets.
  const std::span<const std::uint8_t> names = content.first(size - size % 16);
  for (const std::string& form : written_art_format_names()) {
    for (const auto set : {CharacterSet::UpperGraphics, CharacterSet::LowerUpper}) {
      ArtWriting writing;
      writing.format = *art_format_named(form);
      writing.set = set;
      const WrittenArt art = write_art(names, writing);
      if (!names.empty() && art.bytes.empty()) broken("a written form wrote nothing");
    }
  }
  for (std::size_t at = 0; at < size; at += 16) {
    const auto name = content.subspan(at, std::min<std::size_t>(16, size - at));
    std::span<const std::uint8_t> unpadded = name;
    while (!unpadded.empty() && unpadded.back() == 0xA0)
      unpadded = unpadded.first(unpadded.size() - 1);
    for (const auto set : {CharacterSet::UpperGraphics, CharacterSet::LowerUpper}) {
      try {
        const auto back = read_typed_line(typed_name(name, set), set, 16, "name:");
        if (!std::equal(back.begin(), back.end(), unpadded.begin(), unpadded.end())) {
          broken("a typed name reads back as other bytes");
        }
      } catch (const Failure&) {
        broken("a typed name is refused by its reader");
      }
      // As a row with settings from the bytes, and as a file's mark.
      if (name.size() < 16) continue;
      EntryBytes entry{};
      entry[kEntryTypeOffset] = name[0] == 0 ? 0x80 : name[0];
      entry[3] = name[1] % 2 == 0 ? 0 : 18;
      entry[4] = entry[3] == 0 ? name[2] : 0;
      std::copy(name.begin(), name.end(), entry.begin() + kEntryNameOffset);
      entry[kEntryBlocksOffset] = name[3];
      entry[kEntryBlocksOffset + 1] = name[4];
      const std::string line = typed_settings(settings_of_row_entry(entry)) +
                               typed_row_text(name, set) + "\n" + typed_file_mark(name, 0, set) +
                               "\n";
      try {
        const TypedArt art = read_typed_art(
            std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()),
            "row:", set);
        const RowSettings settings = art.marks.empty() || art.marks[0].kind != MarkKind::Row
                                         ? RowSettings{}
                                         : art.marks[0].settings;
        if (row_entry(art.rows, settings, RowDefaults{}) != entry) {
          broken("a row with its settings reads back as another entry");
        }
        if (art.marks.empty() || art.marks.back().kind != MarkKind::File ||
            !std::equal(art.marks.back().file.name.begin(), art.marks.back().file.name.end(),
                        unpadded.begin(), unpadded.end())) {
          broken("a file's mark reads back as another name");
        }
      } catch (const Failure& failure) {
        std::fprintf(stderr, "%s", failure.text.c_str());
        broken("a row or a file's mark is refused by its reader");
      }
    }
  }
  return 0;
}
