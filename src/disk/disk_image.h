// A disk image in memory: its bytes and its format, the directory track
// and the BAM.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "disk/disk_format.h"

namespace namequilt {

// Directory sector layout.
inline constexpr std::size_t kLinkTrackOffset = 0;
inline constexpr std::size_t kLinkSectorOffset = 1;
inline constexpr std::size_t kEntriesPerSector = 8;
inline constexpr std::size_t kEntrySize = 32;
inline constexpr std::size_t kEntryTypeOffset = 2;
inline constexpr std::size_t kEntryFirstTrackOffset = 3;
inline constexpr std::size_t kEntryFirstSectorOffset = 4;
inline constexpr std::size_t kEntryNameOffset = 5;
inline constexpr std::size_t kEntryNameLength = 16;
inline constexpr std::size_t kEntryBlocksOffset = 30;  // two bytes, low byte first

// The block count an entry shows, and setting it.
constexpr std::uint16_t entry_blocks(std::span<const std::uint8_t> entry) {
  return static_cast<std::uint16_t>(entry[kEntryBlocksOffset] | entry[kEntryBlocksOffset + 1] << 8);
}
constexpr void set_entry_blocks(std::span<std::uint8_t> entry, std::uint16_t blocks) {
  entry[kEntryBlocksOffset] = static_cast<std::uint8_t>(blocks & 0xFF);
  entry[kEntryBlocksOffset + 1] = static_cast<std::uint8_t>(blocks >> 8);
}
inline constexpr std::uint8_t kFileClosedBit = 0x80;
inline constexpr std::uint8_t kLockedBit = 0x40;
// The file's type among DEL, SEQ, PRG, USR and REL.
inline constexpr std::uint8_t kFileTypeBits = 0x07;
// The types' names, by type code: what the listing shows and what options
// and marks take.
inline constexpr std::array<std::string_view, 5> kFileTypeNames{"DEL", "SEQ", "PRG", "USR", "REL"};
inline constexpr std::uint8_t kScratchedType = 0x00;
inline constexpr std::uint8_t kPrgType = 0x02;
inline constexpr std::uint8_t kClosedDelType = 0x80;

inline constexpr std::size_t kDiskNameLength = 16;
inline constexpr std::size_t kDiskIdLength = 2;
inline constexpr std::size_t kDosTypeLength = 2;
// The ID, the byte between ID and DOS type, and the DOS type: five bytes,
// which the header line shows as they stand.
inline constexpr std::size_t kDiskIdFieldLength = kDiskIdLength + 1 + kDosTypeLength;

// The whole image file and its kind, found once from its size when it is
// read (disk_image_from_bytes); every rule that differs between formats reads
// the format from here.
struct DiskImage {
  std::vector<std::uint8_t> bytes;  // the whole image file, error bytes included
  const DiskFormat* format = &kD64;
  bool has_error_bytes = false;
  // How a 1571 meets a D71: by default as it starts with a C64, in 1541 mode,
  // reading side 0 alone; set, in its double-sided mode (a C128, or a C64
  // after OPEN1,8,15,"U0>M1"). The other drives have one mode.
  bool double_sided_mode = false;
};

using Sector = std::span<std::uint8_t, kSectorSize>;
using ConstSector = std::span<const std::uint8_t, kSectorSize>;

// The image files a tool takes; with `names_sizes`, its refusal of a file of
// any other size goes on with the file's size and the sizes taken.
struct AcceptedImages {
  std::span<const ImageKind> kinds;
  bool names_sizes = false;
};
// namequilt's: the D64s.
inline constexpr AcceptedImages kD64Images{kD64ImageKinds};
// namequilt-compose's and namequilt-list's: every format of the table.
inline constexpr AcceptedImages kAllImages{kImageKinds, true};

// The kinds of file among `accepted`, each once: "D64", "D71", "D81".
std::vector<std::string> image_file_types(const AcceptedImages& accepted);

// The refusal of a file of `size` bytes, without a line end: "Disk file is
// not a valid D64, D71 or D81: 1000 bytes, not one of the sizes taken:
// 174848, ... (D64); 349696, 351062 (D71); ...", or the bare refusal
// without `names_sizes`; each kind of file the tool takes is named once.
std::string image_size_refusal(std::size_t size, const AcceptedImages& accepted);

// True when `size` is one of the accepted image file sizes.
bool is_accepted_image_size(std::size_t size, const AcceptedImages& accepted);

// True when `bytes` are a disk image by size and content: an accepted image
// size whose header sector links to the directory track and carries the
// format's DOS version. Tells a disk given where other files belong.
bool looks_like_disk_image(std::span<const std::uint8_t> bytes);

// Takes the bytes of an image file; stops the run unless the size is accepted.
DiskImage disk_image_from_bytes(std::vector<std::uint8_t> bytes, const AcceptedImages& accepted);

// A sector of the image, in place. Throws std::out_of_range for a sector the
// format does not have.
Sector sector_at(DiskImage& image, TrackSector where);
ConstSector sector_at(const DiskImage& image, TrackSector where);

// Sector `sector` of the directory track, in place. Throws std::out_of_range
// for a sector the track does not have.
Sector directory_track_sector(DiskImage& image, int sector);
ConstSector directory_track_sector(const DiskImage& image, int sector);

// The header sector: disk name, ID and DOS type as the format lays them out.
ConstSector header_sector(const DiskImage& image);

// Where the directory chain starts: a fixed sector, or on the 1581 the one
// the header's byte 1 names on the directory track.
TrackSector first_directory_sector(const DiskImage& image);

// True for a D71 that a 1571 in its double-sided mode reads both sides of:
// 18/0 $03 marks it double-sided, and its 53/0 reads.
bool reads_as_double_sided(const DiskImage& image);

// The last track the format's drive reads on this disk: a 1571 reads side 1
// (tracks 36-70) only in its double-sided mode (DiskImage::double_sided_mode)
// and only of a disk that reads_as_double_sided; otherwise the format's own.
int drive_track_limit(const DiskImage& image);

// True for a sector the drive reads: on the disk, up to drive_track_limit.
bool drive_reads(const DiskImage& image, TrackSector where);

// BAM bit of a sector; tracks the format's BAM covers, with their own sector
// counts; anything else throws std::out_of_range.
bool bam_sector_is_free(const DiskImage& image, int track, int sector);
// The free count of a track in the BAM; a track outside it throws
// std::out_of_range.
std::uint8_t bam_free_count(const DiskImage& image, int track);
// Clears the sector's BAM bit and counts it off the track's free count. A
// count that is already 0 (a damaged BAM with free bits) stays 0 rather than
// wrapping to 255.
void bam_allocate_sector(DiskImage& image, int track, int sector);
// Sets a used sector's BAM bit and counts it onto the track's free count; a
// sector already free stays as it is.
void bam_free_sector(DiskImage& image, int track, int sector);

// Error bytes: images that carry them hold one per sector after the sector
// data, in sector order, where $00 and $01 mean the sector reads fine and any
// other value marks it unreadable.
inline constexpr std::uint8_t kErrorByteNone = 0x00;
inline constexpr std::uint8_t kErrorByteOk = 0x01;

// Image offset of a sector's error byte, or none when the image carries no
// error bytes. Throws std::out_of_range for a sector outside the image.
std::optional<std::size_t> error_byte_offset(const DiskImage& image, int track, int sector);

// True when the image's error byte marks the sector unreadable; an image
// without error bytes has none.
bool sector_is_unreadable(const DiskImage& image, int track, int sector);

}  // namespace namequilt
