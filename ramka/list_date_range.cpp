/*
 * Turns the user's choices on a list's filter strip into a date range and carries that range into
 * the list's SQL. Each preset item carries its code as the item's object, and applying a preset
 * reads that code back, moves the two pickers and reports whether the dates differ afterwards. The
 * date kinds fill the combo and a list of field names in step, so an index in one serves the
 * other.
 */
#include "ramka/list_date_range.h"

#include "ramka/date_presets.h"
#include "ramka/ramka_services.h"
#include "ramka/sql_date_markers.h"

#include "platform/vdx/vdxdbgrid.h"

#include <cmath>

namespace ramka {

namespace {

// The number itself is kept in the pointer, which is never dereferenced; applyDatePreset casts it
// back.
void *codeObject(int code)
{
    return reinterpret_cast<void *>(intptr_t(code));
}

} // namespace

void fillDatePresets(TVDXComboBox *presets, bool shortList, bool inspection)
{
    presets->Items()->Clear();
    for (int code : presetCodes(shortList, inspection))
        presets->Items()->AddObject(PobierzTekstZasobu(presetCaptionKey(code)), codeObject(code));
    presets->SetTag(shortList ? 1 : 0);
}

PresetResult applyDatePreset(const DateRangeControls &c, int &code)
{
    const int index = c.presets->ItemIndex();
    if (index < 0)
        return PresetResult::None;
    const int chosen = int(reinterpret_cast<intptr_t>(c.presets->Items()->Objects(index)));
    if (chosen == kPresetMore) {
        // "More" is not a range: refilling clears the items, so the earlier choice is found again
        // by its code. A negative code means there is none to restore.
        fillDatePresets(c.presets, false, c.inspection);
        if (code >= 0)
            c.presets->SetItemIndex(c.presets->Items()->IndexOfObject(codeObject(code)));
        c.presets->SetDroppedDown(true);
        return PresetResult::LongList;
    }
    const double fromBefore = c.from->DateTime().Val;
    const double toBefore = c.to->DateTime().Val;
    // Each choice starts from locked pickers and an enabled kind, which undoes what the previous
    // preset left; the branches below lift or add only their own exception.
    c.from->SetEnabled(false);
    c.to->SetEnabled(false);
    c.kind->SetEnabled(true);

    TDateTime from = fromBefore, to = toBefore;
    if (chosen == kPresetOwn) {
        c.from->SetEnabled(true);
        c.to->SetEnabled(true);
    } else if (chosen == kPresetInspection) {
        TDateTime inspectionFrom, inspectionTo;
        // When the period cannot be read, from and to keep the pickers' dates and the result is
        // Unchanged.
        if (PobierzOkresKontroli(inspectionFrom, inspectionTo, c.inspectionDatabase)) {
            from = inspectionFrom;
            to = rangeEndMoment(std::floor(inspectionTo.Val), false);
        }
    } else {
        computePreset(chosen, Date(), from, to);
        if (chosen == kPresetAll || presetCaptionKey(chosen).isEmpty())
            c.kind->SetEnabled(false); // no range: the date kind means nothing
    }
    c.from->SetDateTime(from);
    c.to->SetDateTime(to);
    code = chosen;
    // The new dates are read back from the pickers, so what they really hold decides the answer.
    return c.from->DateTime().Val != fromBefore || c.to->DateTime().Val != toBefore
        ? PresetResult::Changed
        : PresetResult::Unchanged;
}

void fillDateKinds(TVDXComboBox *kind, TStringList &kindFields,
    const std::vector<std::pair<QString, TFieldType>> &dataFields, TDBGridColumns *columns,
    const QString &preferred, TPanel *strip)
{
    for (const auto &[field, type] : dataFields) {
        if (type != ftDateTime)
            continue;
        TColumn *c = columns->ColumnByFieldName(field);
        if (!c || c->Title()->Caption().isEmpty())
            continue;
        kindFields.Add(field);
        kind->Items()->Add(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_wedlug_skrot"))
            + QLatin1Char(' ') + c->Title()->Caption());
    }
    // A selection already made stays. A preferred field that is not among the kinds gives -1,
    // which becomes the first item.
    if (kind->ItemIndex() < 0 && kind->Items()->Count() > 0)
        kind->SetItemIndex(preferred.isEmpty() ? 0 : std::max(0, kindFields.IndexOf(preferred)));
    if (kind->Items()->Count() == 1 && kind->ItemIndex() >= 0) {
        kind->SetVisible(false);
        strip->Realign();
    }
}

void showKindInPickers(
    TDataSet *list, const QString &field, TVDXDateTimePickerEdit *from, TVDXDateTimePickerEdit *to)
{
    // A field that is missing or is no date-time field leaves the day view.
    TVDXDateView view = dvDay;
    if (auto *f = qobject_cast<TDateTimeField *>(list->FindField(field)))
        if (f->DisplayFormat().contains(QLatin1String("MMMM")))
            view = dvMonth;
    from->SetView(view);
    to->SetView(view);
}

void applyDateMarkers(TCustomADODataSet *list, TDateTime from, TDateTime endMoment)
{
    TParameters *parameters = list->Parameters();
    std::vector<DateMarkerValue> values;
    const QString text = list->CommandText();
    const QString replaced = replaceDateMarkers(
        text, from, endMoment,
        [parameters](const QString &name) -> std::optional<int> {
            if (!CzyJestParametr(parameters, name))
                return std::nullopt;
            return parameters->ParamByName(name)->Precision();
        },
        &values);
    for (const DateMarkerValue &v : values) {
        // Only parameters that replaceDateMarkers reported are set, as a number or as a moment.
        TParameter *p = parameters->ParamByName(v.parameter);
        if (v.isNumber)
            p->SetValue(Variant(v.number));
        else
            p->SetValue(Variant(v.moment));
    }
    if (replaced != text)
        list->SetCommandText(replaced);
}

bool shortenTimedOutRange(TVDXDateTimePickerEdit *from, TVDXDateTimePickerEdit *to)
{
    const double fromDay = std::floor(from->Date().Val);
    const double toDay = std::floor(to->Date().Val);
    // Whole days are compared. From 1 March to 1 April is 31, so nothing is offered; to 2 April is
    // 32, and on Yes the range starts on 3 March.
    if (toDay - fromDay <= 31)
        return false;
    if (Komunikat(HWND(Application->Handle()),
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_limit_czasu_zakres_dat")),
            MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return false;
    from->SetDate(toDay - 30);
    // Waiting messages are handled here, so other handlers may run before the caller opens the
    // list again.
    Application->ProcessMessages();
    return true;
}

} // namespace ramka
