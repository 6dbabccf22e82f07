/*
 * Turns art and a disk image into a new disk in two steps. compose_art reads the art and refuses
 * options that do not suit it; its rows then go to compose_disk, which puts files on rows, checks
 * the room, lays out the directory and writes it into its own copy of the image. Name, ID,
 * warnings, row check and listing come after that write, because they set or read the finished
 * disk. Refusals leave as thrown Failure values, while notices pile up in the result in the order
 * the steps produce them.
 */
#include "jobs/compose_job.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "art/directory_layout.h"
#include "base/messages.h"
#include "c64/screen_codes.h"
#include "disk/blank_disk.h"
#include "disk/directory_entries.h"
#include "jobs/list_job.h"
#include "listing/basic_program.h"

namespace namequilt {
namespace {

// An option the art does not take: a command-line error, which the tool
// ends as its command line's errors end.
Failure option_refusal(const std::string& art_name, const std::string& why) {
  // Built but not thrown here: callers throw the result. The status marks it as a command-line
  // error, and the art's name goes both into the text and into the failure's place.
  Failure failure{Stream::Err, art_name + ": " + why + "\n", kCommandLineStatus};
  failure.place.file = art_name;
  return failure;
}

std::string warning(const std::string& text) {
  return "warning: " + text + "\n";
}

// "1 sector marked used" or "3 sectors marked used".
std::string sectors_marked_used(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " sector marked used" : " sectors marked used");
}

// Refuses, before anything is written, rows the directory has no room for,
// saying what fits and what reclaiming and extending would add; returns the
// entries the directory can hold. A broken chain is left to the writer, which
// names its bad link.
std::optional<std::size_t> check_directory_room(const DiskImage& image, std::size_t rows,
                                                std::size_t first_entry, const ComposeJob& job) {
  // Without --extend, the sectors off the track matter only to a refusal.
  std::optional<DirectoryRoom> room =
      directory_room(image, job.extend ? ExtensionRoom::Counted : ExtensionRoom::Skipped);
  if (!room) return std::nullopt;
  const std::size_t entries = room->entries + (job.reclaim ? room->reclaimable_entries : 0) +
                              (job.extend ? room->extension_entries : 0);
  // first_entry counts from 0, so first_entry + rows is one past the last entry needed: with 144
  // entries, 134 rows from entry 10 just fit and 135 do not. No rows always fit, wherever they
  // would start.
  if (rows == 0 || first_entry + rows <= entries) return entries;
  // The first count skipped the sectors off the track, so it is taken again here for the refusal
  // to say what --extend would add.
  if (!job.extend) room = directory_room(image, ExtensionRoom::Counted);
  throw Failure{Stream::Err, directory_room_refusal(*room, image.format->directory_track, rows,
                                                    first_entry, job.reclaim, job.extend)};
}

// Art that places files gives the whole order, and art that places none has
// no files to leave out: options that say otherwise are command-line errors.
void refuse_options_the_art_overrides(const ArtRows& art, const ComposeJob& job) {
  // This throws on every call, so the first conflict found is the only one reported.
  const auto refuse = [&](const std::string& why) { throw option_refusal(job.art_name, why); };
  const bool placed = !job.placement.places.empty();
  if (places_files(art.marks) || placed) {
    // Where the art has {file ...} marks and --place was given too, the marks are named as the
    // cause.
    const std::string how = places_files(art.marks) ? "places files with {file ...}"
                                                    : "puts files on rows with --place";
    // Table order decides which option is named: with both --start and --clear-rest given, the
    // message speaks of --start.
    const std::pair<bool, const char*> excluded[] = {
        {job.placement.start.has_value(), "--start"},
        {job.placement.after_files, "--after-files"},
        {job.placement.clear_rest, "--clear-rest"},
        {job.placement.rename_files, "--rename-files"}};
    for (const auto& [given, option] : excluded) {
      if (given) {
        refuse(how + ", so the art gives the whole order: " + option + " does not apply");
      }
    }
  } else if (job.unplaced_given) {
    refuse("places no files with {file ...} or --place: --unplaced does not apply");
  }
}

}  // namespace

std::string sector_list(std::span<const TrackSector> sectors) {
  std::string text;
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(sectors[i].track) + "/" + std::to_string(sectors[i].sector);
  }
  return text;
}

std::string reclaimed_notice(std::span<const TrackSector> reclaimed) {
  return "reclaimed " + sector_list(reclaimed) + " (marked used, unused by any file)\n";
}

std::string extended_notice(std::span<const TrackSector> extended) {
  return "directory extended into " + sector_list(extended) + " (now marked used)\n";
}

std::string track_list(std::vector<int> tracks) {
  // The runs below are found by comparing neighbours, so the tracks must be in order first; the
  // vector is taken by value and the caller's order stays as it was.
  std::sort(tracks.begin(), tracks.end());
  std::vector<std::string> runs;
  for (std::size_t i = 0; i < tracks.size();) {
    // Stretches `last` while each track is one more than the one before, then goes on after the
    // run. Tracks 5, 1, 3, 2 sort to 1, 2, 3, 5 and give the runs "1-3" and "5". A repeated track
    // is not one more than its neighbour, so it starts a run of its own.
    std::size_t last = i;
    while (last + 1 < tracks.size() && tracks[last + 1] == tracks[last] + 1) ++last;
    std::string run = std::to_string(tracks[i]);
    if (last > i) {
      run += '-';
      run += std::to_string(tracks[last]);
    }
    runs.push_back(std::move(run));
    i = last + 1;
  }
  std::string text;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    // Only the last run is joined with "and": three runs read "1-3, 5 and 7", two read "1-3 and
    // 5", and a single run has no separator.
    if (r > 0) text += r + 1 == runs.size() ? " and " : ", ";
    text += runs[r];
  }
  return text;
}

std::string directory_room_refusal(const DirectoryRoom& room, int track, std::size_t rows,
                                   std::size_t first_entry, bool reclaim, bool extend) {
  // The same sum as in check_directory_room; the two must stay alike, or the message would state a
  // room other than the one the rows were refused for.
  const std::size_t entries = room.entries + (reclaim ? room.reclaimable_entries : 0) +
                              (extend ? room.extension_entries : 0);
  // The counts are unsigned, so a start at or past the end needs this guard: 144 entries with a
  // start at 150 give 0, where plain subtraction would wrap to a huge number.
  const std::size_t fit = entries > first_entry ? entries - first_entry : 0;
  std::string text = "Not enough room on track " + std::to_string(track) + " for " +
                     std::to_string(rows) + (rows == 1 ? " row: " : " rows: ") +
                     std::to_string(fit) + (fit == 1 ? " fits" : " fit");
  // What fits is said with the options it counts; each option not given
  // then says on its own what it would add.
  if (reclaim && extend) {
    text += " with --reclaim and --extend";
  } else if (reclaim) {
    text += " with --reclaim";
  } else if (extend) {
    text += " with --extend";
  }
  const std::size_t empty = room.reclaimable_sectors;
  const std::string empty_ones =
      sectors_marked_used(empty) + (empty == 1 ? " holds nothing" : " hold nothing");
  // With --reclaim these sectors are already part of what fits, so they are only explained;
  // without it they are offered as further room. If there are none, neither text appears.
  if (reclaim && empty > 0) {
    text += " (" + empty_ones + ", all taken)";
  } else if (!reclaim && empty > 0) {
    text += "; --reclaim would make room for " + std::to_string(room.reclaimable_entries) +
            " more (" + empty_ones + ")";
  }
  const std::string off_track = "off track " + std::to_string(track);
  // An --extend that gained nothing gets its reason: either no sector on the tracks looked at is
  // free, or some are free but hold bytes or are reached by a file. Had it gained entries, they
  // would already be counted in what fits.
  if (extend && room.extension_entries == 0) {
    const std::string tracks = room.extension_tracks.size() == 1 ? "track " : "tracks ";
    text += "; --extend found no sector " + off_track + ": ";
    text += room.extension_free_sectors == 0
                ? "none on " + tracks + track_list(room.extension_tracks) + " is free"
                : "no free sector on " + tracks + track_list(room.extension_tracks) +
                      " is empty (all zeros or the format's fill) and unused by any file";
  } else if (!extend && room.extension_entries > 0) {
    text += "; --extend would make room for " + std::to_string(room.extension_entries) + " more " +
            off_track;
  }
  // Said whichever options are given, since no option takes these sectors.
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
    if (form_takes_option(art.format, option)) continue;
    throw option_refusal(job.art_name, std::string("read as ") + art_format_name(art.format) +
                                           ", which " + option + " does not apply to: it is for " +
                                           forms_taking_option(option));
  }
  refuse_options_the_art_overrides(art, job);
  composed.notices = art.notices;
  if (job.verbose) {
    // Rows lie end to end in one byte vector, kRowLength bytes each, so the row count comes from a
    // division.
    const std::size_t rows = art.rows.size() / kRowLength;
    char line[64];
    std::snprintf(line, sizeof line, ": read as %s, %zu row%s\n", art_format_name(art.format), rows,
                  rows == 1 ? "" : "s");
    // The art's name is put in front outside the fixed buffer, so its length cannot cut the line
    // short.
    composed.notices.push_back(job.art_name + line);
  }
  return composed;
}

std::vector<list::DrawnRow> drawn_rows(const ArtRows& art, std::span<const std::size_t> slots) {
  std::vector<list::DrawnRow> rows(art.rows.size() / kRowLength);
  for (const MarkedLine& mark : art.marks) {
    // A {file} mark stands for a file and not for a drawn row, so its settings are left out here.
    if (mark.kind != MarkKind::File && mark.settings.nocheck) {
      rows[mark.row].check = list::RowCheck::Meant;
    }
  }
  for (const TypedControl& control : art.controls) {
    if (control.row < rows.size())
      rows[control.row].named_controls.emplace_back(control.index, control.name);
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // `slots` needs an element for each art row, as it is indexed without a check.
    rows[r].slot = slots[r];
    std::copy_n(art.rows.begin() + static_cast<std::ptrdiff_t>(r * kRowLength), kRowLength,
                rows[r].bytes.begin());
    // Art without colours leaves the row's colours unset, which keeps it apart from a row that has
    // colours to compare.
    if (art.colours.empty()) continue;
    auto& colours = rows[r].colours.emplace();
    for (std::size_t k = 0; k < kRowLength; ++k) {
      colours[k] = static_cast<Colour>(art.colours[r * kRowLength + k]);
    }
  }
  return rows;
}

ComposedDisk compose_disk(const ArtRows& drawn_art, DiskImage image, const ComposeJob& job) {
  ComposedDisk composed;
  // Set before the first read of the directory, since the mode decides how the image is read in
  // every later step.
  image.double_sided_mode = job.double_sided;
  const DirectorySlots slots =
      with_context(job.disk_name, [&] { return read_directory_slots(image); });
  // Files put on rows by --place or found by their names stand in place of
  // those rows, as {file} marks would.
  const CharacterSet names_set =
      job.lower || drawn_art.lower_set ? CharacterSet::LowerUpper : CharacterSet::UpperGraphics;
  const FilesOnRows files = files_on_rows(slots, *image.format, drawn_art.rows, drawn_art.marks,
                                          job.placement, names_set);
  // The copy is changed while drawn_art stays as drawn, because the colours and controls below are
  // still looked up by their original rows.
  ArtRows art = drawn_art;
  // Element r is the drawn row that now stands as row r. If it is {0, 2, 3}, drawn row 1 has gone
  // and the colours of rows 0, 2 and 3 are gathered in that order.
  const std::vector<std::size_t> drawn_row_of = put_files_on_rows(art.rows, art.marks, files);
  if (!art.colours.empty()) {
    std::vector<std::uint8_t> colours;
    for (const std::size_t r : drawn_row_of) {
      const auto row = drawn_art.colours.begin() + static_cast<std::ptrdiff_t>(r * kRowLength);
      colours.insert(colours.end(), row, row + kRowLength);
    }
    art.colours = std::move(colours);
  }
  // The named control codes follow their rows.
  std::vector<std::size_t> new_row_of(drawn_art.rows.size() / kRowLength, SIZE_MAX);
  // Turns the map round, with SIZE_MAX left for drawn rows that are gone. From {0, 2, 3} over four
  // rows comes {0, SIZE_MAX, 1, 2}: a control on drawn row 2 moves to row 1, and one on drawn row
  // 1 is dropped.
  for (std::size_t r = 0; r < drawn_row_of.size(); ++r) new_row_of[drawn_row_of[r]] = r;
  art.controls.clear();
  for (TypedControl control : drawn_art.controls) {
    if (control.row >= new_row_of.size() || new_row_of[control.row] == SIZE_MAX) continue;
    control.row = new_row_of[control.row];
    art.controls.push_back(std::move(control));
  }
  composed.notices = files.notices;
  // An editor row's trailing shifted blanks are its padding: where the row
  // is no file's name, its closing quote stands after its last drawn cell.
  if (is_editor_format(art.format)) {
    for (std::size_t r = 0; r < drawn_row_of.size(); ++r) {
      // The last cell alone tells whether a row ends in padding. The notice gives the drawn row,
      // counted from 1, so that it matches the art even after rows have gone.
      if (art.rows[r * kRowLength + kRowLength - 1] != kNamePadding) continue;
      composed.notices.push_back(
          job.art_name + ": art row " + std::to_string(drawn_row_of[r] + 1) +
          " ends in shifted blanks ($60), read as a name's padding: its closing quote stands "
          "after its last drawn character\n");
    }
  }
  // The room is checked first: for the rows from where they start, or, where
  // the art gives the order, for the rows and every file.
  const std::size_t rows = art.rows.size() / kRowLength;
  const bool ordered = places_files(art.marks);
  std::size_t first = 0;
  std::size_t needed = rows;
  if (ordered) {
    // Files already on the disk need entries beside the rows: 20 rows and 5 files need 25, counted
    // from the first entry. The comparison adds 1 for a file and 0 for anything else.
    for (std::size_t i = 0; i < slots.entries.size(); ++i) {
      needed += slots.kind(i, *image.format) == EntryKind::File;
    }
  } else if (job.placement.after_files) {
    first = first_slot_after_files(slots, *image.format);
  } else if (job.placement.start) {
    // The option counts entries from 1, the slots from 0.
    first = *job.placement.start - 1;
  }
  const std::optional<std::size_t> most_entries =
      with_context(job.disk_name, [&] { return check_directory_room(image, needed, first, job); });
  LayoutOptions layout_options;
  layout_options.placement = job.placement;
  layout_options.defaults = job.defaults;
  layout_options.art_name = job.art_name;
  layout_options.disk_name = job.disk_name;
  layout_options.set = job.reading.set;
  layout_options.most_entries = most_entries;
  DirectoryLayout layout =
      lay_out_directory(slots, *image.format, art.rows, art.marks, layout_options);
  composed.notices.insert(composed.notices.end(), layout.notices.begin(), layout.notices.end());
  // Writes the laid-out entries into this function's own image, so everything that judges the new
  // disk has to come after it.
  TakenSectors taken = with_context(job.disk_name, [&] {
    return write_directory_slots(image, layout.entries, SlotWriting{job.reclaim, job.extend});
  });
  if (!taken.passed_over.empty()) {
    const bool one = taken.passed_over.size() == 1;
    composed.notices.push_back(warning("the BAM marks " + sector_list(taken.passed_over) +
                                       " free, but a chain on the disk reaches " +
                                       (one ? "it" : "them") + "; the directory passed over " +
                                       (one ? "it" : "them")));
  }
  composed.reclaimed = std::move(taken.reclaimed);
  composed.extended = std::move(taken.extended);
  if (job.header) set_disk_name(image, *job.header);
  if (job.id) set_disk_id(image, *job.id);

  // Depends on the option alone, not on whether any sector was taken off the track.
  if (job.extend) {
    composed.notices.push_back(warning(
        "--extend puts directory sectors off track " +
        std::to_string(image.format->directory_track) +
        ": a drive that saves, scratches or validates on this disk corrupts its directory; it "
        "is for release only"));
  }
  // A 1581 is told of one accepted value ("not"), the other drives of two, with $00 as the second
  // ("neither ... nor").
  if (const DosVersionCheck dos = dos_version_check(image); !dos.drive_writes) {
    const DiskFormat& format = *image.format;
    char text[160];
    std::snprintf(text, sizeof text,
                  "the DOS version byte (%i/%i $%02X) is $%02X, %s $%02X%s; a %s will refuse to "
                  "write to this disk",
                  format.directory_track, format.header_sector,
                  static_cast<unsigned>(format.header.dos_version_offset),
                  static_cast<unsigned>(dos.version),
                  format.drive == Drive::Cbm1581 ? "not" : "neither",
                  static_cast<unsigned>(format.dos_version),
                  format.drive == Drive::Cbm1581 ? "" : " nor $00", drive_name(format.drive));
    composed.notices.push_back(warning(text));
  }
  const auto programs =
      with_context(job.disk_name, [&] { return art_programs_before_first_program(image); });
  if (!programs.empty()) {
    composed.notices.push_back(
        warning("entry " + std::to_string(programs.front()) +
                " is an art row of type PRG before the first real program; LOAD\"*\",8 would "
                "load it"));
  }
  const CharacterSet set =
      job.lower || art.lower_set ? CharacterSet::LowerUpper : CharacterSet::UpperGraphics;
  if (job.check) {
    // row_slots tells where the layout put each row, so a row is compared with the entry it really
    // went to.
    const std::vector<list::DrawnRow> rows = drawn_rows(art, layout.row_slots);
    composed.check = list::check_drawn_rows(image, rows, set);
    if (is_editor_format(art.format) && job.reading.selection.reverse == ReverseCells::Plain) {
      composed.check->notes.insert(
          composed.check->notes.begin(),
          "reverse cells are compared as the plain characters --reverse=plain took");
    }
  }
  if (job.listing) {
    ListJob list;
    list.set = set;
    list.styled = job.styled;
    list.double_sided = job.double_sided;
    // The listing's own notices are not taken over: the one about the other mode is added below,
    // once, whether a listing, a check or both were asked for.
    ListedDisk listed = list_disk(image, list);
    composed.listing = std::move(listed.text);
    composed.listing_bad_link = listed.bad_link;
  }
  if (job.listing || job.check) {
    if (const std::optional<std::string> other = list::other_mode_notice(image)) {
      composed.notices.push_back(*other);
    }
  }
  // Moved out last, since the check, the listing and the notices above still read it.
  composed.image = std::move(image);
  return composed;
}

std::vector<std::size_t> art_programs_before_first_program(const DiskImage& image) {
  std::vector<std::size_t> entries;
  const DirectorySlots slots = read_directory_slots(image);
  for (std::size_t index = 0; index < slots.entries.size(); ++index) {
    const std::uint8_t type = slots.entries[index][kEntryTypeOffset];
    // Only closed entries of type PRG matter; others are passed by, even real files of another
    // type. With a PRG art row, a SEQ file, a PRG art row and then a real program, the result is 1
    // and 3.
    if ((type & kFileTypeBits) != kPrgType || (type & kFileClosedBit) == 0) continue;
    if (slots.kind(index, *image.format) == EntryKind::File) return entries;
    entries.push_back(index + 1);
  }
  // Reached when no real program exists; the result then holds every closed PRG art row.
  return entries;
}

}  // namespace namequilt
