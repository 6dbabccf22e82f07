// Compose's whole job (typed art with its marks, the room check, the layout,
// the slot writer, --reclaim, --extend, header and ID) onto a blank disk of
// every image size the tools take, which the input patches. A run may stop
// with a `Failure`; any other exception or a crash is a fault. After a
// success the new image is checked against a model of what may change, made
// here on its own from the format facts:
// - only sectors of the directory chain (before or after the run), the BAM
//   entries of the BAM sectors and, when asked, the header's name and ID;
// - a sector the chain takes anew is never one that a chain reaches (the
//   directory, every listed entry's data, REL side sectors and a super side
//   sector's groups, GEOS info blocks, VLIR records, the GEOS border block
//   and its entries), never a sector 0, never a header or BAM sector; it is
//   marked used afterwards; it was free in the BAM, or with --reclaim a
//   sector of the directory track that held nothing, or with --extend a
//   blank sector of another track the drive reads;
// - no sector a file's chain reaches changes, but a directory sector of the
//   directory track;
// - error bytes never change.
//
// Input layout (see make_corpus.py):
//   byte 0   the image: format (0 D64, 1 D64 40 tracks, 2 D64 42 tracks, 3 D71,
//            4 D81) times two, plus one with error bytes; taken modulo 10
//   byte 1   bit 0 --reclaim, bit 1 --extend, bit 2 --header, bit 3 --id,
//            bit 4 --after-files, bit 5 --clear-rest, bit 6 --rename-files,
//            bit 7 --unplaced=before
//   byte 2   number of patches
//   patches  track, sector (each taken modulo the format's, a track of the
//            format as itself), offset, length, then that many bytes written
//            from there on
//   rest     the art, typed text
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "disk/blank_disk.h"
#include "disk/disk_format.h"
#include "jobs/compose_job.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kSector = 256;
constexpr std::size_t kMaxArtBytes = 1 << 16;

[[noreturn]] __attribute__((format(printf, 1, 2))) void broken(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::fputs("compose writer: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::abort();
}

// The formats as their drives lay them out, written out here rather than
// taken from the format table, so that the checks do not share the code
// they check.
enum class Kind { D64, D71, D81 };

struct Geometry {
  Kind kind;
  int tracks;
  bool error_bytes;

  int sectors_on(int track) const {
    if (track < 1 || track > tracks) return 0;
    if (kind == Kind::D81) return 40;
    const int t = kind == Kind::D71 && track > 35 ? track - 35 : track;
    return t <= 17 ? 21 : t <= 24 ? 19 : t <= 30 ? 18 : 17;
  }
  bool on_disk(int track, int sector) const { return track != 0 && sector < sectors_on(track); }
  std::size_t index(int track, int sector) const {
    std::size_t before = 0;
    for (int t = 1; t < track; ++t) before += static_cast<std::size_t>(sectors_on(t));
    return before + static_cast<std::size_t>(sector);
  }
  std::size_t offset(int track, int sector) const { return index(track, sector) * kSector; }
  std::size_t sector_count() const { return index(tracks + 1, 0); }
  int directory_track() const { return kind == Kind::D81 ? 40 : 18; }
  bool is_system(int track, int sector) const {
    if (kind == Kind::D81) return track == 40 && sector <= 2;
    return (track == 18 && sector == 0) || (kind == Kind::D71 && track == 53 && sector == 0);
  }
  // The last track a drive takes a directory sector from, and one it never
  // takes one from.
  int last_growth_track() const { return kind == Kind::D64 ? 35 : tracks; }
  int reserved_track() const { return kind == Kind::D71 ? 53 : 0; }

  // The BAM byte and bit of a sector; none for tracks no BAM covers.
  std::optional<std::pair<std::size_t, int>> bam_bit(int track, int sector) const {
    const std::size_t byte = static_cast<std::size_t>(sector / 8);
    if (kind == Kind::D81) {
      const int first = track <= 40 ? 1 : 41;
      const std::size_t bam = offset(40, track <= 40 ? 1 : 2);
      return std::pair{bam + 0x10 + 6 * static_cast<std::size_t>(track - first) + 1 + byte,
                       sector % 8};
    }
    if (track <= 35) {
      return std::pair{offset(18, 0) + 4 + 4 * static_cast<std::size_t>(track - 1) + 1 + byte,
                       sector % 8};
    }
    if (kind == Kind::D71) {
      return std::pair{offset(53, 0) + 3 * static_cast<std::size_t>(track - 36) + byte, sector % 8};
    }
    return std::nullopt;
  }
  bool bam_free(const Bytes& image, int track, int sector) const {
    const auto bit = bam_bit(track, sector);
    return bit && (image[bit->first] >> bit->second & 1) != 0;
  }

  // Byte ranges of the system sectors that may change: BAM entries, and with
  // `header`/`id` the name and the ID field (with the 1581's ID copies).
  std::vector<std::pair<std::size_t, std::size_t>> changeable(bool header, bool id) const {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    const auto add = [&](int track, int sector, std::size_t first, std::size_t end) {
      ranges.emplace_back(offset(track, sector) + first, offset(track, sector) + end);
    };
    if (kind == Kind::D81) {
      add(40, 1, 0x10, 0x100);
      add(40, 2, 0x10, 0x100);
      if (header) add(40, 0, 0x04, 0x14);
      if (id) {
        add(40, 0, 0x16, 0x1B);
        add(40, 1, 0x04, 0x06);
        add(40, 2, 0x04, 0x06);
      }
      return ranges;
    }
    add(18, 0, 0x04, 0x90);
    if (kind == Kind::D71) {
      add(18, 0, 0xDD, 0x100);
      add(53, 0, 0x00, 0x69);
    }
    if (header) add(18, 0, 0x90, 0xA0);
    if (id) add(18, 0, 0xA2, 0xA7);
    return ranges;
  }
};

Geometry geometry_of(int format, bool error_bytes) {
  switch (format) {
    case 0:
      return {Kind::D64, 35, error_bytes};
    case 1:
      return {Kind::D64, 40, error_bytes};
    case 2:
      return {Kind::D64, 42, error_bytes};
    case 3:
      return {Kind::D71, 70, error_bytes};
    default:
      return {Kind::D81, 80, error_bytes};
  }
}

struct Place {
  int track;
  int sector;
  bool operator==(const Place&) const = default;
};

bool in(const std::vector<Place>& places, Place place) {
  return std::find(places.begin(), places.end(), place) != places.end();
}

Place first_directory_sector(const Geometry& g, const Bytes& image) {
  if (g.kind == Kind::D81) return {40, image[g.offset(40, 0) + 1]};
  return {18, 1};
}

// The walk of every chain, past anything a drive stops at; header and BAM
// sectors stop it. `seen` is by sector index.
struct Walk {
  const Geometry& g;
  const Bytes& image;
  std::vector<bool> seen = std::vector<bool>(g.sector_count(), false);

  std::vector<Place> chain(Place start) {
    std::vector<Place> walked;
    while (g.on_disk(start.track, start.sector) && !g.is_system(start.track, start.sector)) {
      const std::size_t i = g.index(start.track, start.sector);
      if (seen[i]) break;
      seen[i] = true;
      walked.push_back(start);
      const std::size_t at = g.offset(start.track, start.sector);
      start = {image[at], image[at + 1]};
    }
    return walked;
  }

  void pairs(Place sector, std::size_t first) {
    if (!g.on_disk(sector.track, sector.sector) || g.is_system(sector.track, sector.sector)) return;
    const std::size_t at = g.offset(sector.track, sector.sector);
    for (std::size_t pair = first; pair + 1 < kSector; pair += 2) {
      chain({image[at + pair], image[at + pair + 1]});
    }
  }

  void entries(const std::vector<Place>& directory) {
    for (const Place where : directory) {
      const std::size_t at = g.offset(where.track, where.sector);
      for (std::size_t slot = 0; slot < 8; ++slot) {
        const std::size_t e = at + 32 * slot;
        const std::uint8_t type = image[e + 2];
        if (type == 0) continue;
        const Place first{image[e + 3], image[e + 4]};
        const Place side{image[e + 0x15], image[e + 0x16]};
        chain(first);
        chain(side);
        if ((type & 7) == 4) {
          // A 1581 super side sector: $FE at $02, each group's first side
          // sector from $03.
          if (g.on_disk(side.track, side.sector) &&
              image[g.offset(side.track, side.sector) + 2] == 0xFE) {
            pairs(side, 3);
          }
        } else if (image[e + 0x17] == 1) {
          pairs(first, 2);  // a VLIR file's records
        }
      }
    }
  }
};

std::vector<Place> directory_of(Walk& walk) {
  std::vector<Place> directory = walk.chain(first_directory_sector(walk.g, walk.image));
  const std::size_t header = walk.g.offset(walk.g.directory_track(), 0);
  const std::string_view geos = "GEOS format";
  if (std::equal(geos.begin(), geos.end(),
                 walk.image.begin() + static_cast<std::ptrdiff_t>(header + 0xAD))) {
    const std::vector<Place> border =
        walk.chain({walk.image[header + 0xAB], walk.image[header + 0xAC]});
    directory.insert(directory.end(), border.begin(), border.end());
  }
  return directory;
}

// Every sector a chain reaches, and those the entries' chains reach alone.
struct Reached {
  std::vector<bool> all;
  std::vector<bool> files;
};

Reached reached_of(const Geometry& g, const Bytes& image) {
  Walk every{g, image};
  every.entries(directory_of(every));
  Walk directory{g, image};
  Walk files{g, image};
  files.entries(directory_of(directory));
  return {every.seen, files.seen};
}

// The directory chain from its first sector, every link followed.
std::vector<Place> chain_of(const Geometry& g, const Bytes& image) {
  Walk walk{g, image};
  return walk.chain(first_directory_sector(g, image));
}

bool all_bytes(const Bytes& image, std::size_t at, std::size_t first, std::uint8_t value) {
  return std::all_of(image.begin() + static_cast<std::ptrdiff_t>(at + first),
                     image.begin() + static_cast<std::ptrdiff_t>(at + kSector),
                     [value](std::uint8_t b) { return b == value; });
}

// Nothing written: zeros, or the 1541's format fill.
bool blank(const Bytes& image, std::size_t at) {
  return all_bytes(image, at, 0, 0) || (image[at] == 0x4B && all_bytes(image, at, 1, 1));
}

struct Run {
  Geometry g{Kind::D64, 35, false};
  namequilt::ComposeJob job;
  Bytes image;
  Bytes art;
};

Run decode(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
  Run run;
  const int kind = next() % 10;
  const int format = kind / 2;
  run.g = geometry_of(format, kind % 2 != 0);
  run.image = namequilt::format_blank_disk(*namequilt::kDiskFormats[format], run.g.error_bytes,
                                           "FUZZ", "FZ")
                  .bytes;
  if (run.image.size() != run.g.sector_count() * (kSector + (run.g.error_bytes ? 1 : 0))) {
    broken("a blank image of format %i has %zu bytes", format, run.image.size());
  }
  const std::uint8_t flags = next();
  namequilt::ComposeJob& job = run.job;
  job.art_name = "art.txt";
  job.disk_name = "disk";
  job.reading.format = namequilt::ArtFormat::Typed;
  job.reclaim = (flags & 1) != 0;
  job.extend = (flags & 2) != 0;
  if (flags & 4) job.header = std::vector<std::uint8_t>{'N', 'E', 'W'};
  if (flags & 8) job.id = std::vector<std::uint8_t>{'I', 'D'};
  job.placement.after_files = (flags & 16) != 0;
  job.placement.clear_rest = (flags & 32) != 0;
  job.placement.rename_files = (flags & 64) != 0;
  job.placement.unplaced_before = (flags & 128) != 0;

  const int patches = next();
  for (int p = 0; p < patches && at < size; ++p) {
    const int track = 1 + (next() + run.g.tracks - 1) % run.g.tracks;
    const int sector = next() % run.g.sectors_on(track);
    std::size_t offset = run.g.offset(track, sector) + next();
    const std::size_t length = next();
    for (std::size_t i = 0; i < length && at < size; ++i, ++offset) {
      const std::uint8_t value = next();
      if (offset < run.g.sector_count() * kSector) run.image[offset] = value;
    }
  }
  run.art.assign(data + at, data + std::min(size, at + kMaxArtBytes));
  return run;
}

void check(const Run& run, const Bytes& before, const Bytes& after) {
  const Geometry& g = run.g;
  if (after.size() != before.size()) broken("image size changed");
  const std::size_t data_end = g.sector_count() * kSector;
  if (!std::equal(before.begin() + static_cast<std::ptrdiff_t>(data_end), before.end(),
                  after.begin() + static_cast<std::ptrdiff_t>(data_end)))
    broken("error bytes changed");
  const Reached reached = reached_of(g, before);
  const std::vector<Place> old_chain = chain_of(g, before);
  const std::vector<Place> new_chain = chain_of(g, after);
  const auto ranges = g.changeable(run.job.header.has_value(), run.job.id.has_value());

  for (int track = 1; track <= g.tracks; ++track) {
    for (int sector = 0; sector < g.sectors_on(track); ++sector) {
      const std::size_t at = g.offset(track, sector);
      if (g.is_system(track, sector)) {
        for (std::size_t i = at; i < at + kSector; ++i) {
          if (before[i] == after[i]) continue;
          const bool may = std::any_of(ranges.begin(), ranges.end(), [i](const auto& range) {
            return i >= range.first && i < range.second;
          });
          if (!may) broken("byte $%02zX of %i/%i changed", i - at, track, sector);
        }
        continue;
      }
      if (std::equal(before.begin() + static_cast<std::ptrdiff_t>(at),
                     before.begin() + static_cast<std::ptrdiff_t>(at + kSector),
                     after.begin() + static_cast<std::ptrdiff_t>(at))) {
        continue;
      }
      const Place place{track, sector};
      if (!in(old_chain, place) && !in(new_chain, place))
        broken("%i/%i changed but is no directory sector", track, sector);
      if (reached.files[g.index(track, sector)] &&
          !(in(old_chain, place) && track == g.directory_track()))
        broken("%i/%i, which a file's chain reaches, changed", track, sector);
    }
  }

  for (std::size_t k = 0; k < new_chain.size(); ++k) {
    const Place place = new_chain[k];
    const std::size_t at = g.offset(place.track, place.sector);
    // A link this run made never leads to a sector 0.
    if (after[at] != 0 && (after[at] != before[at] || after[at + 1] != before[at + 1]) &&
        after[at + 1] == 0)
      broken("%i/%i now links to %i/0", place.track, place.sector, after[at]);
    if (in(old_chain, place)) continue;
    if (reached.all[g.index(place.track, place.sector)])
      broken("%i/%i, which a chain reaches, was taken", place.track, place.sector);
    if (place.sector == 0) broken("%i/0 was taken", place.track);
    if (g.error_bytes) {
      const std::uint8_t error = before[data_end + g.index(place.track, place.sector)];
      if (error != 0x00 && error != 0x01)
        broken("%i/%i, whose error byte is $%02X, was taken", place.track, place.sector, error);
    }
    if (g.bam_free(after, place.track, place.sector))
      broken("%i/%i was taken but is still free in the BAM", place.track, place.sector);
    const bool was_free = g.bam_free(before, place.track, place.sector);
    if (place.track == g.directory_track()) {
      const bool held_nothing = blank(before, at) || (before[at] == 0 && before[at + 1] == 0xFF &&
                                                      all_bytes(before, at, 2, 0));
      if (!was_free && !(run.job.reclaim && held_nothing))
        broken("%i/%i was marked used and taken", place.track, place.sector);
      continue;
    }
    if (!run.job.extend)
      broken("%i/%i was taken off the track without --extend", place.track, place.sector);
    if (!was_free || !blank(before, at))
      broken("%i/%i off the track was used or not blank, and taken", place.track, place.sector);
    if (place.track > g.last_growth_track() || place.track == g.reserved_track())
      broken("%i/%i is on a track the directory never grows onto", place.track, place.sector);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Run run = decode(data, size);
  namequilt::DiskImage image;
  try {
    image = namequilt::disk_image_from_bytes(run.image, namequilt::kAllImages);
  } catch (const namequilt::Failure& failure) {
    broken("a blank image of %zu bytes was refused: %s", run.image.size(), failure.text.c_str());
  }
  namequilt::ComposedDisk composed;
  try {
    const namequilt::ComposedArt art = namequilt::compose_art(run.art, run.job);
    composed = namequilt::compose_disk(art.art, image, run.job);
  } catch (const namequilt::Failure&) {
    return 0;  // a refusal, with its message; nothing was written
  }
  check(run, run.image, composed.image.bytes);
  return 0;
}
