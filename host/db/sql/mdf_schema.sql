-- Main database KolmarMDF: the objects the host and the framework use.
-- Column types are the server's declared types (the data layer takes field types from them);
-- datetime holds day numbers since 1900-01-01. Every statement may run again on an existing
-- database: it only adds what is missing.

-- Stored settings: per module (kod), and optionally per company and per user.
create table if not exists ustawienia (
    id_ust integer primary key autoincrement,
    co nvarchar(100) collate nocase not null,
    kod nvarchar(50) collate nocase,
    id_f int,
    id_u int,
    wartosc nvarchar(4000)
);
create index if not exists ix_ustawienia_co on ustawienia (co, kod);

-- Layouts of the lists, one row per remembered item (written by zap_ust, read by pob_ust2).
create table if not exists ust_form (
    id_uf integer primary key autoincrement,
    formularz nvarchar(100) collate nocase,
    id_u int,
    kod_dll nvarchar(100) collate nocase,
    typ nvarchar(50) collate nocase,
    nazwa nvarchar(100) collate nocase,
    menu nvarchar(100) collate nocase,
    kolejnosc int,
    napis nvarchar(4000),
    filtr nvarchar(4000),
    czy_widoczny bit,
    szerokosc int,
    wyrownanie int,
    data_od datetime,
    data_do datetime
);
create index if not exists ix_ust_form on ust_form (formularz, id_u, kod_dll);

-- Edit windows open per user, reopened with the list.
create table if not exists sesja (
    id_sesji integer primary key autoincrement,
    nazwa_dll nvarchar(100) collate nocase,
    id_ int,
    id_u int
);
create index if not exists ix_sesja on sesja (id_u, nazwa_dll);

-- Languages and translations: keys, their texts per language, the translated form elements
-- and their positions per language.
create table if not exists jezyk (
    id_jezyka integer primary key autoincrement,
    jezyk nvarchar(50) not null,
    kod_jezyka nvarchar(10) collate nocase not null unique,
    charset int,
    czy_aktywny bit not null default 1,
    system_id int,
    czy_domyslny bit not null default 0
);

create table if not exists ids (
    id_ids integer primary key autoincrement,
    identyfikator nvarchar(200) collate nocase not null unique
);

create table if not exists tlumaczenie (
    id_ids int not null,
    id_jezyka int not null,
    tresc nvarchar(4000),
    primary key (id_ids, id_jezyka)
);

create table if not exists element (
    id_elem integer primary key autoincrement,
    nazwa_dll nvarchar(100) collate nocase not null,
    formularz nvarchar(100) collate nocase not null,
    komponent nvarchar(100) collate nocase not null,
    wlasciwosc nvarchar(100) collate nocase not null,
    id_ids int,
    unique (nazwa_dll, formularz, komponent, wlasciwosc)
);

create table if not exists element_pozycja (
    id_elem int not null,
    id_jezyka int not null,
    top_ int,
    left_ int,
    height_ int,
    width_ int,
    visible_ int,
    primary key (id_elem, id_jezyka)
);

-- Users, libraries and rights. An administrator has every library unless a row says otherwise.
create table if not exists uzytkownik (
    uid integer primary key autoincrement,
    uzytkownik nvarchar(50) collate nocase not null unique,
    nazwisko nvarchar(100),
    imie nvarchar(100),
    czy_administrator bit not null default 0,
    czy_aktywny bit not null default 1,
    id_jezyka int,
    id_f int
);

create table if not exists dll (
    id_dll integer primary key autoincrement,
    nazwa nvarchar(100) collate nocase not null,
    kod nvarchar(50) collate nocase,
    opis nvarchar(200)
);

create table if not exists uprawnienia (
    id_upr integer primary key autoincrement,
    id_u int not null,
    id_dll int not null,
    fl int not null,
    unique (id_u, id_dll)
);

create view if not exists VListaU as
select uid, uzytkownik, nazwisko, imie, czy_administrator, czy_aktywny, id_jezyka, id_f,
       trim(coalesce(nazwisko, '') || ' ' || coalesce(imie, '')) || ' (' || uzytkownik || ')'
           as nazwisko_imie_login
from uzytkownik;

-- One row per user and library: the rights flag (below 0 none, 0 read only, above 0 write).
create view if not exists VUprawnienia as
select u.uid as id_u, d.nazwa as nazwa_dll, d.kod as kod,
       coalesce(p.fl, case when u.czy_administrator = 1 then 1 else -1 end) as fl
from uzytkownik u
cross join dll d
left join uprawnienia p on p.id_u = u.uid and p.id_dll = d.id_dll;

-- Companies and their inspection periods.
create table if not exists firma (
    id_f integer primary key autoincrement,
    nazwa nvarchar(200) not null,
    skrot nvarchar(50),
    nip nvarchar(20),
    ulica nvarchar(100),
    kod_pocztowy nvarchar(10),
    miasto nvarchar(100),
    panstwo nvarchar(50),
    email nvarchar(100)
);

create table if not exists kontrola (
    id_kontroli integer primary key autoincrement,
    id_f int not null,
    data_od datetime,
    data_do datetime
);

-- Rows staged for a report job under the staging key kto.
create table if not exists dummy (
    id_dummy integer primary key autoincrement,
    kto nvarchar(50) collate nocase,
    int1 int, int2 int, int3 int, int4 int, int5 int,
    int6 int, int7 int, int8 int, int9 int, int10 int,
    str1 nvarchar(255), str2 nvarchar(255), str3 nvarchar(255), str4 nvarchar(255),
    str5 nvarchar(255), str6 nvarchar(255), str7 nvarchar(255), str8 nvarchar(255),
    str9 nvarchar(255), str10 nvarchar(255),
    dt1 datetime, dt2 datetime, dt3 datetime, dt4 datetime, dt5 datetime,
    num1 money, num2 money, num3 money, num4 money, num5 money,
    mem1 nvarchar(4000), mem2 nvarchar(4000), mem3 nvarchar(4000)
);
create index if not exists ix_dummy_kto on dummy (kto);

-- Tables known by their name in words; nazwa_tabeli and nazwa_id name the stored table and
-- its key column where records of that table can be checked.
create table if not exists definicja_tabela (
    tabela int primary key,
    tabela_slownie nvarchar(100) collate nocase not null unique,
    nazwa_tabeli nvarchar(100) collate nocase,
    nazwa_id nvarchar(50) collate nocase
);

-- Files linked to records: sciezka is relative to the documents folder.
create table if not exists dokument_plik (
    id_dp integer primary key autoincrement,
    tabela int not null,
    id_ int not null,
    sciezka nvarchar(600) not null,
    podkatalog nvarchar(600),
    id_u int,
    data_dodania datetime
);
create index if not exists ix_dokument_plik on dokument_plik (tabela, id_);

create view if not exists VListaDokPlik as
select id_dp as id, tabela, id_, sciezka, podkatalog, id_u, data_dodania
from dokument_plik;

-- Relations checked before a record is deleted. rodzaj: 0 warns (the related rows go with the
-- record), 1 blocks unless the deletion is forced (then they go with it), 2 always blocks.
-- opis is a message key describing the related rows.
create table if not exists definicja_powiazania (
    id_pow integer primary key autoincrement,
    tabela nvarchar(100) collate nocase not null,
    tabela_powiazana nvarchar(100) collate nocase not null,
    kolumna nvarchar(100) collate nocase not null,
    opis nvarchar(200) not null,
    rodzaj int not null default 1
);

-- Leasing contracts of the fleet; a leasing instalment is booked as a cost (id_koszt).
create table if not exists flota_leasing (
    id_leasing integer primary key autoincrement,
    id_koszt int,
    id_f int,
    numer_umowy nvarchar(50),
    data_od datetime,
    data_do datetime,
    kwota money
);
create index if not exists ix_flota_leasing_koszt on flota_leasing (id_koszt);

-- The report queue: one row per queued report job (kto: computer name, '.', user id).
create table if not exists run_crystal (
    id_rc integer primary key autoincrement,
    xml ntext,
    kto nvarchar(100) collate nocase
);
create index if not exists ix_run_crystal_kto on run_crystal (kto);

-- The results a report process finished for a job (the produced files, the result text), written
-- before it reports the job's end: a job whose queue ended meanwhile is known to be complete.
-- They go with the job's row.
create table if not exists run_crystal_wynik (
    id_rc integer primary key,
    pliki ntext,
    wynik ntext
);
create trigger if not exists tr_run_crystal_wynik after delete on run_crystal
begin
    delete from run_crystal_wynik where id_rc = old.id_rc;
end;

-- Files a summary report job generated; eksport 0 once the user kept the file.
create table if not exists szablon_raportow_wygenerowane (
    id_srw integer primary key autoincrement,
    sciezka nvarchar(600) not null,
    eksport int,
    data_dodania datetime
);
create index if not exists ix_szablon_raportow_wygenerowane on szablon_raportow_wygenerowane (sciezka);
