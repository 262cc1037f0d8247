// The date-range presets of a list's filter strip: which codes each list offers, their caption
// keys, and the range each code gives against a day.
#pragma once

#include "platform/rtl/datetime.h"

#include <QString>
#include <vector>

namespace ramka {

// Preset codes with a meaning of their own; the others are plain ranges of the table.
enum PresetCode : int {
    kPresetOwn = 0, // the user's own range: both pickers free
    kPresetInspection = 80, // the active company's inspection period
    kPresetAll = 90, // no range at all
    kPresetMore = 100, // switches the combo to the long list
};

// Codes of the short (krotka) or long list, in combo order; 80 only when offered.
std::vector<int> presetCodes(bool krotka, bool zKontrola);
// The message key of a code's caption; empty for a code no list holds.
QString presetCaptionKey(int kod);

enum class PresetEffect {
    Keep, // the dates stay (own range; inspection period handled by the caller)
    Set, // od/do hold the range
    MoreList, // switch to the long list, dates stay
};

// The range of code kod on day dzis (its whole-day part counts). An end date is that day
// + 0.99999 (23:59:59); an empty date is 0. Codes no list holds give two empty dates.
PresetEffect computePreset(int kod, TDateTime dzis, TDateTime &od, TDateTime &do_);

// The end moment a list is opened with: a date without a time of day runs to 23:59:59 of that
// day; in a month picker to the last day of its month at 23:59:51. 0 stays 0 (open end).
TDateTime rangeEndMoment(TDateTime koniec, bool miesiace);

} // namespace ramka
