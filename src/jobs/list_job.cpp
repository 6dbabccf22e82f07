/*
 * Lists a disk image in one of two ways: as art text, which returns early, or as a directory drawn
 * on a screen and then rendered for the terminal. Both read the image in the mode the job asks for
 * and pass on the link that broke the chain. Recorded frames and the explanation belong to the
 * second way alone.
 */
#include "jobs/list_job.h"

#include <optional>
#include <utility>

#include "listing/art_listing.h"
#include "listing/listing_check.h"
#include "listing/terminal_render.h"

namespace namequilt {

ListedDisk list_disk(const DiskImage& given, const ListJob& job) {
  // The 1571's mode is the job's; only a D71 reads otherwise, and only one
  // read in the other mode is copied.
  std::optional<DiskImage> in_mode;
  if (given.format->drive == Drive::Cbm1571 && given.double_sided_mode != job.double_sided) {
    in_mode = given;
    in_mode->double_sided_mode = job.double_sided;
  }
  const DiskImage& image = in_mode ? *in_mode : given;
  ListedDisk listed;
  const std::optional<std::string> other_mode = list::other_mode_notice(image);
  if (job.art) {
    list::ArtListing art = list::art_listing(image, *job.art);
    listed.text = std::move(art.text);
    listed.notices = std::move(art.notices);
    if (other_mode) listed.notices.push_back(*other_mode);
    listed.bad_link = art.bad_link;
    return listed;
  }
  if (other_mode) listed.notices.push_back(*other_mode);
  // The frames are recorded only when they are asked for.
  list::FrameHook on_frame;
  // The hook writes into `listed` by reference while list_directory runs, so the play must be
  // finished after that call and before the screen is moved out below.
  if (job.played) {
    on_frame = [&listed](const Screen& screen, list::ChangedRows changed) {
      list::record_frame(listed.play, screen, list::kFrameCentiseconds, changed);
    };
  }
  list::DirectoryListing listing =
      list::list_directory(image, job.set, job.view, std::move(on_frame));
  if (job.played) list::finish_play(listed.play, listing.screen, listing.cursor);
  listed.text = list::render_terminal(
      listing.screen, job.styled ? list::TerminalStyle::Sgr : list::TerminalStyle::Plain);
  if (job.explain) {
    listed.text += '\n';
    listed.text += list::explain_listing(image, job.set).text;
  }
  listed.screen = std::move(listing.screen);
  listed.bad_link = listing.bad_link;
  return listed;
}

}  // namespace namequilt
