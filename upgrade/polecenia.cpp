#include "upgrade/polecenia.h"

#include "upgrade/tabela_stanow.h"

namespace {

// clang-format off

// The day the new French per-diem rate applies from, as the server's day number.
#define AKTU_DZIEN_STAWKI "convert(datetime, '2017-08-01', 120)"

// France's row: the batch looks it up by its name key, for the new row as for the copies.
#define AKTU_FRANCJA \
    "(select min(p.id_p) from panstwo p where p.identyfikator = N'Resstrings_IDS_Francja')"

// A rate row that is in force on the day or starts after it.
#define AKTU_OBOWIAZUJE(r) \
    " (" r ".data_od > " AKTU_DZIEN_STAWKI "\n" \
    "  or " AKTU_DZIEN_STAWKI " between " r ".data_od and ifnull(" r ".data_do, " AKTU_DZIEN_STAWKI "))\n"

#define AKTU_KOLUMNY_KOPII \
    "st_dieta_miesiac, st_ryczalt_dzien, st_ryczalt_miesiac, id_p, waluta,\n" \
    "  st_dodatek_nd_sw_do_3h_pr, st_dodatek_nd_sw_po_3h_pr, st_dodatek_noc,\n" \
    "  st_dodatek_nd_sw_do_3h_po, st_dodatek_nd_sw_po_3h_po, st_szkodliwe_opcja_1,\n" \
    "  st_szkodliwe_opcja_2, st_kurs_okazjonalny, st_kurs_regularny,\n" \
    "  st_dodatek_noc_kurs_regularny, st_dodatek_noc_kurs_okazjonalny"

const char *const polecenie1 =
    " --s3\n"
    " use [KolmarMDF]\n";

// The French per-diem rate of 56.26 from 1 August 2017. When a rate row in force then or later
// already has it, nothing changes, so the step may run again after a resume. Rows below it that
// began earlier are closed the day before and continued by a copy with the new rate; later rows
// get the new rate. Without any such row France gets a new one. The tables are created where a
// database has none.
const char *const polecenie2 =
    " create table if not exists panstwo (\n"
    "  id_p integer primary key autoincrement,\n"
    "  identyfikator nvarchar(200)\n"
    " );\n"
    " create table if not exists RozUbezpieczenieZagr (\n"
    "  id_uz integer primary key autoincrement,\n"
    "  id_p int,\n"
    "  data_od datetime,\n"
    "  data_do datetime,\n"
    "  st_dieta_dzien money, st_dieta_miesiac money,\n"
    "  st_ryczalt_dzien money, st_ryczalt_miesiac money,\n"
    "  st_dodatek_nd_sw_do_3h_pr money, st_dodatek_nd_sw_po_3h_pr money,\n"
    "  st_dodatek_nd_sw_do_3h_po money, st_dodatek_nd_sw_po_3h_po money,\n"
    "  st_dodatek_noc money, waluta nvarchar(3),\n"
    "  st_szkodliwe_opcja_1 money, st_szkodliwe_opcja_2 money,\n"
    "  st_kurs_okazjonalny money, st_kurs_regularny money,\n"
    "  st_dodatek_noc_kurs_regularny money, st_dodatek_noc_kurs_okazjonalny money\n"
    " );\n"
    " drop table if exists temp.aktu_dieta_fr;\n"
    " create temp table aktu_dieta_fr (id_uz int, data_od datetime);\n"
    " insert into temp.aktu_dieta_fr (id_uz, data_od)\n"
    "  select r.id_uz, r.data_od from RozUbezpieczenieZagr r\n"
    "  where r.id_p = " AKTU_FRANCJA "\n"
    "  and r.st_dieta_dzien < 56.26 and" AKTU_OBOWIAZUJE("r")
    "  and not exists (select 1 from RozUbezpieczenieZagr g where g.id_p = r.id_p\n"
    "   and g.st_dieta_dzien >= 56.26 and" AKTU_OBOWIAZUJE("g") "  );\n"
    " insert into RozUbezpieczenieZagr (data_od, data_do, st_dieta_dzien, st_dieta_miesiac,\n"
    "  st_ryczalt_dzien, st_ryczalt_miesiac, st_dodatek_nd_sw_do_3h_pr, st_dodatek_nd_sw_po_3h_pr,\n"
    "  st_dodatek_nd_sw_do_3h_po, st_dodatek_nd_sw_po_3h_po, st_dodatek_noc, id_p, waluta,\n"
    "  st_szkodliwe_opcja_1, st_szkodliwe_opcja_2, st_kurs_okazjonalny, st_kurs_regularny)\n"
    "  select " AKTU_DZIEN_STAWKI ", NULL, 56.26, NULL,\n"
    "  NULL, NULL, 10.01, 23.28,\n"
    "  13.83, 27.66, 10.00, p.id_p, N'EUR',\n"
    "  NULL, NULL, NULL, NULL\n"
    "  from panstwo p where p.id_p = " AKTU_FRANCJA "\n"
    "  and not exists (select 1 from RozUbezpieczenieZagr g where g.id_p = p.id_p\n"
    "   and g.st_dieta_dzien is not null and" AKTU_OBOWIAZUJE("g") "  );\n"
    " insert into RozUbezpieczenieZagr (data_od, data_do, st_dieta_dzien,\n"
    "  " AKTU_KOLUMNY_KOPII ")\n"
    "  select " AKTU_DZIEN_STAWKI ", NULL, 56.26,\n"
    "  " AKTU_KOLUMNY_KOPII "\n"
    "  from RozUbezpieczenieZagr\n"
    "  where id_uz in (select id_uz from temp.aktu_dieta_fr where data_od < " AKTU_DZIEN_STAWKI ")\n"
    "  order by id_uz;\n"
    " update RozUbezpieczenieZagr set data_do = convert(datetime, '2017-07-31', 120)\n"
    "  where id_uz in (select id_uz from temp.aktu_dieta_fr where data_od < " AKTU_DZIEN_STAWKI ");\n"
    " update RozUbezpieczenieZagr set st_dieta_dzien = 56.26\n"
    "  where id_uz in (select id_uz from temp.aktu_dieta_fr where data_od >= " AKTU_DZIEN_STAWKI ");\n"
    " drop table temp.aktu_dieta_fr;\n";

// The version and release the database had before this release, as the next history row.
const char *const polecenie3 =
    " -------------------------------------------------------------------------------------------------------------\n"
    " insert into ustawienia (co, wartosc, kod)\n"
    "  select 'ver_instal_old' || cast(ifnull(max(cast(substr(co, 15, length(co) - 14) as integer)), 0) + 1 as nvarchar),\n"
    "  (select wartosc from ustawienia where co = 'ver_instal' order by id_ust limit 1)\n"
    "   || ifnull(' r' || (select wartosc from ustawienia where co = 'release' order by id_ust limit 1), '')\n"
    "   || ' * ' || strftime('%Y-%m-%d %H:%M:%S', getdate() + 2415020.5),\n"
    "  'ALL'\n"
    "  from ustawienia where co like 'ver_instal_old%';\n";

const char *const polecenie4 =
    " update ustawienia\n"
    " set wartosc = '4v5v001'\n"
    " where co = 'ver_instal'\n";

const char *const polecenie5 =
    " update ustawienia set wartosc = '08' where co = 'release';\n"
    " insert into ustawienia (co, wartosc, kod)\n"
    "  select 'release', '08', 'ALL'\n"
    "  where not exists (select 1 from ustawienia where co = 'release');\n";

// clang-format on

} // namespace

QString TekstPolecenia(int numer)
{
    switch (numer) {
    case 1:
        return QString::fromUtf8(polecenie1);
    case 2:
        return QString::fromUtf8(polecenie2);
    case 3:
        return QString::fromUtf8(polecenie3);
    case 4:
        return QString::fromUtf8(polecenie4);
    case 5:
        return QString::fromUtf8(polecenie5);
    }
    return {};
}

int WykonajPolecenie1(TADOConnection *polaczenie, int kodBledu, int *istniala, int *krok,
    QString &polecenie, bool ponow)
{
    return WykonajKrok(
        polaczenie, 1, TekstPolecenia(1), kodBledu, istniala, krok, polecenie, ponow);
}

int WykonajPolecenie2(TADOConnection *polaczenie, int kodBledu, int *istniala, int *krok,
    QString &polecenie, bool ponow)
{
    return WykonajKrok(
        polaczenie, 2, TekstPolecenia(2), kodBledu, istniala, krok, polecenie, ponow);
}

int WykonajPolecenie3(TADOConnection *polaczenie, int kodBledu, int *istniala, int *krok,
    QString &polecenie, bool ponow)
{
    return WykonajKrok(
        polaczenie, 3, TekstPolecenia(3), kodBledu, istniala, krok, polecenie, ponow);
}

int WykonajPolecenie4(TADOConnection *polaczenie, int kodBledu, int *istniala, int *krok,
    QString &polecenie, bool ponow)
{
    return WykonajKrok(
        polaczenie, 4, TekstPolecenia(4), kodBledu, istniala, krok, polecenie, ponow);
}

int WykonajPolecenie5(TADOConnection *polaczenie, int kodBledu, int *istniala, int *krok,
    QString &polecenie, bool ponow)
{
    return WykonajKrok(
        polaczenie, 5, TekstPolecenia(5), kodBledu, istniala, krok, polecenie, ponow);
}

bool CzyAktualizowacNarzedzia()
{
    return true;
}

bool KoncowaKontrola()
{
    return true;
}
