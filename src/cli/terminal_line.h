// Text for one terminal line: how many columns it takes, and how to make it
// fit, so that a progress line redrawn in place never wraps.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pchdupes::cli {

// The columns a UTF-8 text takes on a terminal: East Asian wide and
// full-width characters take two, combining marks and format characters
// none, everything else (a byte that is not UTF-8 too) one.
std::size_t DisplayWidth(std::string_view text);

// The text cut to at most `columns` columns by putting "..." in place of
// its middle, so that both ends of a path stay readable. Never splits a
// character.
std::string ShortenMiddle(std::string_view text, std::size_t columns);

// The text cut at its end to at most `columns` columns.
std::string CutToWidth(std::string_view text, std::size_t columns);

// The progress line `head`, then "  FIRST  =?  SECOND" when there is a
// pair, in at most `columns` columns: the two paths are shortened in their
// middles, each to half of the room they have; when even that leaves them
// no useful room, the pair is left out and the head cut at its end.
std::string FitProgressLine(std::string_view head, std::string_view first, std::string_view second,
                            std::size_t columns);

}  // namespace pchdupes::cli
