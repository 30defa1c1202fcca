#pragma once

// Posted by screens that cover the tabs or uncover them again: {"key": "NO"} hides the main screen's
// bottom bar, {"key": "YES"} shows it. The screens live below the main screen, so the name lives here.
inline constexpr const char* VLM_BOTTOM_BAR_CHANGED_NOTIFICATION = "VLM_BOTTOM_BAR_CHANGED_NOTIFICATION";
