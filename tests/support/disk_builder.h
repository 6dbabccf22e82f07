// Test images: a blank disk formatted the way a 1541 formats one, and helpers
// that put files and links into its directory.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "d64_facts.h"
#include "disk/disk_image.h"

namespace namequilt::testing {

// File type bytes as the directory stores them.
inline constexpr std::uint8_t kScratched = 0x00;
inline constexpr std::uint8_t kDel = 0x80;
inline constexpr std::uint8_t kSeq = 0x81;
inline constexpr std::uint8_t kPrg = 0x82;
inline constexpr std::uint8_t kUsr = 0x83;
inline constexpr std::uint8_t kRel = 0x84;
inline constexpr std::uint8_t kLockedPrg = 0xC2;
inline constexpr std::uint8_t kUnclosedPrg = 0x02;

// A freshly formatted image: BAM with track 18 sectors 0 and 1 in use, disk
// name and ID padded with $A0, DOS type "2A", first directory sector linked
// $00 $FF. `tracks` is 35 or 40 (the BAM covers tracks 1 to 35 either way);
// with `error_bytes`, one "no error" byte per sector follows the data.
DiskImage format_blank_image(int tracks = 35, bool error_bytes = false,
                             std::string_view disk_name = "NAMEQUILT",
                             std::string_view disk_id = "NQ");

// A 16-byte name: the text, padded with $A0.
std::array<std::uint8_t, 16> padded_name(std::string_view text);

struct FileEntry {
  std::uint8_t type = kPrg;
  std::uint8_t first_track = 17;
  std::uint8_t first_sector = 0;
  std::string_view name = "FILE";
  std::uint16_t blocks = 1;
};

// Writes `file` into slot 0 to 7 of track 18 sector `sector`, filling the
// entry's other fields with recognisable values; keeps slot 0's link bytes.
void place_file(DiskImage& image, int sector, int slot, const FileEntry& file);

// Sets the link of track 18 sector `sector`.
void set_link(DiskImage& image, int sector, std::uint8_t track, std::uint8_t next);

// Marks track 18 sector `sector` in use in the BAM, as a drive does when it
// links a directory sector in.
void mark_used(DiskImage& image, int sector);

// The 32 bytes of an entry (slot 0 to 7) of track 18 sector `sector`.
std::array<std::uint8_t, 32> entry_at(DiskImage& image, int sector, int slot);

// The 16 name bytes of an entry.
std::array<std::uint8_t, 16> name_at(DiskImage& image, int sector, int slot);

// A disk as PETSCII editors export it: `art_rows` closed DEL entries of 0
// blocks whose first sector is 18/0, from entry 1 on, along a chain that
// grows at interleave 3 from 18/1; the BAM marks all of track 18 used (count
// 0, bitmap 00 00 00) and the sectors of track 18 outside the chain hold
// zeros.
DiskImage editor_exported_image(int art_rows = 32);

// Writes a chain of data sectors: each links to the next, the last one ends
// it (link 0, 255) and every sector's other bytes are `fill` plus their
// offset; all are marked used in the BAM.
void write_chain(DiskImage& image, const std::vector<TrackSector>& sectors, std::uint8_t fill);

// A PETSCII art of `rows` rows whose row r is distinct from every other row.
std::vector<std::uint8_t> numbered_rows(int rows);

}  // namespace namequilt::testing
