#include "disk_builder.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace namequilt::testing {
namespace {

constexpr std::uint8_t kPadding = 0xA0;
constexpr std::uint8_t kNoError = 0x01;
constexpr std::uint8_t kDosVersion = 0x41;  // 'A'
constexpr std::size_t kDiskNameOffset = 0x90;
constexpr std::size_t kDiskIdOffset = 0xA2;
constexpr std::size_t kDosTypeOffset = 0xA5;

std::size_t track18(int sector) {
  return kTrack18Offset + static_cast<std::size_t>(sector) * kSectorSize;
}

void write_padded(std::vector<std::uint8_t>& bytes, std::size_t offset, std::string_view text,
                  std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    bytes[offset + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : kPadding;
  }
}

}  // namespace

DiskImage format_blank_image(int tracks, bool error_bytes, std::string_view disk_name,
                             std::string_view disk_id) {
  const ImageLayout layout{tracks, error_bytes};
  std::vector<std::uint8_t> bytes(layout.file_size(), 0);
  if (error_bytes) {
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(layout.sector_count() * kSectorSize),
              bytes.end(), kNoError);
  }

  const std::size_t bam = track18(kBamSector);
  bytes[bam + 0] = kDirectoryTrack;
  bytes[bam + 1] = kFirstDirectorySector;
  bytes[bam + 2] = kDosVersion;
  for (int track = kBamFirstTrack; track <= kBamLastTrack; ++track) {
    const int sectors = sectors_in_track(track);
    std::uint32_t free_bits = (1u << sectors) - 1;
    if (track == kDirectoryTrack) free_bits &= ~0x3u;  // BAM and first directory sector
    const std::size_t entry = bam + kBamEntrySize * static_cast<std::size_t>(track);
    bytes[entry] = static_cast<std::uint8_t>(__builtin_popcount(free_bits));
    bytes[entry + 1] = static_cast<std::uint8_t>(free_bits);
    bytes[entry + 2] = static_cast<std::uint8_t>(free_bits >> 8);
    bytes[entry + 3] = static_cast<std::uint8_t>(free_bits >> 16);
  }
  write_padded(bytes, bam + kDiskNameOffset, disk_name, 16);
  write_padded(bytes, bam + kDiskNameOffset + 16, "", 2);
  write_padded(bytes, bam + kDiskIdOffset, disk_id, 2);
  write_padded(bytes, bam + kDiskIdOffset + 2, "", 1);
  write_padded(bytes, bam + kDosTypeOffset, "2A", 2);
  write_padded(bytes, bam + kDosTypeOffset + 2, "", 4);

  const std::size_t directory = track18(kFirstDirectorySector);
  bytes[directory + kLinkTrackOffset] = 0x00;
  bytes[directory + kLinkSectorOffset] = 0xFF;
  return DiskImage{std::move(bytes)};
}

std::array<std::uint8_t, 16> padded_name(std::string_view text) {
  std::array<std::uint8_t, 16> name{};
  for (std::size_t i = 0; i < name.size(); ++i) {
    name[i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : kPadding;
  }
  return name;
}

void place_file(DiskImage& image, int sector, int slot, const FileEntry& file) {
  const std::size_t entry = track18(sector) + static_cast<std::size_t>(slot) * kEntrySize;
  std::uint8_t* e = image.bytes.data() + entry;
  e[kEntryTypeOffset] = file.type;
  e[3] = file.first_track;
  e[4] = file.first_sector;
  const auto name = padded_name(file.name);
  std::copy(name.begin(), name.end(), e + kEntryNameOffset);
  // Side-sector link, record length and unused bytes: distinct values so that
  // a test sees any byte the tool should have kept.
  for (std::size_t i = 21; i < 30; ++i) e[i] = static_cast<std::uint8_t>(0x10 + i);
  e[30] = static_cast<std::uint8_t>(file.blocks & 0xFF);
  e[31] = static_cast<std::uint8_t>(file.blocks >> 8);
}

void set_link(DiskImage& image, int sector, std::uint8_t track, std::uint8_t next) {
  image.bytes[track18(sector) + kLinkTrackOffset] = track;
  image.bytes[track18(sector) + kLinkSectorOffset] = next;
}

void mark_used(DiskImage& image, int sector) {
  if (bam_sector_is_free(image, kDirectoryTrack, sector)) {
    bam_allocate_sector(image, kDirectoryTrack, sector);
  }
}

std::array<std::uint8_t, 32> entry_at(DiskImage& image, int sector, int slot) {
  std::array<std::uint8_t, 32> entry{};
  const auto bytes = track18_sector(image, sector)
                         .subspan(static_cast<std::size_t>(slot) * kEntrySize, kEntrySize);
  std::copy(bytes.begin(), bytes.end(), entry.begin());
  return entry;
}

std::array<std::uint8_t, 16> name_at(DiskImage& image, int sector, int slot) {
  const auto entry = entry_at(image, sector, slot);
  std::array<std::uint8_t, 16> name{};
  std::copy_n(entry.begin() + kEntryNameOffset, name.size(), name.begin());
  return name;
}

std::vector<std::uint8_t> numbered_rows(int rows) {
  std::vector<std::uint8_t> art;
  for (int r = 0; r < rows; ++r) {
    // "ROW 001 ABCDEFGH": the number keeps every row distinct.
    char number[8];
    std::snprintf(number, sizeof number, "%03d", (r + 1) % 1000);
    const std::string row = std::string("ROW ") + number + " ABCDEFGH";
    art.insert(art.end(), row.begin(), row.end());
  }
  return art;
}

}  // namespace namequilt::testing
