// The date range of a list's filter strip on the controls: the preset combo and what a chosen
// preset does to the pickers, the date kinds (the list's date-time columns the grid shows), the
// range put into the list's SQL, and the shorter range offered when a long one timed out. Both
// list frames keep their ranges through these steps.
#pragma once

#include "platform/ado/db.h"
#include "platform/rtl/datetime.h"

#include <QString>
#include <utility>
#include <vector>

class TADOConnection;
class TCustomADODataSet;
class TDataSet;
class TDBGridColumns;
class TPanel;
class TStringList;
class TVDXComboBox;
class TVDXDateTimePickerEdit;

namespace ramka {

// Fills the preset combo: the short list (ending with "more") or the long one; the inspection
// period only in the edition that offers it. Each item carries its code.
void fillDatePresets(TVDXComboBox *presets, bool shortList, bool inspection);

struct DateRangeControls
{
    TVDXComboBox *presets = nullptr;
    TVDXComboBox *kind = nullptr; // the date kind: off while no range applies
    TVDXDateTimePickerEdit *from = nullptr;
    TVDXDateTimePickerEdit *to = nullptr;
    bool inspection = false; // the edition offers the inspection period
    TADOConnection *inspectionDatabase = nullptr; // where the inspection period is read
};

enum class PresetResult {
    None, // nothing chosen
    LongList, // "more" switched the combo to the long list and dropped it down
    Unchanged, // applied; the dates stayed
    Changed, // applied; the dates changed
};

// Applies the chosen preset: the pickers are editable only for the own range, the kind only
// while a range applies. `code` is the chosen code afterwards (kept through "more").
PresetResult applyDatePreset(const DateRangeControls &controls, int &code);

// The list's date kinds: each date-time data field that a titled grid column shows, captioned
// "<by> <title>"; the preferred field is selected (else the first). A single kind hides the combo
// and the strip realigns.
void fillDateKinds(TVDXComboBox *kind, TStringList &kindFields,
    const std::vector<std::pair<QString, TFieldType>> &dataFields, TDBGridColumns *columns,
    const QString &preferred, TPanel *strip);

// The pickers show months while the chosen kind's field shows months ("MMMM" in its display
// format), days otherwise.
void showKindInPickers(
    TDataSet *list, const QString &field, TVDXDateTimePickerEdit *from, TVDXDateTimePickerEdit *to);

// Puts the range into the date markers of the list's command text and gives their parameters
// the same values.
void applyDateMarkers(TCustomADODataSet *list, TDateTime from, TDateTime endMoment);

// After an open that timed out: a range longer than 31 days may be shortened to its last 30 days
// when the user agrees. True when it was (the caller opens again).
bool shortenTimedOutRange(TVDXDateTimePickerEdit *from, TVDXDateTimePickerEdit *to);

} // namespace ramka
