#pragma once
// The copyright and licence lines that --version prints after the
// program's name and version, as GNU tools print theirs; the same words as
// the packages' copyright file.

namespace brenka {

inline constexpr const char* kCopyrightLines =
    "Copyright (C) 2026 Brenka developers.\n"
    "License: not yet chosen. The developers of Brenka have not yet chosen a\n"
    "licence for it; ask them before copying, changing or passing it on.\n";

} // namespace brenka
