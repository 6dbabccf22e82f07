// namequilt-compose's job as one pure function over bytes: the art file's
// content and the disk in, the new disk, its listing if asked and the
// notices out. No file, process, environment or terminal is touched here;
// the tool reads the files, prints and saves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "art/directory_layout.h"
#include "art/row_marks.h"
#include "disk/directory_chain.h"
#include "disk/directory_writer.h"
#include "disk/disk_image.h"
#include "listing/art_forms.h"
#include "listing/listing_check.h"

namespace namequilt {

struct ComposeJob {
  std::string art_name;  // the art file's name, for messages
  ArtReading reading;
  // The options given that only some forms of art take, as typed.
  std::vector<std::string> form_options;
  bool verbose = false;
  std::string disk_name;  // what failures of the directory name
  Placement placement;
  bool unplaced_given = false;  // --unplaced was given
  // A full directory track may grow into sectors marked used that hold
  // nothing and that no chain reaches.
  bool reclaim = false;
  // When the directory track is full, the directory may grow off it into
  // free, unreached, empty sectors.
  bool extend = false;
  RowDefaults defaults;  // what rows' entries show where no setting says otherwise
  std::optional<std::vector<std::uint8_t>> header;  // PETSCII codes
  std::optional<std::vector<std::uint8_t>> id;
  bool listing = false;  // make the listing of the new disk
  bool lower = false;    // list it in the lower/upper case set
  bool styled = false;   // list it with SGR colours
  bool check = false;    // compare each row as drawn with what the listing shows
  // A D71 is read, placed, grown, checked and listed as a 1571 in
  // double-sided mode reads it (both sides); otherwise in 1541 mode, as a
  // C64 meets it at power-on (side 0 alone).
  bool double_sided = false;
};

// The art as read, with the lines the reading has for standard error.
struct ComposedArt {
  ArtRows art;
  std::vector<std::string> notices;  // whole lines, each with its line feed
};

// Reads the art file's content as the job says; refuses options of a form the
// art is not in, and placing options where the art's {file} marks give the
// order, as failures of status kCommandLineStatus that the tool ends as its
// command-line errors. Failures name the art file.
ComposedArt compose_art(std::span<const std::uint8_t> content, const ComposeJob& job);

struct ComposedDisk {
  DiskImage image;                     // the new disk
  std::vector<std::string> notices;    // warnings, whole lines
  std::vector<TrackSector> reclaimed;  // with job.reclaim: the sectors taken so, in order
  std::vector<TrackSector> extended;   // with job.extend: the sectors taken off the track
  std::string listing;                 // with job.listing: the new disk as listed
  // The chain link that ended the listing early: the listing stands before it.
  std::optional<BadChainLink> listing_bad_link;
  // With job.check: every row that does not show as drawn, and the notes.
  std::optional<list::CheckReport> check;
};

// The art's rows as placed, row r in entry `slots[r]` (counted from 0), as
// --check compares them; a row marked {nocheck} is meant to differ.
std::vector<list::DrawnRow> drawn_rows(const ArtRows& art, std::span<const std::size_t> slots);

// Writes the art into `image` as the job places it (files are never renamed
// unless the job allows it), sets header and ID, and lists the result if
// asked. Failures name job.disk_name, or the art file at the line of a mark.
ComposedDisk compose_disk(const ArtRows& art, DiskImage image, const ComposeJob& job);

// The refusal of rows that do not fit in the directory: how many were asked,
// how many fit from `first_entry` (with --reclaim and --extend as given),
// what --reclaim and --extend would each add, why --extend found nothing
// when it was given, and how many unreached sectors hold bytes.
std::string directory_room_refusal(const DirectoryRoom& room, int track, std::size_t rows,
                                   std::size_t first_entry, bool reclaim, bool extend = false);

// "18/4, 18/7": sectors as messages name them.
std::string sector_list(std::span<const TrackSector> sectors);

// What a run says once the disk is saved of the sectors it took:
// "reclaimed 18/2, 18/5 (marked used, unused by any file)\n"
std::string reclaimed_notice(std::span<const TrackSector> reclaimed);

// "directory extended into 17/1, 17/4 (now marked used)\n"
std::string extended_notice(std::span<const TrackSector> extended);

// "1-17 and 19-35": tracks in runs of consecutive ones, in track order.
std::string track_list(std::vector<int> tracks);

// Entries of `image` along the chain that show type PRG without being a
// program and come before the first real program, counted from 1.
std::vector<std::size_t> art_programs_before_first_program(const DiskImage& image);

}  // namespace namequilt
