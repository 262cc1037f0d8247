-- Demo content of the minimum wage rates: countries with their Polish and English names, and
-- system and company rates for France, Austria and Italy (and one for Germany), current and
-- expired, with their value rows (their kinds come with the texts part's steps). Names are texts
-- of translation keys. Dates are day numbers since 1900-01-01.

insert into panstwo (id_p, identyfikator, kod, waluta, min_wyn) values
    (1, 'Resstrings_IDS_Polska', 'PL', 'PLN', 0),
    (2, 'Resstrings_IDS_Niemcy', 'DE', 'EUR', 1),
    (3, 'Resstrings_IDS_Austria', 'AT', 'EUR', 1),
    (4, 'Resstrings_IDS_Wlochy', 'IT', 'EUR', 1),
    (5, 'Resstrings_IDS_Holandia', 'NL', 'EUR', 1),
    (6, 'Resstrings_IDS_Belgia', 'BE', 'EUR', 1),
    (7, 'Resstrings_IDS_Czechy', 'CZ', 'CZK', 0),
    (8, 'Resstrings_IDS_Hiszpania', 'ES', 'EUR', 1),
    (9, 'Resstrings_IDS_Litwa', 'LT', 'EUR', 0),
    (10, 'Resstrings_IDS_Francja', 'FR', 'EUR', 1);

create temp table demo_teksty (klucz text, pl text, en text);
insert into demo_teksty values
    ('Resstrings_IDS_Polska', 'Polska', 'Poland'),
    ('Resstrings_IDS_Niemcy', 'Niemcy', 'Germany'),
    ('Resstrings_IDS_Austria', 'Austria', 'Austria'),
    ('Resstrings_IDS_Wlochy', 'Włochy', 'Italy'),
    ('Resstrings_IDS_Holandia', 'Holandia', 'Netherlands'),
    ('Resstrings_IDS_Belgia', 'Belgia', 'Belgium'),
    ('Resstrings_IDS_Czechy', 'Czechy', 'Czech Republic'),
    ('Resstrings_IDS_Hiszpania', 'Hiszpania', 'Spain'),
    ('Resstrings_IDS_Litwa', 'Litwa', 'Lithuania'),
    ('Resstrings_IDS_Francja', 'Francja', 'France');
insert or ignore into ids (identyfikator) select klucz from demo_teksty;
insert or ignore into tlumaczenie (id_ids, id_jezyka, tresc)
    select i.id_ids, 1, d.pl from demo_teksty d join ids i on i.identyfikator = d.klucz;
insert or ignore into tlumaczenie (id_ids, id_jezyka, tresc)
    select i.id_ids, 2, d.en from demo_teksty d join ids i on i.identyfikator = d.klucz;
drop table demo_teksty;

-- Rates: ids 1-3, 6, 7, 9 and 10 are system rates, the others belong to the demo company;
-- rates with an end date are expired.
insert into RozStawkaMinimalna (id_sm, id_p, id_f, data_od, data_do, kwota, waluta, tools_kod) values
    (1, 10, null, julianday('2022-01-01') - 2415020.5, julianday('2023-12-31') - 2415020.5, 10.85, 'EUR', 1),
    (2, 10, null, julianday('2024-01-01') - 2415020.5, null, 11.65, 'EUR', 1),
    (3, 10, null, julianday('2024-01-01') - 2415020.5, null, 11.90, 'EUR', 2),
    (4, 10, 1, julianday('2023-01-01') - 2415020.5, julianday('2024-04-30') - 2415020.5, 11.50, 'EUR', 3),
    (5, 10, 1, julianday('2024-05-01') - 2415020.5, null, 12.10, 'EUR', 3),
    (6, 3, null, julianday('2023-01-01') - 2415020.5, julianday('2023-12-31') - 2415020.5, 12.40, 'EUR', 15),
    (7, 3, null, julianday('2024-01-01') - 2415020.5, null, 13.10, 'EUR', 15),
    (8, 3, 1, julianday('2024-01-01') - 2415020.5, null, 13.40, 'EUR', 23),
    (9, 4, null, julianday('2022-01-01') - 2415020.5, julianday('2023-12-31') - 2415020.5, 9.50, 'EUR', 13),
    (10, 4, null, julianday('2024-01-01') - 2415020.5, null, 10.20, 'EUR', 13),
    (11, 4, 1, julianday('2022-07-01') - 2415020.5, julianday('2023-06-30') - 2415020.5, 9.80, 'EUR', 12),
    (12, 4, 1, julianday('2024-01-01') - 2415020.5, null, 10.75, 'EUR', 12),
    (13, 2, 1, julianday('2024-01-01') - 2415020.5, null, 12.41, 'EUR', 1);

insert into RozStawkaMinimalnaWartosc (id_sm, typ, wartosc, kwota, waluta) values
    (1, 1, 0, 10.85, 'EUR'),
    (2, 1, 0, 11.65, 'EUR'),
    (3, 1, 0, 11.90, 'EUR'),
    (4, 1, 0, 11.50, 'EUR'),
    (5, 1, 0, 12.10, 'EUR'),
    (6, 2, 0, 12.40, 'EUR'),
    (6, 2, 3, 12.80, 'EUR'),
    (6, 2, 6, 13.20, 'EUR'),
    (6, 2, 10, 13.70, 'EUR'),
    (7, 2, 0, 13.10, 'EUR'),
    (7, 2, 3, 13.55, 'EUR'),
    (7, 2, 6, 14.00, 'EUR'),
    (7, 2, 10, 14.50, 'EUR'),
    (8, 2, 0, 13.40, 'EUR'),
    (8, 2, 3, 13.90, 'EUR'),
    (8, 2, 6, 14.35, 'EUR'),
    (8, 2, 10, 14.90, 'EUR'),
    (9, 1, 0, 9.50, 'EUR'),
    (10, 1, 0, 10.20, 'EUR'),
    (11, 1, 0, 9.80, 'EUR'),
    (12, 1, 0, 10.75, 'EUR'),
    (13, 1, 0, 12.41, 'EUR');
