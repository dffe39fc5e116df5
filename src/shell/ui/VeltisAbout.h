#pragma once
// The analysis program's about box: the shared about box with the system's memory load.
#include "shell/ui/DialogKit.h"

namespace ae::ui {

inline constexpr AboutBoxDesc kVeltisAboutBox{"AboutBox", "About...", "StrAboutVeltis", "Veltis", true};

inline void ShowVeltisAbout(QWidget* owner) { ShowAboutBox(kVeltisAboutBox, owner); }

}  // namespace ae::ui
