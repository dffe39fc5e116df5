#pragma once
// Colours of the plots: one colour per role and scheme, the channel colours, the frame palette.
// Colours are 0xRRGGBB.
#include <cstdint>

namespace ae {

enum ColorRole : int {
    kClrText = 0,
    kClrBackground,
    kClrBorder,
    kClrAxes,
    kClrHits,
    kClrShadow,
    kClrDeleted,
    kClrSelection,
    kClrHolds,
    kClrTimeMarks,
    kClrGrouped,
    kColorRoleCount
};

// Schemes 0..3 are the user's; 4 is used only while a plot is copied to the clipboard.
inline constexpr int kUserSchemeCount = 4;
inline constexpr int kClipboardScheme = 4;
inline constexpr std::uint32_t kGridColor = 0x4D4D4D;

// A scheme outside 0..4 is taken as scheme 0.
std::uint32_t SchemeColor(int scheme, ColorRole role);
// Channels 1..128; channel c+64 has the colour of channel c. Other channels give the
// colour of channel 1.
std::uint32_t ChannelColor(int channel);
// Frame slots 0..7 (the slot is taken modulo 8).
std::uint32_t FramePaletteColor(int slot);

}  // namespace ae
