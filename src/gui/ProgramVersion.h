#pragma once
// The version texts the program carries.

namespace brenka::gui {

inline constexpr const char* kFileVersion = "1.1.0.2";
inline constexpr const char* kProductVersion = "1.0.0.0";

} // namespace brenka::gui
