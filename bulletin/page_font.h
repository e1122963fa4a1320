// The font the web page carries: "Px IBM VGA8", the whole of code page 437 in the
// VGA's 8x16 design, from Debian's fonts-pc (CC BY-SA 4.0). Embedded in the page, it
// draws the boxes whole whatever fonts the reader has.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "support/text/text.h"

namespace heraldn {

// Where fonts-pc and a local install put it, in the order looked at.
inline constexpr std::string_view kPageFontPaths[] = {
    "/usr/share/fonts/pc/Px_IBM_VGA8.ttf",
    "/usr/share/fonts/truetype/pc/Px_IBM_VGA8.ttf",
    "/usr/local/share/fonts/Px_IBM_VGA8.ttf",
};
inline constexpr std::string_view kPageFontFamily = "Px IBM VGA8";
inline constexpr std::string_view kPageFontAttribution =
    "Font: Px IBM VGA8 from The Ultimate Oldschool PC Font Pack by VileR (int10h.org), "
    "licensed under CC BY-SA 4.0 (https://creativecommons.org/licenses/by-sa/4.0/).";

// The bytes of the first of paths that can be read; none found, a warning that the
// page shows the reader's own font.
std::optional<Text> ReadPageFont(std::span<const std::string_view> paths = kPageFontPaths);

}  // namespace heraldn
