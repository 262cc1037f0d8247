-- Demo content of a fresh KolmarMDF: one company, two users (an administrator and a user with
-- limited rights), the languages and the settings the host reads.

insert into jezyk (id_jezyka, kod_jezyka, jezyk, charset, czy_domyslny, czy_aktywny, system_id) values
    (1, 'pl', 'polski', 238, 0, 1, 1045),
    (2, 'en', 'english', 0, 1, 1, 1033),
    (3, 'de', 'deutsch', 0, 0, 1, 1031),
    (4, 'ro', 'româna', 0, 0, 1, 1048),
    (5, 'cs', 'český', 238, 0, 1, 1029),
    (6, 'lv', 'latviešu', 186, 0, 1, 1062),
    (7, 'lt', 'lietuviu', 186, 0, 1, 1063),
    (8, 'sk', 'slovenčina', 238, 0, 1, 1051),
    (9, 'tr', 'türkçe', 162, 0, 0, 1055),
    (10, 'et', 'eesti', 186, 0, 1, 1061),
    (11, 'hu', 'magyar', 238, 0, 1, 1038),
    (12, 'ru', 'russian', 204, 0, 1, 1049),
    (13, 'sl', 'slovenian', 238, 0, 1, 1060),
    (14, 'rs', 'serbian', 238, 0, 0, 2074),
    (15, 'fi', 'suomalainen', 238, 0, 0, 1035),
    (16, 'no', 'norsk', 0, 0, 0, 1044),
    (17, 'fr', 'french', 0, 0, 0, 1036),
    (18, 'es', 'español (BETA)', 0, 0, 1, 1034),
    (19, 'pt', 'português', 0, 0, 1, 2070),
    (20, 'it', 'italian', 0, 0, 0, 1040),
    (21, 'nl', 'dutch', 0, 0, 0, 1043);

-- The texts of the demo relations' descriptions (the program's own texts come with the texts
-- part's steps).
create temp table demo_tlumaczenie (klucz text, pl text, en text);
insert into demo_tlumaczenie values
    ('Resstrings_IDS_pow_kontrole', 'kontrole firmy', 'inspections of the company'),
    ('Resstrings_IDS_pow_leasing', 'umowy leasingu', 'leasing contracts');

insert or ignore into ids (identyfikator) select klucz from demo_tlumaczenie;
insert or ignore into tlumaczenie (id_ids, id_jezyka, tresc)
    select i.id_ids, 1, d.pl from demo_tlumaczenie d join ids i on i.identyfikator = d.klucz;
insert or ignore into tlumaczenie (id_ids, id_jezyka, tresc)
    select i.id_ids, 2, d.en from demo_tlumaczenie d join ids i on i.identyfikator = d.klucz;
drop table demo_tlumaczenie;

insert into firma (id_f, nazwa, skrot, nip, ulica, kod_pocztowy, miasto, panstwo, email) values
    (1, 'Przedsiębiorstwo Transportowe Wielkopolska Sp. z o.o.', 'PTW', '7781234567',
     'Poznańska 12', '60-101', 'Poznań', 'PL', 'biuro@ptw.example');

insert into kontrola (id_f, data_od, data_do) values
    (1, julianday('2024-01-01') - 2415020.5, julianday('2024-12-31') - 2415020.5);

insert into uzytkownik (uid, uzytkownik, nazwisko, imie, czy_administrator, id_jezyka, id_f) values
    (1, 'admin', 'Administrator', 'Systemu', 1, 1, 1),
    (2, 'jkowalski', 'Kowalski', 'Jan', 0, 2, 1);

insert into dll (id_dll, nazwa, kod, opis) values
    (1, 'minrates.dll', 'ROZ_MINRATES_MOD', 'Minimalne stawki wynagrodzenia'),
    (2, 'impdefs.dll', 'ROZ_ROZLICZENIA', 'Definicje importu');

-- The limited user may change the rates and only read the import definitions.
insert into uprawnienia (id_u, id_dll, fl) values (2, 1, 1), (2, 2, 0);

insert into ustawienia (co, wartosc, kod, id_u, id_f) values
    ('ver_instal', '4v5v001', 'ALL', null, null),
    ('release', '07', 'ALL', null, null),
    ('upr_usun_rekord_powiaz', '1', 'ALL', 1, null),
    ('upr_usun_rekord_powiaz', '0', 'ALL', 2, null);

insert into definicja_tabela (tabela, tabela_slownie, nazwa_tabeli, nazwa_id) values
    (1, 'kierowca', null, null),
    (8, 'samochod', null, null),
    (10, 'firma', 'firma', 'id_f'),
    (11, 'flota_leasing', 'flota_leasing', 'id_leasing');

insert into definicja_powiazania (tabela, tabela_powiazana, kolumna, opis, rodzaj) values
    ('firma', 'kontrola', 'id_f', 'Resstrings_IDS_pow_kontrole', 1),
    ('firma', 'flota_leasing', 'id_f', 'Resstrings_IDS_pow_leasing', 2);
