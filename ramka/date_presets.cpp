/*
 * Turns numeric preset codes into date ranges and lists those codes with their caption keys. A
 * caller takes codes from presetCodes, looks up each caption with presetCaptionKey and passes the
 * chosen code to computePreset, which writes both bounds only when it returns Set. rangeEndMoment
 * separately stretches an end date to the end of its day or month. Nothing is kept between calls,
 * and a bound of 0 stands for no date.
 */
#include "ramka/date_presets.h"

#include <cmath>

namespace ramka {

namespace {

// A day that runs to its last second.
constexpr double kDayEnd = 0.99999;
// As a fraction of a day this is about 23:59:51, while kDayEnd is about 23:59:59.
constexpr double kMonthEnd = 0.9999;

struct Zakres
{
    int kod;
    const char *klucz;
};

// Looked up by code only, so the order here does not matter; a code that presetCodes offers but
// this table lacks would get a null caption key.
const Zakres kZakresy[] = {
    { kPresetOwn, "Resstrings_IDS_Quintor__jakie_pliki_unit__GroupBox2" },
    { kPresetInspection, "Resstrings_IDS_Zakres_kontroli" },
    { 1, "Resstrings_IDS_ost_miesiac" },
    { 2, "Resstrings_IDS_ost_2_miesiace" },
    { 3, "Resstrings_IDS_ost_3_miesiace" },
    { 6, "Resstrings_IDS_ost_6_miesiace" },
    { 12, "Resstrings_IDS_ost_12_miesiace" },
    { kPresetAll, "Resstrings_IDS_StartKM__main_unit__tbtnShowAll" },
    { kPresetMore, "Resstrings_IDS_Wiecej_od_duzej" },
    { 110, "Resstrings_IDS_DzienDzisiejszy" },
    { 120, "Resstrings_IDS_DzienWczorajszy" },
    { 130, "Resstrings_IDS_BiezacyTydzien" },
    { 140, "Resstrings_IDS_PoprzedniTydzien" },
    { 150, "Resstrings_IDS_BiezacyMiesiac" },
    { 160, "Resstrings_IDS_PoprzedniMiesiac" },
    { 170, "Resstrings_IDS_BiezacyKwartal" },
    { 180, "Resstrings_IDS_BiezacyRok" },
    { 200, "Resstrings_IDS_Nastepne_2_dni" },
    { 210, "Resstrings_IDS_Nastepne_7_dni" },
    { 220, "Resstrings_IDS_Nastepne_14_dni" },
};

TDateTime firstOfMonth(TDateTime dzien)
{
    return EncodeDate(YearOf(dzien), MonthOf(dzien), 1);
}

TDateTime lastOfMonth(TDateTime dzien)
{
    return EncodeDate(YearOf(dzien), MonthOf(dzien), DaysInAMonth(YearOf(dzien), MonthOf(dzien)));
}

} // namespace

// The order of insertion is the order of the list; the short form puts kPresetMore where the long
// one has the calendar ranges.
std::vector<int> presetCodes(bool krotka, bool zKontrola)
{
    std::vector<int> kody { kPresetOwn };
    if (zKontrola)
        kody.push_back(kPresetInspection);
    for (int kod : { 1, 2, 3, 6, 12, int(kPresetAll) })
        kody.push_back(kod);
    if (krotka)
        kody.push_back(kPresetMore);
    else
        for (int kod : { 110, 120, 130, 140, 150, 160, 170, 180, 200, 210, 220 })
            kody.push_back(kod);
    return kody;
}

QString presetCaptionKey(int kod)
{
    for (const Zakres &z : kZakresy)
        if (z.kod == kod)
            return QString::fromLatin1(z.klucz);
    return QString();
}

PresetEffect computePreset(int kod, TDateTime dzis, TDateTime &od, TDateTime &do_)
{
    // Dropping the time of day makes every bound below start from midnight.
    const TDateTime d(std::floor(dzis.Val));
    const auto koniec = [](TDateTime dzien) { return TDateTime(dzien.Val + kDayEnd); };
    // Weeks run from Monday to Sunday.
    const TDateTime poniedzialek(d.Val - (DayOfTheWeek(d) - 1));

    switch (kod) {
    case kPresetOwn:
    case kPresetInspection:
        return PresetEffect::Keep;
    case kPresetMore:
        return PresetEffect::MoreList;
    case 1:
    case 2:
    case 3:
    case 6:
    case 12:
        // The current month counts as one: code 3 on 15 May goes back two months from 1 May, to 1
        // March. The end stays open.
        od = IncMonth(firstOfMonth(d), -(kod - 1));
        do_ = 0.0;
        break;
    case 110:
        od = d;
        do_ = koniec(d);
        break;
    case 120:
        od = TDateTime(d.Val - 1);
        do_ = koniec(od);
        break;
    case 130:
        od = poniedzialek;
        do_ = koniec(TDateTime(od.Val + 6));
        break;
    case 140:
        od = TDateTime(poniedzialek.Val - 7);
        do_ = koniec(TDateTime(od.Val + 6));
        break;
    case 150:
        od = firstOfMonth(d);
        do_ = koniec(lastOfMonth(d));
        break;
    case 160: {
        // IncMonth clamps the day, so 31 March gives the last day of February and not a day in
        // March.
        const TDateTime miesiacTemu = IncMonth(d, -1);
        od = firstOfMonth(miesiacTemu);
        do_ = koniec(lastOfMonth(miesiacTemu));
        break;
    }
    case 170:
        // Integer division finds the quarter's first month: August gives 7 / 3 * 3 + 1 = 7, so the
        // range ends the day before 1 October.
        od = EncodeDate(YearOf(d), (MonthOf(d) - 1) / 3 * 3 + 1, 1);
        do_ = koniec(TDateTime(IncMonth(od, 3).Val - 1));
        break;
    case 180:
        od = EncodeDate(YearOf(d), 1, 1);
        do_ = koniec(EncodeDate(YearOf(d), 12, 31));
        break;
    case 200:
    case 210:
    case 220: {
        // Today is the first day of the range, so two days add only 1.
        const int dni = kod == 200 ? 1 : kod == 210 ? 6 : 13;
        od = d;
        do_ = koniec(TDateTime(d.Val + dni));
        break;
    }
    default: // 90 and any code no list holds: no range
        od = 0.0;
        do_ = 0.0;
        break;
    }
    return PresetEffect::Set;
}

TDateTime rangeEndMoment(TDateTime koniec, bool miesiace)
{
    const double dzien = std::floor(koniec.Val);
    // An end of 0 means no date and must not become a real moment.
    if (dzien < 1)
        return koniec;
    if (miesiace)
        return TDateTime(lastOfMonth(TDateTime(dzien)).Val + kMonthEnd);
    // Only a bare date is stretched; an end that already carries a time is kept.
    if (koniec.Val == dzien)
        return TDateTime(dzien + kDayEnd);
    return koniec;
}

} // namespace ramka
