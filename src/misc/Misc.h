// Brenka - general utilities, module Misc.
//
// The field parser (misc/ParseStr.h), the ANSI code page (misc/AnsiCodePage.h),
// the format settings (misc/FormatSettings.h) and the module's start-up
// analysis of the user's short date format, kept in the globals below.
//
// Start-up and shutdown are plain functions. The program entry calls, after
// setlocale(LC_ALL, "") and the platform's own start-up:
//     brenka::MiscStartup();        // before the location utilities' start-up
//     ... IbUtils start-up, application, message loop, IbUtils shutdown ...
//     brenka::MiscShutdown();       // after the location utilities' shutdown
// Nothing depends on the order of static initialisation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "misc/AnsiCodePage.h"
#include "misc/FormatSettings.h"
#include "misc/ParseStr.h"

namespace brenka {

// Globals of the module, written only by MiscStartup and MiscShutdown
// (read-only views here). Before start-up and after shutdown the texts are
// empty, DateFormatFields is a never-parsed record and the positions are 0.

// The twelve abbreviated month names, upper-cased (a to z only), joined
// from January to December without a separator. UTF-8.
extern const std::string& ShortMonthNamesUpper;
// The short date format, split into fields (single-byte text).
extern const ParseStr& DateFormatFields;
// Position 1 to 3 of the day / month / year among the first three fields of
// the short date format; 0 when none of them is that part.
extern const std::int32_t& DateDayPos;
extern const std::int32_t& DateMonthPos;
extern const std::int32_t& DateYearPos;

// The module's start-up code: selects the ANSI code page from
// settings.AnsiCodePage and runs the start-up analysis on the settings.
void MiscStartup(const TFormatSettings& settings);
// The same with FormatSettingsFromLocale() (the process locale).
void MiscStartup();
// The module's shutdown code: releases ShortMonthNamesUpper and the text of
// DateFormatFields, sets the positions to 0 and restores the built-in
// Windows-1252 code page.
void MiscShutdown();

} // namespace brenka
