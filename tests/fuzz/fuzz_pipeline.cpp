// The whole in-memory run (source to art, bytes to image, rows into the
// directory) on a formatted disk that the input patches, mostly on track 18.
// A run may stop with a `Failure`, but only with the one a plain model of the
// rules predicts; any other exception or a crash is a fault. After a success
// the image is checked against what the directory writer may change. With
// reclaiming on, the writer may also take sectors of track 18 that the BAM
// marks used; the model here decides which on its own walk of every chain,
// and no sector that a chain reaches or that holds bytes may ever be taken.
//
// Input layout (see make_corpus.py):
//   byte 0   bit 0: binary source; bit 1: PETSCII codes; bits 2-3: image
//            size (35 tracks, 35 with error bytes, 40, 40 with error bytes);
//            bit 4: reclaim
//   byte 1   the source is repeated this many times plus one
//   byte 2   number of patches
//   patches  selector, then for a selector below $E0 an offset in track 18
//            sector (selector mod 19), for $E0 and above two more bytes that
//            with the selector's low five bits give an offset anywhere in the
//            image; then a length and that many bytes to write there
//   rest     the art source
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "art/art_buffer.h"
#include "art/source_art.h"
#include "base/messages.h"
#include "disk/directory_writer.h"
#include "disk/disk_image.h"
#include "disk_builder.h"
#include "reference_art.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Track 18 as the D64 layout places it, written out here rather than taken
// from src/disk so that the checks do not share the code they check.
constexpr std::size_t kTrack18 = 91392;
constexpr int kTrack18Sectors = 19;
constexpr std::size_t kSectorBytes = 256;
constexpr std::size_t kTrack18End = kTrack18 + kTrack18Sectors * kSectorBytes;
constexpr std::size_t kBamTrack18Entry = kTrack18 + 4 * 18;  // free count, then 3 bitmap bytes
constexpr std::size_t kBamEntryBytes = 4;
constexpr std::size_t kEntryBytes = 32;
constexpr std::size_t kSlotsPerSector = 8;
constexpr std::size_t kTypeByte = 2;
constexpr std::size_t kNameFirst = 5;
constexpr std::size_t kNameEnd = 21;
constexpr std::uint8_t kClosed = 0x80;
constexpr int kInterleave = 3;
constexpr std::size_t kMaxSourceBytes = 1 << 16;
constexpr std::uint8_t kFarPatch = 0xE0;

[[noreturn]] __attribute__((format(printf, 1, 2))) void broken(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::fputs("pipeline: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::abort();
}

std::size_t sector_at(int sector) {
  return kTrack18 + static_cast<std::size_t>(sector) * kSectorBytes;
}

std::size_t entry_at(int sector, std::size_t slot) {
  return sector_at(sector) + slot * kEntryBytes;
}

std::uint32_t track18_bitmap(const Bytes& image) {
  return image[kBamTrack18Entry + 1] | (image[kBamTrack18Entry + 2] << 8) |
         (image[kBamTrack18Entry + 3] << 16);
}

struct Run {
  bool binary_source = false;
  bool petscii = false;
  bool reclaim = false;
  Bytes image;
  Bytes source;
};

// Reads the input layout described at the top of this file.
Run decode(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };

  Run run;
  const std::uint8_t flags = next();
  run.binary_source = (flags & 1) != 0;
  run.petscii = (flags & 2) != 0;
  run.reclaim = (flags & 16) != 0;
  const int layout = (flags >> 2) & 3;
  run.image = namequilt::testing::format_blank_image(layout < 2 ? 35 : 40, (layout & 1) != 0).bytes;
  const std::size_t copies = next() + 1u;
  const int patches = next();

  for (int p = 0; p < patches && at < size; ++p) {
    const std::uint8_t selector = next();
    std::size_t offset = 0;
    if (selector < kFarPatch) {
      offset = sector_at(selector % kTrack18Sectors) + next();
    } else {
      const std::size_t high = selector & 0x1F;
      const std::size_t middle = next();
      offset = ((high << 16) | (middle << 8) | next()) % run.image.size();
    }
    const std::size_t length = next();
    for (std::size_t i = 0; i < length && at < size; ++i, ++offset) {
      const std::uint8_t value = next();
      if (offset < run.image.size()) run.image[offset] = value;
    }
  }

  const Bytes piece(data + at, data + size);
  for (std::size_t c = 0; c < copies && run.source.size() + piece.size() <= kMaxSourceBytes; ++c) {
    run.source.insert(run.source.end(), piece.begin(), piece.end());
  }
  return run;
}

// The directory chain the rows must use, found from the image before the run:
// which sectors, which of them are new, or the failure that must stop the run.
// New sectors are taken at interleave 3 among those the BAM marks free, passing
// over the BAM sector, sectors already in the chain and, in images with error
// bytes, sectors whose error byte is neither $00 nor $01; a link back into the
// chain or to the BAM sector is refused like one off the track.
struct ChainPlan {
  std::vector<int> sectors{1};
  std::vector<bool> fresh{false};
  std::vector<int> reclaimed;  // fresh sectors that the BAM marked used, in order
  std::string failure;
};

bool in_chain(const std::vector<int>& chain, int sector) {
  return std::find(chain.begin(), chain.end(), sector) != chain.end();
}

// Error bytes follow the sector data: 683 sectors on 35 tracks, 768 on 40;
// track 18 starts at sector 357.
bool unreadable(const Bytes& image, int sector) {
  std::size_t sectors = 0;
  if (image.size() == 683 * (kSectorBytes + 1)) sectors = 683;
  if (image.size() == 768 * (kSectorBytes + 1)) sectors = 768;
  if (sectors == 0) return false;
  const std::uint8_t error = image[sectors * kSectorBytes + 357 + static_cast<std::size_t>(sector)];
  return error != 0x00 && error != 0x01;
}

// The 1541's zones, tracks 1 to 35 or 40 as the image's size says.
int sectors_on(int track, int tracks) {
  if (track < 1 || track > tracks) return 0;
  return track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17;
}

int tracks_of(const Bytes& image) {
  return image.size() >= 768 * kSectorBytes ? 40 : 35;
}

std::size_t offset_of(int track, int sector) {
  std::size_t before = 0;
  for (int t = 1; t < track; ++t) before += static_cast<std::size_t>(sectors_on(t, 40));
  return (before + static_cast<std::size_t>(sector)) * kSectorBytes;
}

// Track 18 sectors that some chain reaches. The BAM sector counts as reached
// and no walk goes through it. The directory: the chains from 18/1, from the
// BAM sector's link and, when 18/0 holds "GEOS format" at $AD, from the
// border block at $AB-$AC. For every listed entry (type not $00) of these
// sectors: its data; a REL file's side sectors from bytes $15-$16, each
// one's link, group ($04-$0F) and record blocks ($10-$FF), or for a super
// side sector ($FE at $02) its groups from $03; for another file the chain at
// bytes $15-$16 and, with byte $17 = 1, the chains of its first sector's
// track/sector pairs. Walks stop at track 0, off the disk or at a sector seen
// before.
std::uint32_t reached_on_track18(const Bytes& image) {
  const int tracks = tracks_of(image);
  const auto key_of = [](int track, int sector) {
    return static_cast<std::size_t>(track) * 21 + static_cast<std::size_t>(sector);
  };
  const auto on_disk = [&](int track, int sector) {
    return track != 0 && sector < sectors_on(track, tracks);
  };
  std::vector<bool> seen(static_cast<std::size_t>(tracks + 1) * 21, false);
  seen[key_of(18, 0)] = true;
  std::uint32_t reached = 1;
  std::vector<std::size_t> directory;
  const auto walk = [&](int track, int sector, std::vector<std::size_t>* sectors) {
    while (on_disk(track, sector)) {
      const std::size_t key = key_of(track, sector);
      if (seen[key]) return;
      seen[key] = true;
      if (track == 18) reached |= 1u << sector;
      const std::size_t at = offset_of(track, sector);
      if (sectors != nullptr) sectors->push_back(at);
      track = image[at];
      sector = image[at + 1];
    }
  };
  const std::size_t bam = offset_of(18, 0);
  walk(18, 1, &directory);
  walk(image[bam], image[bam + 1], &directory);
  const char* geos = "GEOS format";
  if (std::equal(geos, geos + 11, image.begin() + static_cast<std::ptrdiff_t>(bam + 0xAD))) {
    walk(image[bam + 0xAB], image[bam + 0xAC], &directory);
  }
  std::vector<bool> side_read(seen.size(), false);
  const auto walk_side_sectors = [&](int track, int sector) {
    std::vector<std::pair<int, int>> pending{{track, sector}};
    while (!pending.empty()) {
      const auto [t, s] = pending.back();
      pending.pop_back();
      if (!on_disk(t, s) || (t == 18 && s == 0) || side_read[key_of(t, s)]) continue;
      side_read[key_of(t, s)] = true;
      walk(t, s, nullptr);
      const std::size_t at = offset_of(t, s);
      pending.emplace_back(image[at], image[at + 1]);
      const bool super = image[at + 2] == 0xFE;
      for (std::size_t pair = super ? 3 : 4; pair + 1 < (super ? kSectorBytes : 16); pair += 2) {
        pending.emplace_back(image[at + pair], image[at + pair + 1]);
      }
      if (super) continue;
      for (std::size_t pair = 16; pair < kSectorBytes; pair += 2) {
        walk(image[at + pair], image[at + pair + 1], nullptr);
      }
    }
  };
  for (const std::size_t at : directory) {
    for (std::size_t slot = 0; slot < kSlotsPerSector; ++slot) {
      const std::size_t entry = at + slot * kEntryBytes;
      const std::uint8_t type = image[entry + kTypeByte];
      if (type == 0) continue;
      const int first_track = image[entry + 3];
      const int first_sector = image[entry + 4];
      walk(first_track, first_sector, nullptr);
      if ((type & 7) == 4) {
        walk_side_sectors(image[entry + 21], image[entry + 22]);
        continue;
      }
      walk(image[entry + 21], image[entry + 22], nullptr);
      if (image[entry + 23] == 1 && on_disk(first_track, first_sector)) {
        const std::size_t index = offset_of(first_track, first_sector);
        for (std::size_t pair = 2; pair < kSectorBytes; pair += 2) {
          walk(image[index + pair], image[index + pair + 1], nullptr);
        }
      }
    }
  }
  return reached;
}

// Nothing written: all zeros, the 1541's format fill ($4B, then $01s), or a
// fresh directory sector ($00 $FF, then zeros).
bool holds_nothing(const Bytes& image, int sector) {
  const std::size_t at = sector_at(sector);
  const auto all_from = [&](std::size_t first, std::uint8_t value) {
    return std::all_of(image.begin() + static_cast<std::ptrdiff_t>(at + first),
                       image.begin() + static_cast<std::ptrdiff_t>(at + kSectorBytes),
                       [value](std::uint8_t b) { return b == value; });
  };
  return (image[at] == 0x4B && all_from(1, 0x01)) ||
         (image[at] == 0 && (image[at + 1] == 0 || image[at + 1] == 0xFF) && all_from(2, 0));
}

// The sectors of track 18 the writer may reclaim: marked used, not the BAM
// sector, reached by no chain, readable and holding nothing.
std::uint32_t reclaimable_bits(const Bytes& image) {
  const std::uint32_t reached = reached_on_track18(image);
  std::uint32_t bits = 0;
  for (int s = 1; s < kTrack18Sectors; ++s) {
    if ((track18_bitmap(image) >> s & 1) == 0 && (reached >> s & 1) == 0 && !unreadable(image, s) &&
        holds_nothing(image, s)) {
      bits |= 1u << s;
    }
  }
  return bits;
}

ChainPlan plan_chain(const Bytes& before, std::size_t sectors_needed, bool reclaim) {
  ChainPlan plan;
  // A sector a chain reaches is passed over, whatever the BAM says.
  std::uint32_t free_bits = track18_bitmap(before) & ~reached_on_track18(before);
  std::uint32_t reclaimable = reclaim ? reclaimable_bits(before) : 0;
  while (plan.sectors.size() < sectors_needed) {
    const int current = plan.sectors.back();
    // A new sector is cleared, so its link ends the chain.
    const int track = plan.fresh.back() ? 0 : before[sector_at(current)];
    const int next = plan.fresh.back() ? 0 : before[sector_at(current) + 1];
    if (track != 0) {
      if (track != 18 || next >= kTrack18Sectors || next == 0 || in_chain(plan.sectors, next)) {
        char message[80];
        std::snprintf(message, sizeof message, "Directory contains invalid T/S link to %i/%i\n",
                      track, next);
        plan.failure = message;
        return plan;
      }
      plan.sectors.push_back(next);
      plan.fresh.push_back(false);
      continue;
    }
    int found = -1;
    // Free sectors first, then reclaimable ones, both in the same order.
    for (const std::uint32_t* pool : {&free_bits, &reclaimable}) {
      for (int step = 1; step < kTrack18Sectors && found < 0; ++step) {
        const int candidate = (current + step * kInterleave) % kTrack18Sectors;
        if (candidate != 0 && !in_chain(plan.sectors, candidate) && (*pool >> candidate & 1) &&
            !unreadable(before, candidate)) {
          found = candidate;
        }
      }
    }
    if (found < 0) {
      plan.failure = "Not enough free sectors on track 18\n";
      return plan;
    }
    if ((track18_bitmap(before) >> found & 1) == 0) plan.reclaimed.push_back(found);
    free_bits &= ~(1u << found);
    reclaimable &= ~(1u << found);
    plan.sectors.push_back(found);
    plan.fresh.push_back(true);
  }
  return plan;
}

bool same_bytes(const Bytes& a, const Bytes& b, std::size_t first, std::size_t end) {
  return std::equal(a.begin() + static_cast<std::ptrdiff_t>(first),
                    a.begin() + static_cast<std::ptrdiff_t>(end),
                    b.begin() + static_cast<std::ptrdiff_t>(first));
}

bool all_zero(const Bytes& a, std::size_t first, std::size_t end) {
  return std::all_of(a.begin() + static_cast<std::ptrdiff_t>(first),
                     a.begin() + static_cast<std::ptrdiff_t>(end),
                     [](std::uint8_t b) { return b == 0; });
}

// Checks a successful write of `art` into `after`, which was `before`.
void check_written(const Bytes& before, const Bytes& after, const Bytes& art, const ChainPlan& plan,
                   bool reclaim) {
  if (after.size() != before.size()) broken("image size changed");
  if (!same_bytes(before, after, 0, kTrack18) ||
      !same_bytes(before, after, kTrack18End, before.size())) {
    broken("bytes outside track 18 changed");
  }
  const std::size_t rows = art.size() / 16;
  if (rows == 0) {
    if (after != before) broken("an empty art changed the image");
    return;
  }
  const std::size_t sectors_needed = (rows + kSlotsPerSector - 1) / kSlotsPerSector;

  // The chain in the written image, from sector 1 as far as the rows reach.
  std::vector<int> chain{1};
  std::vector<bool> fresh{false};
  while (chain.size() < sectors_needed) {
    const int current = chain.back();
    const int track = after[sector_at(current)];
    const int next = after[sector_at(current) + 1];
    if (track != 18 || next >= kTrack18Sectors) broken("sector %i links off track 18", current);
    if (next == 0) broken("sector %i links to the BAM sector", current);
    if (in_chain(chain, next)) broken("sector %i links back into the chain (%i)", current, next);
    // Reached over a link the image already had, or linked in by this run.
    const bool was_linked = !fresh.back() && before[sector_at(current)] != 0;
    if (was_linked &&
        (before[sector_at(current)] != track || before[sector_at(current) + 1] != next))
      broken("existing link of sector %i changed", current);
    chain.push_back(next);
    fresh.push_back(!was_linked);
  }
  if (chain != plan.sectors || fresh != plan.fresh) broken("chain differs from the planned one");

  // Nothing on track 18 changed but the BAM's track-18 entry and the chain.
  for (int s = 0; s < kTrack18Sectors; ++s) {
    if (in_chain(chain, s)) continue;
    for (std::size_t i = sector_at(s); i < sector_at(s) + kSectorBytes; ++i) {
      const bool bam_entry = i >= kBamTrack18Entry && i < kBamTrack18Entry + kBamEntryBytes;
      if (!bam_entry && before[i] != after[i]) broken("sector %i byte %zu changed", s, i);
    }
  }

  // The free count fell by the new free sectors, and exactly their bits were
  // cleared; none of them is marked unreadable. A sector in use is linked in
  // only when reclaimed: then no chain reached it and it held nothing.
  std::uint32_t fresh_bits = 0;
  std::uint32_t fresh_free_bits = 0;
  const std::uint32_t reached = reached_on_track18(before);
  for (std::size_t k = 0; k < chain.size(); ++k) {
    if (!fresh[k]) continue;
    const bool was_free = (track18_bitmap(before) >> chain[k] & 1) != 0;
    if (!was_free && !reclaim) broken("sector %i was in use but linked in", chain[k]);
    if ((reached >> chain[k] & 1) != 0)
      broken("sector %i is reached by a chain but was linked in", chain[k]);
    if (!was_free && !holds_nothing(before, chain[k]))
      broken("sector %i held bytes but was reclaimed", chain[k]);
    if (unreadable(before, chain[k]))
      broken("sector %i is marked unreadable but linked in", chain[k]);
    fresh_bits |= 1u << chain[k];
    if (was_free) fresh_free_bits |= 1u << chain[k];
  }
  // The count falls by one a free sector but never below 0.
  const int fresh_count = __builtin_popcount(fresh_free_bits);
  const int expected_count = std::max(0, before[kBamTrack18Entry] - fresh_count);
  if (after[kBamTrack18Entry] != expected_count)
    broken("free count %i, was %i, %i sectors linked in", after[kBamTrack18Entry],
           before[kBamTrack18Entry], fresh_count);
  if (track18_bitmap(after) != (track18_bitmap(before) & ~fresh_bits))
    broken("bitmap %06x, was %06x, new sectors %06x", track18_bitmap(after), track18_bitmap(before),
           fresh_bits);

  // Row r names the r-th entry; files before the first free entry keep every
  // other byte, every later entry is an empty closed DEL entry.
  bool appending = false;
  for (std::size_t r = 0; r < rows; ++r) {
    const int sector = chain[r / kSlotsPerSector];
    const bool new_sector = fresh[r / kSlotsPerSector];
    const std::size_t slot = r % kSlotsPerSector;
    const std::size_t entry = entry_at(sector, slot);
    // Slot 0's first two bytes are the sector's link, checked with the chain.
    const std::size_t first = slot == 0 ? 2 : 0;
    if (!std::equal(art.begin() + static_cast<std::ptrdiff_t>(16 * r),
                    art.begin() + static_cast<std::ptrdiff_t>(16 * r + 16),
                    after.begin() + static_cast<std::ptrdiff_t>(entry + kNameFirst)))
      broken("row %zu is not the name of entry %zu of sector %i", r, slot, sector);
    const std::uint8_t type = new_sector ? 0 : before[entry + kTypeByte];
    if (!appending && (type & kClosed) != 0) {
      if (!same_bytes(before, after, entry + first, entry + kNameFirst) ||
          !same_bytes(before, after, entry + kNameEnd, entry + kEntryBytes))
        broken("kept file of row %zu changed outside its name", r);
      continue;
    }
    appending = true;
    if (!all_zero(after, entry + first, entry + kTypeByte) || after[entry + kTypeByte] != kClosed ||
        !all_zero(after, entry + kTypeByte + 1, entry + kNameFirst) ||
        !all_zero(after, entry + kNameEnd, entry + kEntryBytes))
      broken("entry of row %zu is not an empty DEL entry", r);
  }

  // The sector holding the last row: entries after it are untouched, or all
  // zero in a new sector, whose link then ends the chain.
  const int last = chain.back();
  const std::size_t used = rows - (sectors_needed - 1) * kSlotsPerSector;
  if (fresh.back()) {
    if (after[sector_at(last)] != 0 || after[sector_at(last) + 1] != 0)
      broken("new last sector %i does not end the chain", last);
    if (!all_zero(after, entry_at(last, used), sector_at(last) + kSectorBytes))
      broken("new sector %i holds stray bytes", last);
  } else {
    if (!same_bytes(before, after, sector_at(last), sector_at(last) + 2))
      broken("link of the last sector %i changed", last);
    if (!same_bytes(before, after, entry_at(last, used), sector_at(last) + kSectorBytes))
      broken("entries after the last row changed in sector %i", last);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Run run = decode(data, size);
  const auto expected_art =
      namequilt::fuzz::reference_art_stage(run.source, !run.binary_source, !run.petscii);

  namequilt::ArtBuffer art;
  try {
    art = namequilt::art_from_source(
        run.source, run.binary_source ? namequilt::SourceMode::Binary : namequilt::SourceMode::Text,
        run.petscii ? namequilt::CodeMode::Petscii : namequilt::CodeMode::Screencodes);
  } catch (const namequilt::Failure& failure) {
    if (failure.stream != namequilt::Stream::Out || failure.text != expected_art.failure)
      broken("art stage stopped with \"%s\", expected \"%s\"", failure.text.c_str(),
             expected_art.failure.c_str());
    return 0;
  }
  if (!expected_art.failure.empty())
    broken("art stage passed, expected \"%s\"", expected_art.failure.c_str());
  if (art != expected_art.art) broken("art differs from the plain reading");

  namequilt::DiskImage image;
  try {
    image = namequilt::disk_image_from_bytes(run.image, namequilt::kD64Images);
  } catch (const namequilt::Failure& failure) {
    broken("image of %zu bytes refused: %s", run.image.size(), failure.text.c_str());
  }

  const std::size_t rows = art.size() / 16;
  const ChainPlan plan =
      plan_chain(run.image, (rows + kSlotsPerSector - 1) / kSlotsPerSector, run.reclaim);
  std::vector<namequilt::TrackSector> reclaimed;
  try {
    reclaimed = namequilt::write_directory_art(image, art, run.reclaim);
  } catch (const namequilt::Failure& failure) {
    if (failure.stream != namequilt::Stream::Out || failure.text != plan.failure)
      broken("writer stopped with \"%s\", expected \"%s\"", failure.text.c_str(),
             plan.failure.c_str());
    return 0;
  }
  if (!plan.failure.empty()) broken("writer passed, expected \"%s\"", plan.failure.c_str());
  check_written(run.image, image.bytes, art, plan, run.reclaim);
  std::vector<int> reclaimed_sectors;
  for (const namequilt::TrackSector where : reclaimed) {
    if (where.track != 18) broken("reclaimed a sector of track %i", where.track);
    reclaimed_sectors.push_back(where.sector);
  }
  if (reclaimed_sectors != plan.reclaimed) broken("reclaimed sectors differ from the planned ones");
  return 0;
}
