/*
 * Decides which directory entry each art row becomes and where the disk's files stand among them,
 * working on entry lists in memory. Without a {file} mark the rows are laid over the existing
 * slots; with one, a new order is built from rows and files, and the files left out go before or
 * after it. Both ways share a Layout, which holds the files, the marks that placed them and the
 * notices, and refusals are thrown as failures. Files placed by option or by matching name are
 * first found by files_on_rows, then put_files_on_rows turns them into marks that the layout can
 * read.
 */
#include "art/directory_layout.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <utility>

#include "art/art_buffer.h"
#include "base/messages.h"
#include "c64/screen_codes.h"
#include "c64/typed_characters.h"

namespace namequilt {
namespace {

// The type of a {link} row whose mark sets none. The check of the settings and the making of the
// entry both use it, so they judge and write the same type.
constexpr std::uint8_t kClosedPrgType = kFileClosedBit | kPrgType;

std::string shown_name(std::span<const std::uint8_t> entry, CharacterSet set) {
  return typed_name(entry.subspan(kEntryNameOffset, kEntryNameLength), set);
}

std::uint16_t blocks_of(const EntryBytes& entry) {
  return entry_blocks(entry);
}

// The most of the disk's files a refusal names.
constexpr std::size_t kMostNamesShown = 10;

// How many bytes must be put in, taken out or changed to make `a` into `b`.
std::size_t edit_distance(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  // One row of the usual distance table is enough: after step i, row[j] is the distance from the
  // first i bytes of `a` to the first j bytes of `b`. The start row is the cost of inserting j
  // bytes.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // At this point row[j] still holds the value of the previous step and row[j - 1] already
      // that of this one, so the old row[j] is saved first as the next diagonal. GAME to GAMES
      // gives 1, one byte put in.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// One run's layout: the disk's files, which of them are placed, and where a
// failure points.
struct Layout {
  // The three references and the pointers in `placed_by` belong to the caller's data, so a Layout
  // must not outlive the call that makes it.
  const DirectorySlots& slots;
  const DiskFormat& format;
  const LayoutOptions& options;
  // A file's number counts files only, its entry number counts slots. With art in slot 0 and files
  // in slots 1 and 2, `files` is {1, 2}, and {file #2} means files[1], shown as entry 3.
  std::vector<std::size_t> files;            // slot indices, in chain order
  std::vector<const MarkedLine*> placed_by;  // per file: the mark that placed it, if any
  std::vector<std::string> notices;

  [[noreturn]] void stop_at(const MarkedLine& mark, const std::string& what) const {
    // A mark with an origin was made from an option or a matching row and has no place in the
    // typed text, so the origin stands in for line and column.
    if (!mark.origin.empty()) throw Failure{Stream::Out, mark.origin + ": " + what + "\n"};
    stop_at_text_place(options.art_name, mark.line, mark.column, what);
  }

  std::string file_shown(std::size_t file) const {
    return std::string("\"") + shown_name(slots.entries[files[file]], options.set) + "\" (entry " +
           std::to_string(files[file] + 1) + ")";
  }

  // "; its files, nearest first: {file GAME}, ...": the disk's files as
  // --art writes them, by how few bytes must change to make `name` theirs.
  std::string nearest_files(std::span<const std::uint8_t> name) const {
    if (files.empty()) return "; the disk holds no files";
    // Padding is cut off before measuring, or it would add to the distance: XGAME to GAME is 1
    // without it, but 2 when both are padded to 16 bytes.
    const auto unpadded = [](std::span<const std::uint8_t> bytes) {
      std::size_t length = bytes.size();
      while (length > 0 && bytes[length - 1] == kNamePadding) --length;
      return bytes.first(length);
    };
    const auto wanted = unpadded(name);
    std::vector<std::pair<std::size_t, std::size_t>> by_distance;  // distance, file
    for (std::size_t f = 0; f < files.size(); ++f) {
      const auto other = unpadded(std::span<const std::uint8_t>(slots.entries[files[f]])
                                      .subspan(kEntryNameOffset, kEntryNameLength));
      by_distance.emplace_back(edit_distance(wanted, other), f);
    }
    // Only the distance is compared, and the sort is stable, so files equally near stay in
    // directory order.
    std::stable_sort(by_distance.begin(), by_distance.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text = "; its files, nearest first: ";
    const std::size_t shown = std::min(by_distance.size(), kMostNamesShown);
    for (std::size_t i = 0; i < shown; ++i) {
      const std::size_t f = by_distance[i].second;
      const auto file_name = std::span<const std::uint8_t>(slots.entries[files[f]])
                                 .subspan(kEntryNameOffset, kEntryNameLength);
      // A name that several files share is given with its file number, since file_named refuses
      // such a name as ambiguous. Zero stands for no number.
      text += (i == 0 ? "" : ", ") +
              typed_file_mark(file_name, name_is_unique(f) ? 0 : f + 1, options.set);
    }
    // With 13 files, ten are named and the text ends in " and 3 more".
    if (by_distance.size() > shown) {
      text += " and " + std::to_string(by_distance.size() - shown) + " more";
    }
    return text;
  }

  bool name_is_unique(std::size_t file) const {
    const auto name = std::span<const std::uint8_t>(slots.entries[files[file]])
                          .subspan(kEntryNameOffset, kEntryNameLength);
    return std::count_if(files.begin(), files.end(), [&](std::size_t slot) {
             return std::equal(name.begin(), name.end(),
                               slots.entries[slot].begin() + kEntryNameOffset);
           }) == 1;
  }

  // The file a mark names, as an index into `files`.
  std::size_t file_named(const MarkedLine& mark) const {
    // Number 0 means that the mark refers to the file by name. Other numbers count from 1, so #1
    // is files[0], and one past the last file is refused before it can be used as an index.
    const FileReference& reference = mark.file;
    const std::string word = mark.kind == MarkKind::File ? "{file" : "{link";
    if (reference.number != 0) {
      if (reference.number > files.size()) {
        stop_at(mark, word + " #" + std::to_string(reference.number) + "}: the disk holds " +
                          std::to_string(files.size()) + " file" + (files.size() == 1 ? "" : "s"));
      }
      return reference.number - 1;
    }
    // The name is padded to the full field so that it can be compared with whole entries. The
    // reference must hold no more than kEntryNameLength bytes.
    std::array<std::uint8_t, kEntryNameLength> name;
    name.fill(0xA0);
    std::copy(reference.name.begin(), reference.name.end(), name.begin());
    std::vector<std::size_t> matches;
    for (std::size_t f = 0; f < files.size(); ++f) {
      const EntryBytes& entry = slots.entries[files[f]];
      if (std::equal(name.begin(), name.end(), entry.begin() + kEntryNameOffset)) {
        matches.push_back(f);
      }
    }
    const std::string shown = std::string("\"") + typed_name(name, options.set) + "\"";
    if (matches.empty())
      stop_at(mark, "no file on the disk is named " + shown + nearest_files(name));
    // Taking the first of several equal names could place the wrong file, so the run stops and
    // lists the number of each match for the user to choose from.
    if (matches.size() > 1) {
      std::string numbers;
      for (const std::size_t f : matches) {
        numbers += (numbers.empty() ? "" : ", ") + std::string("{file #") + std::to_string(f + 1) +
                   "} (entry " + std::to_string(files[f] + 1) + ")";
      }
      stop_at(mark, std::to_string(matches.size()) + " files on the disk are named " + shown +
                        ": name one by its number: " + numbers);
    }
    return matches.front();
  }

  // What a row's settings may not say, as the row's entry would show it.
  void check_settings(const MarkedLine& mark) const {
    const RowSettings& settings = mark.settings;
    // Only a start written in the mark is judged here. A link's start is taken from its target
    // after this check, and would be refused by it because it does point at a file's data.
    if (settings.start) {
      const TrackSector start = *settings.start;
      // Judged by the file rule, so that every art row --art lists (one
      // pointing into the directory or at a sector the disk lacks too) can
      // be written back; the name and type do not matter here.
      const EntryBytes entry = row_entry({}, settings, options.defaults);
      if (entry_holds_file(format, entry, slots.chain)) {
        char what[200];
        std::snprintf(what, sizeof what,
                      "{start %d/%d} would load the data there: a row starts on track 0 or at a "
                      "header or BAM sector (%d/%d); a row that loads a file's data is a "
                      "{link NAME}",
                      start.track, start.sector, format.directory_track, format.header_sector);
        stop_at(mark, what);
      }
    }
    // The type the row will end up with: the mark's own, else closed PRG for a link, else the
    // default. This must stay in step with the choice made in `row`.
    const std::uint8_t type = settings.type.value_or(
        mark.kind == MarkKind::Link ? kClosedPrgType : options.defaults.type);
    // Opening a row takes away the closed bit, so a $80 type would become $00 and $C0 would become
    // $40. Any other type bit keeps the entry listed.
    if (settings.open && (type & (kFileTypeBits | 0x38)) == 0) {
      stop_at(mark,
              "{open} on a DEL row would make its type $00 (or $40), which the drive "
              "does not list as a row");
    }
  }

  // The entry of a row, with the settings its mark gives, if any.
  EntryBytes row(std::span<const std::uint8_t> rows, std::size_t r, const MarkedLine* mark) {
    const auto name = rows.subspan(r * kRowLength, kRowLength);
    if (mark == nullptr) return row_entry(name, RowSettings{}, options.defaults);
    check_settings(*mark);
    if (mark->kind != MarkKind::Link) return row_entry(name, mark->settings, options.defaults);
    const std::size_t file = file_named(*mark);
    const EntryBytes& target = slots.entries[files[file]];
    // Works on a copy, as the mark is the caller's. Type and blocks given in the mark win over the
    // target's, but the start is always replaced by the target's first track and sector.
    RowSettings settings = mark->settings;
    if (!settings.type) settings.type = kClosedPrgType;
    if (!settings.blocks) settings.blocks = blocks_of(target);
    settings.start = TrackSector{target[kEntryFirstTrackOffset], target[kEntryFirstSectorOffset]};
    EntryBytes entry = row_entry(name, settings, options.defaults);
    notices.push_back("art row " + std::to_string(r + 1) + " (line " + std::to_string(mark->line) +
                      ") loads the data of the file " + file_shown(file) +
                      ": scratching either entry on a drive frees the other's blocks\n");
    return entry;
  }

  // `start_keeps` adds the hint about --start, which fits only when the rows were cleared by
  // default and not by request.
  void say_cleared(std::size_t cleared, bool start_keeps) {
    if (cleared == 0) return;
    notices.push_back(std::to_string(cleared) + " old art row" + (cleared == 1 ? "" : "s") +
                      " after the new art's last row " + (cleared == 1 ? "is" : "are") +
                      " cleared" + (start_keeps ? "; --start keeps them" : "") + "\n");
  }

  void check_room(std::size_t entries) const {
    // `entries` is the number of slots needed, counting from the first; exactly the limit still
    // fits.
    if (entries > options.most_entries.value_or(format.max_entries)) {
      throw Failure{Stream::Out, options.disk_name + ": Not enough free sectors on track " +
                                     std::to_string(format.directory_track) + "\n"};
    }
  }
};

}  // namespace

// This picks the way the layout is made. Marks with settings or links do not count, since they
// change a row but not the order of files.
bool places_files(std::span<const MarkedLine> marks) {
  return std::any_of(marks.begin(), marks.end(),
                     [](const MarkedLine& mark) { return mark.kind == MarkKind::File; });
}

DirectoryLayout lay_out_directory(const DirectorySlots& slots, const DiskFormat& format,
                                  std::span<const std::uint8_t> rows,
                                  std::span<const MarkedLine> marks, const LayoutOptions& options) {
  Layout layout{slots, format, options, {}, {}, {}};
  for (std::size_t i = 0; i < slots.entries.size(); ++i) {
    if (slots.kind(i, format) == EntryKind::File) layout.files.push_back(i);
  }
  layout.placed_by.assign(layout.files.size(), nullptr);
  // Rows are counted in whole sixteens. In the result, row_slots[r] is the index in `entries`
  // where art row r ends up.
  const std::size_t row_count = rows.size() / kRowLength;
  DirectoryLayout result;
  // The cursor only moves forward, so marks must be sorted by row and rows asked for in rising
  // order, once each. A mark passed over unread would block the ones behind it.
  std::size_t next_mark = 0;
  // The mark of row r, if it has one; marks come in line order.
  const auto mark_of_row = [&](std::size_t r) -> const MarkedLine* {
    while (next_mark < marks.size() && marks[next_mark].kind == MarkKind::File) ++next_mark;
    if (next_mark < marks.size() && marks[next_mark].row == r) return &marks[next_mark++];
    return nullptr;
  };

  if (!places_files(marks)) {
    std::vector<EntryBytes>& entries = result.entries;
    entries = slots.entries;
    // --start counts entries from 1, so 5 means index 4. `after_files` overrides it.
    std::size_t first = options.placement.start ? *options.placement.start - 1 : 0;
    if (options.placement.after_files) first = first_slot_after_files(slots, format);
    layout.check_room(first + row_count);
    // The list only grows here: old entries beyond the art stay until the clearing below, and the
    // slots added are zeroed.
    if (entries.size() < first + row_count) entries.resize(first + row_count, EntryBytes{});
    for (std::size_t r = 0; r < row_count; ++r) {
      const std::size_t index = first + r;
      result.row_slots.push_back(index);
      // Fetched before the slot's kind is known, because the cursor has to get past this row's
      // mark in either case.
      const MarkedLine* mark = mark_of_row(r);
      // The kind is read from the old slots, not from `entries`, which this loop changes. A slot
      // past the old end counts as a blank entry.
      if (entry_kind(format, slots.entries.size() > index ? slots.entries[index] : EntryBytes{},
                     slots.chain) != EntryKind::File) {
        entries[index] = layout.row(rows, r, mark);
        continue;
      }
      if (!options.placement.rename_files) {
        throw Failure{Stream::Out,
                      options.disk_name + ": art row " + std::to_string(r + 1) +
                          " would rename the file \"" + shown_name(entries[index], options.set) +
                          "\" (entry " + std::to_string(index + 1) +
                          "): place files with {file ...} in typed art, start after them with "
                          "--after-files, or allow it with --rename-files\n"};
      }
      const auto row = rows.subspan(r * kRowLength, kRowLength);
      // Only the name field is replaced; the file keeps its type, start and block count, and so
      // its data.
      std::copy(row.begin(), row.end(), entries[index].begin() + kEntryNameOffset);
    }
    // Old art rows after the new art's last row would list after it: they
    // are cleared, unless the art starts at a given entry. Art of no rows
    // has no last row: it changes no entry (the header and ID alone).
    if (options.placement.clear_rest || (!options.placement.start && row_count > 0)) {
      std::size_t cleared = 0;
      // With 10 old slots and 3 rows from index 0, slots 3 to 9 are looked at. Files among them
      // are left alone; an art row loses its type byte, which takes it off the listing.
      for (std::size_t index = first + row_count; index < slots.entries.size(); ++index) {
        if (slots.kind(index, format) != EntryKind::ArtRow) continue;
        entries[index][kEntryTypeOffset] = 0;
        ++cleared;
      }
      layout.say_cleared(cleared, !options.placement.clear_rest);
    }
    result.notices = std::move(layout.notices);
    return result;
  }

  // The art gives the order: its rows and files, then the files it leaves out.
  std::vector<EntryBytes> placed;
  const auto place_files_before = [&](std::size_t r) {
    // The whole list is searched, so several files before the same row are appended in the order
    // of their marks.
    for (std::size_t m = 0; m < marks.size(); ++m) {
      const MarkedLine& mark = marks[m];
      if (mark.kind != MarkKind::File || mark.row != r) continue;
      const std::size_t file = layout.file_named(mark);
      // A file has one entry, and placing it again would copy that entry. The message points at
      // the earlier mark as well, by line or by origin.
      if (const MarkedLine* other = layout.placed_by[file]) {
        layout.stop_at(mark, "the file " + layout.file_shown(file) + " is placed twice: also " +
                                 (other->origin.empty() ? "on line " + std::to_string(other->line)
                                                        : "by " + other->origin));
      }
      layout.placed_by[file] = &mark;
      placed.push_back(slots.entries[layout.files[file]]);
    }
  };
  // File marks stand between rows: those before row r have row index r.
  std::vector<std::size_t> file_rows;
  for (const MarkedLine& mark : marks) {
    // Only neighbours are compared, so marks must come in row order: rows 0, 0, 3 give {0, 3}. A
    // row listed twice would have its files placed again and refused.
    if (mark.kind == MarkKind::File && (file_rows.empty() || file_rows.back() != mark.row)) {
      file_rows.push_back(mark.row);
    }
  }
  std::size_t next_file_row = 0;
  // The extra pass at r == row_count places files whose marks stand after the last art row; it
  // then stops before reading a row that is not there.
  for (std::size_t r = 0; r <= row_count; ++r) {
    if (next_file_row < file_rows.size() && file_rows[next_file_row] == r) {
      place_files_before(r);
      ++next_file_row;
    }
    if (r == row_count) break;
    layout.check_room(placed.size() + 1);
    result.row_slots.push_back(placed.size());
    placed.push_back(layout.row(rows, r, mark_of_row(r)));
  }
  std::vector<EntryBytes> unplaced;
  // Files that no mark named are gathered in directory order, so leaving a file out of the art
  // does not drop it from the disk.
  for (std::size_t f = 0; f < layout.files.size(); ++f) {
    if (layout.placed_by[f] == nullptr) unplaced.push_back(slots.entries[layout.files[f]]);
  }
  if (options.placement.unplaced_before) {
    // Files put in front push the art down: with two of them, a row recorded at slot 0 really
    // stands at slot 2.
    for (std::size_t& slot : result.row_slots) slot += unplaced.size();
  }
  placed.insert(options.placement.unplaced_before ? placed.begin() : placed.end(), unplaced.begin(),
                unplaced.end());
  // The check in the loop saw only rows and the files before them, so the full count, with
  // trailing and unplaced files, is checked once more.
  layout.check_room(placed.size());
  // The slots after the last entry placed are cleared when written: old art
  // rows there are said.
  std::size_t cleared = 0;
  for (std::size_t index = placed.size(); index < slots.entries.size(); ++index) {
    cleared += slots.kind(index, format) == EntryKind::ArtRow;
  }
  layout.say_cleared(cleared, false);
  result.entries = std::move(placed);
  result.notices = std::move(layout.notices);
  return result;
}

// Finds the art rows that stand for files, without changing `rows` or `marks`. Explicit places are
// taken first, then exact name matches if asked for. The result has the drawn rows to take out, in
// rising order, and one file mark for each.
FilesOnRows files_on_rows(const DirectorySlots& slots, const DiskFormat& format,
                          std::span<const std::uint8_t> rows, std::span<const MarkedLine> marks,
                          const Placement& placement, CharacterSet set) {
  FilesOnRows out;
  const std::size_t row_count = rows.size() / kRowLength;
  std::vector<std::size_t> files;
  for (std::size_t i = 0; i < slots.entries.size(); ++i) {
    if (slots.kind(i, format) == EntryKind::File) files.push_back(i);
  }
  const auto name_of_file = [&](std::size_t file) {
    return std::span<const std::uint8_t>(slots.entries[files[file]])
        .subspan(kEntryNameOffset, kEntryNameLength);
  };
  // The file a reference names, where it names exactly one.
  const auto file_of = [&](const FileReference& reference) -> std::optional<std::size_t> {
    // Unlike Layout::file_named, this does not fail: an unknown number or name, or a name held
    // twice, gives nothing. The mark is still passed on, so the layout can refuse it with a full
    // message.
    if (reference.number != 0) {
      if (reference.number > files.size()) return std::nullopt;
      return reference.number - 1;
    }
    std::array<std::uint8_t, kEntryNameLength> name;
    name.fill(kNamePadding);
    std::copy(reference.name.begin(), reference.name.end(), name.begin());
    std::optional<std::size_t> found;
    for (std::size_t f = 0; f < files.size(); ++f) {
      const auto other = name_of_file(f);
      if (!std::equal(name.begin(), name.end(), other.begin())) continue;
      if (found) return std::nullopt;
      found = f;
    }
    return found;
  };

  // `row_taken` marks rows that already stand for a file, `file_named` the files already claimed,
  // so that name matching does not place either a second time.
  std::vector<bool> row_taken(row_count, false);
  std::vector<bool> file_named(files.size(), false);
  for (const FilePlace& place : placement.places) {
    if (place.row < 1 || place.row > row_count) {
      throw Failure{Stream::Out, place.option + ": the art has no row " +
                                     std::to_string(place.row) + ": it has " +
                                     std::to_string(row_count) +
                                     (row_count == 1 ? " row" : " rows") + "\n"};
    }
    const std::size_t row = place.row - 1;
    if (row_taken[row]) {
      throw Failure{Stream::Out,
                    place.option + ": art row " + std::to_string(place.row) + " is placed twice\n"};
    }
    row_taken[row] = true;
    MarkedLine mark;
    mark.kind = MarkKind::File;
    mark.row = row;
    mark.file = place.file;
    mark.origin = place.option;
    out.marks.push_back(mark);
    if (const auto file = file_of(place.file)) file_named[*file] = true;
  }
  if (placement.matches_names()) {
    // A row with settings or a link is meant as art, so it is not turned into a file even if its
    // name matches one.
    std::vector<bool> row_marked(row_count, false);
    for (const MarkedLine& mark : marks) {
      if (mark.kind != MarkKind::File) {
        if (mark.row < row_count) row_marked[mark.row] = true;
      } else if (const auto file = file_of(mark.file)) {
        file_named[*file] = true;
      }
    }
    std::string found;
    for (std::size_t r = 0; r < row_count; ++r) {
      if (row_taken[r] || row_marked[r]) continue;
      const auto row = rows.subspan(r * kRowLength, kRowLength);
      for (std::size_t f = 0; f < files.size(); ++f) {
        const auto name = name_of_file(f);
        // All 16 bytes must agree, padding included. Since a claimed file is skipped, two
        // identical rows take two files of that name in directory order.
        if (file_named[f] || !std::equal(row.begin(), row.end(), name.begin())) continue;
        file_named[f] = true;
        row_taken[r] = true;
        MarkedLine mark;
        mark.kind = MarkKind::File;
        mark.row = r;
        // The mark refers to the file by number, because its name may be shared and would then be
        // refused as ambiguous.
        mark.file.number = f + 1;
        mark.origin = "art row " + std::to_string(r + 1);
        out.marks.push_back(mark);
        found += std::string(found.empty() ? "" : ", ") + "row " + std::to_string(r + 1) + " \"" +
                 typed_name(name, set) + "\" (entry " + std::to_string(files[f] + 1) + ")";
        break;
      }
    }
    if (!found.empty()) {
      out.notices.push_back(
          "art rows that are exactly a file's name place that file there: " + found + "\n");
    }
  }
  for (std::size_t r = 0; r < row_count; ++r) {
    if (row_taken[r]) out.rows.push_back(r);
  }
  // A row gets at most one mark here, so there are no ties and a plain sort is enough.
  std::sort(out.marks.begin(), out.marks.end(),
            [](const MarkedLine& a, const MarkedLine& b) { return a.row < b.row; });
  return out;
}

// `files` must come from files_on_rows for these same rows, as its indices count the drawn rows
// before any is removed. On return, `rows` and `marks` fit each other again, and the result gives
// the drawn row of each row left.
std::vector<std::size_t> put_files_on_rows(std::vector<std::uint8_t>& rows,
                                           std::vector<MarkedLine>& marks,
                                           const FilesOnRows& files) {
  const std::size_t row_count = rows.size() / kRowLength;
  std::vector<bool> removed(row_count, false);
  for (const std::size_t r : files.rows) removed[r] = true;
  // rows_before[r]: the rows left before drawn row r.
  std::vector<std::size_t> rows_before(row_count + 1, 0);
  std::vector<std::size_t> kept;
  std::vector<std::uint8_t> left;
  for (std::size_t r = 0; r < row_count; ++r) {
    // With four drawn rows and row 1 taken out, rows_before is {0, 1, 1, 2, 3} and `kept` is {0,
    // 2, 3}. A mark on drawn row 2 therefore moves to row 1.
    rows_before[r + 1] = rows_before[r] + (removed[r] ? 0 : 1);
    if (removed[r]) continue;
    kept.push_back(r);
    const auto row = rows.begin() + static_cast<std::ptrdiff_t>(r * kRowLength);
    left.insert(left.end(), row, row + kRowLength);
  }
  // Each mark with the drawn row it stands at, and its rank there: a
  // {file} line before the row, then a file put on that row, then the row's
  // own marks.
  struct Placed {
    MarkedLine mark;
    std::size_t drawn_row;
    int rank;
  };
  std::vector<Placed> all;
  for (const MarkedLine& mark : marks) {
    // A mark after the last row is held to row_count, the last index of rows_before.
    const std::size_t drawn = std::min(mark.row, row_count);
    // Settings and links go away with the row they belong to. A {file} mark stands between rows,
    // so it stays even when the row after it is removed.
    if (mark.kind != MarkKind::File && drawn < row_count && removed[drawn]) continue;
    all.push_back({mark, drawn, mark.kind == MarkKind::File ? 0 : 2});
  }
  for (const MarkedLine& mark : files.marks) all.push_back({mark, mark.row, 1});
  // Marks of equal row and rank keep their order. The layout depends on the sorted result, both
  // for its cursor and for collecting the rows with file marks.
  std::stable_sort(all.begin(), all.end(), [](const Placed& a, const Placed& b) {
    return std::pair(a.drawn_row, a.rank) < std::pair(b.drawn_row, b.rank);
  });
  marks.clear();
  for (Placed& placed : all) {
    // A file put on a drawn row gets the index of the next row left, so it is placed just before
    // that row, or at the end if none follows.
    placed.mark.row = rows_before[placed.drawn_row];
    marks.push_back(std::move(placed.mark));
  }
  rows = std::move(left);
  return kept;
}

}  // namespace namequilt
