#include "jobs/compose_job.h"

#include <cstdio>
#include <utility>

#include "base/messages.h"
#include "disk/blank_disk.h"
#include "jobs/list_job.h"

namespace namequilt {
namespace {

// The forms of art an option is for.
struct FormsOfOption {
  bool (*apply)(ArtFormat);
  const char* names;
};

FormsOfOption forms_of_option(std::string_view option) {
  if (option == "--width") {
    return {[](ArtFormat format) { return format == ArtFormat::Screen; }, "screen dumps"};
  }
  if (option == "--petscii") {
    return {[](ArtFormat format) {
              return format == ArtFormat::Numbers || format == ArtFormat::Binary;
            },
            "codes given as numbers or bytes (numbers, binary)"};
  }
  if (option == "--match" || option == "--background") {
    return {[](ArtFormat format) { return format == ArtFormat::Png; }, "pictures (png)"};
  }
  return {is_editor_format, "editor files (petmate, c-array, screen, seq, png)"};
}

std::string warning(const std::string& text) {
  return "warning: " + text + "\n";
}

// "1 sector marked used" or "3 sectors marked used".
std::string sectors_marked_used(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " sector marked used" : " sectors marked used");
}

// Refuses, before anything is written, rows the directory has no room for,
// saying what fits and what reclaiming would add. A broken chain is left to
// the writer, which names its bad link.
void check_directory_room(const DiskImage& image, std::size_t rows, std::size_t first_entry,
                          bool reclaim) {
  const std::optional<DirectoryRoom> room = directory_room(image);
  if (rows == 0 || !room) return;
  if (first_entry + rows <= room->entries + (reclaim ? room->reclaimable_entries : 0)) return;
  throw Failure{Stream::Err, directory_room_refusal(*room, image.format->directory_track, rows,
                                                    first_entry, reclaim)};
}

}  // namespace

std::string directory_room_refusal(const DirectoryRoom& room, int track, std::size_t rows,
                                   std::size_t first_entry, bool reclaim) {
  const std::size_t entries = room.entries + (reclaim ? room.reclaimable_entries : 0);
  const std::size_t fit = entries > first_entry ? entries - first_entry : 0;
  std::string text = "Not enough room on track " + std::to_string(track) + " for " +
                     std::to_string(rows) + (rows == 1 ? " row: " : " rows: ") +
                     std::to_string(fit) + (fit == 1 ? " fits" : " fit");
  const std::size_t empty = room.reclaimable_sectors;
  const std::string empty_ones =
      sectors_marked_used(empty) + (empty == 1 ? " holds nothing" : " hold nothing");
  if (reclaim) {
    text += " with --reclaim";
    if (empty > 0) text += " (" + empty_ones + ", all taken)";
  } else if (empty > 0) {
    text += "; --reclaim would make room for " + std::to_string(room.reclaimable_entries) +
            " more (" + empty_ones + ")";
  }
  const std::size_t held = room.unreached_holding_bytes;
  if (held > 0) {
    text += "; " + sectors_marked_used(held) + " that no file reaches " +
            (held == 1 ? "holds bytes, and is" : "hold bytes, and are") + " never taken";
  }
  return text + "\n";
}

ComposedArt compose_art(std::span<const std::uint8_t> content, const ComposeJob& job) {
  ComposedArt composed{read_art(content, job.art_name, job.reading), {}};
  const ArtRows& art = composed.art;
  // Options for a form the art is not in would be silently ignored: they are
  // refused as the command-line errors they are.
  for (const std::string& option : job.form_options) {
    const FormsOfOption forms = forms_of_option(option);
    if (forms.apply(art.format)) continue;
    throw Failure{Stream::Err,
                  job.art_name + ": read as " + art_format_name(art.format) + ", which " + option +
                      " does not apply to: it is for " + forms.names +
                      "\nTry 'namequilt-compose --help' for more information.\n",
                  kCommandLineStatus};
  }
  composed.notices = art.notices;
  if (job.verbose) {
    const std::size_t rows = art.rows.size() / kRowLength;
    char line[64];
    std::snprintf(line, sizeof line, ": read as %s, %zu row%s\n", art_format_name(art.format), rows,
                  rows == 1 ? "" : "s");
    composed.notices.push_back(job.art_name + line);
  }
  return composed;
}

ComposedDisk compose_disk(const ArtRows& art, DiskImage image, const ComposeJob& job) {
  ComposedDisk composed;
  with_context(job.disk_name, [&] {
    Placement placement;
    placement.keep_files = true;
    placement.reuse_art_rows = true;
    placement.clear_rest = job.clear_rest;
    placement.reclaim = job.reclaim;
    if (job.start) placement.first_entry = *job.start - 1;
    if (job.after_files) placement.first_entry = first_entry_after_files(image);
    check_directory_room(image, art.rows.size() / kRowLength, placement.first_entry, job.reclaim);
    composed.reclaimed = write_directory_art(image, art.rows, placement, job.entry);
    return 0;
  });
  if (job.header) set_disk_name(image, *job.header);
  if (job.id) set_disk_id(image, *job.id);

  if (!has_standard_dos_type(image)) {
    composed.notices.push_back(
        warning("the DOS type is not 2A; a 1541 will refuse to write to this disk"));
  }
  const auto programs =
      with_context(job.disk_name, [&] { return art_programs_before_first_program(image); });
  if (!programs.empty()) {
    composed.notices.push_back(
        warning("entry " + std::to_string(programs.front()) +
                " is an art row of type PRG before the first real program; LOAD\"*\",8 would "
                "load it"));
  }
  if (job.listing) {
    ListJob list;
    list.set = job.lower || art.lower_set ? list::CharacterSet::LowerUpper
                                          : list::CharacterSet::UpperGraphics;
    list.styled = job.styled;
    ListedDisk listed = list_disk(image, list);
    composed.listing = std::move(listed.text);
    composed.listing_bad_link = listed.bad_link;
  }
  composed.image = std::move(image);
  return composed;
}

std::vector<std::size_t> art_programs_before_first_program(const DiskImage& image) {
  std::vector<std::size_t> entries;
  const std::vector<int> chain = whole_directory_chain(image);
  for (std::size_t s = 0; s < chain.size(); ++s) {
    for (std::size_t slot = 0; slot < kEntriesPerSector; ++slot) {
      const auto entry = directory_entry(image, chain[s], slot);
      const bool shows_prg = (entry[kEntryTypeOffset] & kFileTypeBits) == kPrgType;
      if (!shows_prg || (entry[kEntryTypeOffset] & kFileClosedBit) == 0) continue;
      if (entry_holds_data(entry)) return entries;
      entries.push_back(s * kEntriesPerSector + slot + 1);
    }
  }
  return entries;
}

std::size_t first_entry_after_files(const DiskImage& image) {
  std::size_t after = 0;
  const std::vector<int> chain = whole_directory_chain(image);
  for (std::size_t s = 0; s < chain.size(); ++s) {
    for (std::size_t slot = 0; slot < kEntriesPerSector; ++slot) {
      if (entry_holds_data(directory_entry(image, chain[s], slot))) {
        after = s * kEntriesPerSector + slot + 1;
      }
    }
  }
  return after;
}

}  // namespace namequilt
