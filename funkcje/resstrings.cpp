#include "funkcje/resstrings.h"

#include <QHash>

namespace {

struct Record
{
    const char16_t *name;
    const char16_t *text;
};

const Record kRecords[] = {
    // Messages and captions.
    { u"_IDS_Blad_lsity", u"Bład przy ładowaniu ustawien listy: " },
    { u"_IDS_Blad_programu", u"Wystąpił błąd w programie" },
    { u"_IDS_Brak_danych", u"Brak danych." },
    { u"_IDS_Brak_Upr", u"Brak uprawnień do wykonania tej operacji" },
    { u"_IDS_ChildZapisacTarcze", u"Czy chcesz zapisać mimo to?" },
    { u"_IDS_CzyKontynuujesz", u"Kontynuujesz?" },
    { u"_IDS_Dalej", u"Dalej" },
    { u"_IDS_Dane_nie_zapisane", u"Dane nie zostały zapisane, zapisać?" },
    { u"_IDS_Dni", u"dni" },
    { u"_IDS_DrTygKBisNie", u"Nie" },
    { u"_IDS_DrTygKBisTak", u"Tak" },
    { u"_IDS_DrukujTrAll", u"wszystkie" },
    { u"_IDS_Dzien", u"dzień" },
    { u"_IDS_Edycja", u"Edycja" },
    { u"_IDS_Ilosc_rekordow", u"Ilość rekordów: " },
    { u"_IDS_ListaPOk", u"OK" },
    { u"_IDS_Nazwa", u"Nazwa" },
    { u"_IDS_Nie_mozna_us_del_cd", u"Aby wykonać operację, usuń powiązania." },
    { u"_IDS_Nie_mozna_us_rek",
        u"Nie można usunąć rekordu, ponieważ w bazie istnieją powiązane z nim:" },
    { u"_IDS_Nie_udalo_sie_wczytac_ustawien_menu", u"Nie udało sie wczytac ustawien menu" },
    { u"_IDS_Nie_zapisano", u"Zapis nieudany" },
    { u"_IDS_Odznacz_wszystko", u"Odznacz wszystko" },
    { u"_IDS_Otworz", u"Otwórz" },
    { u"_IDS_PodgladZ", u" z " },
    { u"_IDS_RapWszystkie", u"Wszystkie" },
    { u"_IDS_Szablon_usun", u"Usuń" },
    { u"_IDS_Tryb_do_odczytu", u"Tryb: \"Tylko do odczytu\"" },
    { u"_IDS_Tryb_zapisodczyt", u"Tryb: \"Do zapisu i odczytu\"" },
    { u"_IDS_Usuniecie_nieudane", u"Usunięcie rekordu nie powiodło sie!" },
    { u"_IDS_Zaznacz_wszystko", u"Zaznacz wszystko" },
    { u"_IDS_nie_mozna_nadpisac",
        u"Nie można nadpisać pliku.\nSprawdź czy plik nie jest otwarty." },
    { u"_IDS_nie_mozna_zapisac_do_synchr",
        u"Nie można wprowadzać nowych rekordów do czasu synchronizacji danych" },
    { u"_IDS_plik_istnieje_czy_nadpisac",
        u"Plik o podanej nazwie istnieje.\nCzy na pewno chcesz go nadpisać?" },
    { u"_IDS_zapisywanie", u"Zapisywanie..." },

    // Descriptions of the file-version reader.
    { u"_IDS_VOS_UNKNOWN", u"Nieznany system" },
    { u"_IDS_VOS_DOS", u"MS-DOS" },
    { u"_IDS_VOS_OS216", u"16-bitowy OS/2" },
    { u"_IDS_VOS_OS232", u"32-bitowy OS/2" },
    { u"_IDS_VOS_NT", u"Windows NT" },
    { u"_IDS_VOS_WINDOWS16", u"16-bitowy Windows" },
    { u"_IDS_VOS_WINDOWS32", u"32-bitowy Windows" },
    { u"_IDS_VOS_DOS_WINDOWS16", u"16-bitowy Windows w systemie MS-DOS" },
    { u"_IDS_VOS_DOS_WINDOWS32", u"32-bitowy Windows w systemie MS-DOS" },
    { u"_IDS_VOS_NT_WINDOWS32", u"32-bitowy Windows NT" },
    { u"_IDS_VFT_UNKNOWN", u"Nieznany typ pliku" },
    { u"_IDS_VFT_APP", u"Aplikacja" },
    { u"_IDS_VFT_DLL", u"Biblioteka DLL" },
    { u"_IDS_VFT_DRV", u"Sterownik" },
    { u"_IDS_VFT_FONT", u"Czcionka" },
    { u"_IDS_VFT_VXD", u"Wirtualne urządzenie" },
    { u"_IDS_VFT_STATIC_LIB", u"Biblioteka statyczna" },
    { u"_IDS_VFT2_DRV_PRINTER", u"drukarki" },
    { u"_IDS_VFT2_DRV_KEYBOARD", u"klawiatury" },
    { u"_IDS_VFT2_DRV_LANGUAGE", u"języka" },
    { u"_IDS_VFT2_DRV_DISPLAY", u"ekranu" },
    { u"_IDS_VFT2_DRV_MOUSE", u"myszy" },
    { u"_IDS_VFT2_DRV_NETWORK", u"sieci" },
    { u"_IDS_VFT2_DRV_SYSTEM", u"systemowy" },
    { u"_IDS_VFT2_DRV_INSTALLABLE", u"instalowalny" },
    { u"_IDS_VFT2_DRV_SOUND", u"dźwięku" },
    { u"_IDS_VFT2_DRV_COMM", u"komunikacyjny" },
    { u"_IDS_VFT2_FONT_RASTER", u"rastrowa" },
    { u"_IDS_VFT2_FONT_VECTOR", u"wektorowa" },
    { u"_IDS_VFT2_FONT_TRUETYPE", u"TrueType" },
    { u"_IDS_VFF_DEBUG", u"wersja testowa" },
    { u"_IDS_VFF_PRERELEASE", u"wersja przedpremierowa" },
    { u"_IDS_VFF_PATCHED", u"wersja poprawiona" },
    { u"_IDS_VFF_PRIVATEBUILD", u"kompilacja prywatna" },
    { u"_IDS_VFF_INFOINFERRED", u"dane wersji uzupełnione" },
    { u"_IDS_VFF_SPECIALBUILD", u"kompilacja specjalna" },
    { u"_IDS_VFF_NONE", u"brak" },
};

const QHash<QString, QString> &table()
{
    static const QHash<QString, QString> t = [] {
        QHash<QString, QString> h;
        for (const Record &r : kRecords)
            h.insert(QString::fromUtf16(r.name), QString::fromUtf16(r.text));
        return h;
    }();
    return t;
}

QString recordName(const QString &klucz)
{
    static const QString prefix = QStringLiteral("Resstrings");
    return klucz.startsWith(prefix) ? klucz.mid(prefix.size()) : klucz;
}

} // namespace

namespace Resstrings {

QString TekstDomyslny(const QString &klucz)
{
    return table().value(recordName(klucz));
}

bool CzyJest(const QString &klucz)
{
    return table().contains(recordName(klucz));
}

QStringList Nazwy()
{
    QStringList names;
    for (const Record &r : kRecords)
        names << QString::fromUtf16(r.name);
    return names;
}

} // namespace Resstrings
