-- Demo content of the minimum wage rates: countries with their Polish and English names, the
-- kinds of rates, and system and company rates for France, Austria and Italy (and one for
-- Germany), current and expired, with their value rows. Names and kinds are texts of
-- translation keys. Dates are day numbers since 1900-01-01.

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

-- Kinds of rates; the Austrian ones carry amounts by years of service. Code 0 is a rate whose
-- kind was not chosen: its edit window shows no kind.
insert into tools (typ, kod, identyfikator, skala) values
    ('rodz_st_wyn_min', 0, 'Resstrings_IDS_rodz_st_wyn_min_0', null),
    ('rodz_st_wyn_min', 1, 'Resstrings_IDS_rodz_st_wyn_min_1', null),
    ('rodz_st_wyn_min', 2, 'Resstrings_IDS_rodz_st_wyn_min_2', null),
    ('rodz_st_wyn_min', 3, 'Resstrings_IDS_rodz_st_wyn_min_3', null),
    ('rodz_st_wyn_min', 4, 'Resstrings_IDS_rodz_st_wyn_min_4', null),
    ('rodz_st_wyn_min', 5, 'Resstrings_IDS_rodz_st_wyn_min_5', null),
    ('rodz_st_wyn_min', 6, 'Resstrings_IDS_rodz_st_wyn_min_6', null),
    ('rodz_st_wyn_min', 7, 'Resstrings_IDS_rodz_st_wyn_min_7', null),
    ('rodz_st_wyn_min', 8, 'Resstrings_IDS_rodz_st_wyn_min_8', null),
    ('rodz_st_wyn_min', 9, 'Resstrings_IDS_rodz_st_wyn_min_9', null),
    ('rodz_st_wyn_min', 10, 'Resstrings_IDS_rodz_st_wyn_min_10', null),
    ('rodz_st_wyn_min', 11, 'Resstrings_IDS_rodz_st_wyn_min_11', null),
    ('rodz_st_wyn_min', 12, 'Resstrings_IDS_rodz_st_wyn_min_12', null),
    ('rodz_st_wyn_min', 13, 'Resstrings_IDS_rodz_st_wyn_min_13', null),
    ('rodz_st_wyn_min', 14, 'Resstrings_IDS_rodz_st_wyn_min_14', null),
    ('rodz_st_wyn_min', 15, 'Resstrings_IDS_rodz_st_wyn_min_15', '0,3,6,10'),
    ('rodz_st_wyn_min', 16, 'Resstrings_IDS_rodz_st_wyn_min_16', '0,3,6,10'),
    ('rodz_st_wyn_min', 17, 'Resstrings_IDS_rodz_st_wyn_min_17', '0,3,6,10'),
    ('rodz_st_wyn_min', 18, 'Resstrings_IDS_rodz_st_wyn_min_18', '0,3,6,10'),
    ('rodz_st_wyn_min', 19, 'Resstrings_IDS_rodz_st_wyn_min_19', '0,3,6,10'),
    ('rodz_st_wyn_min', 20, 'Resstrings_IDS_rodz_st_wyn_min_20', '0,3,6,10'),
    ('rodz_st_wyn_min', 21, 'Resstrings_IDS_rodz_st_wyn_min_21', '0,3,6,10'),
    ('rodz_st_wyn_min', 22, 'Resstrings_IDS_rodz_st_wyn_min_22', '0,3,6,10'),
    ('rodz_st_wyn_min', 23, 'Resstrings_IDS_rodz_st_wyn_min_23', '0,3,6,10'),
    ('rodz_st_wyn_min', 24, 'Resstrings_IDS_rodz_st_wyn_min_24', '0,3,6,10'),
    ('rodz_st_wyn_min', 25, 'Resstrings_IDS_rodz_st_wyn_min_25', '0,3,6,10'),
    ('rodz_st_wyn_min', 26, 'Resstrings_IDS_rodz_st_wyn_min_26', '0,3,6,10'),
    ('rodz_st_wyn_min', 27, 'Resstrings_IDS_rodz_st_wyn_min_27', '0,3,6,10'),
    ('rodz_st_wyn_min', 28, 'Resstrings_IDS_rodz_st_wyn_min_28', '0,3,6,10'),
    ('rodz_st_wyn_min', 29, 'Resstrings_IDS_rodz_st_wyn_min_29', '0,3,6,10'),
    ('rodz_st_wyn_min', 30, 'Resstrings_IDS_rodz_st_wyn_min_30', '0,3,6,10');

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
    ('Resstrings_IDS_Francja', 'Francja', 'France'),
    ('Resstrings_IDS_rodz_st_wyn_min_0', 'Nie określono', 'Not specified'),
    ('Resstrings_IDS_rodz_st_wyn_min_1', 'Stawka minimalna', 'Minimum rate'),
    ('Resstrings_IDS_rodz_st_wyn_min_2', 'Kierowca, grupa 3 bis (współczynnik 118M)', 'Driver, group 3 bis (coefficient 118M)'),
    ('Resstrings_IDS_rodz_st_wyn_min_3', 'Kierowca, grupa 4 (współczynnik 120M)', 'Driver, group 4 (coefficient 120M)'),
    ('Resstrings_IDS_rodz_st_wyn_min_4', 'Kierowca, grupa 5 (współczynnik 128M)', 'Driver, group 5 (coefficient 128M)'),
    ('Resstrings_IDS_rodz_st_wyn_min_5', 'Kierowca, grupa 6 (współczynnik 138M)', 'Driver, group 6 (coefficient 138M)'),
    ('Resstrings_IDS_rodz_st_wyn_min_6', 'Kierowca, grupa 7 (współczynnik 150M)', 'Driver, group 7 (coefficient 150M)'),
    ('Resstrings_IDS_rodz_st_wyn_min_7', 'Kierowca autobusu, przewozy regularne', 'Bus driver, regular services'),
    ('Resstrings_IDS_rodz_st_wyn_min_8', 'Kierowca autobusu, przewozy okazjonalne', 'Bus driver, occasional services'),
    ('Resstrings_IDS_rodz_st_wyn_min_9', 'Kierowca, pojazdy do 3,5 t', 'Driver, vehicles up to 3.5 t'),
    ('Resstrings_IDS_rodz_st_wyn_min_10', 'Kierowca, materiały niebezpieczne', 'Driver, dangerous goods'),
    ('Resstrings_IDS_rodz_st_wyn_min_11', 'Stawka wycofana', 'Withdrawn rate'),
    ('Resstrings_IDS_rodz_st_wyn_min_12', 'Poziom 3S', 'Level 3S'),
    ('Resstrings_IDS_rodz_st_wyn_min_13', 'Poziom 3', 'Level 3'),
    ('Resstrings_IDS_rodz_st_wyn_min_14', 'Poziom 4', 'Level 4'),
    ('Resstrings_IDS_rodz_st_wyn_min_15', 'Przewóz rzeczy, kategoria 1', 'Goods transport, category 1'),
    ('Resstrings_IDS_rodz_st_wyn_min_16', 'Przewóz rzeczy, kategoria 2', 'Goods transport, category 2'),
    ('Resstrings_IDS_rodz_st_wyn_min_17', 'Przewóz rzeczy, kategoria 3', 'Goods transport, category 3'),
    ('Resstrings_IDS_rodz_st_wyn_min_18', 'Przewóz rzeczy, kategoria 4', 'Goods transport, category 4'),
    ('Resstrings_IDS_rodz_st_wyn_min_19', 'Przewóz rzeczy, kategoria 5', 'Goods transport, category 5'),
    ('Resstrings_IDS_rodz_st_wyn_min_20', 'Przewóz rzeczy, kategoria 6', 'Goods transport, category 6'),
    ('Resstrings_IDS_rodz_st_wyn_min_21', 'Przewóz rzeczy, kategoria 7', 'Goods transport, category 7'),
    ('Resstrings_IDS_rodz_st_wyn_min_22', 'Przewóz rzeczy, kategoria 8', 'Goods transport, category 8'),
    ('Resstrings_IDS_rodz_st_wyn_min_23', 'Przewóz osób, kategoria 1', 'Passenger transport, category 1'),
    ('Resstrings_IDS_rodz_st_wyn_min_24', 'Przewóz osób, kategoria 2', 'Passenger transport, category 2'),
    ('Resstrings_IDS_rodz_st_wyn_min_25', 'Przewóz osób, kategoria 3', 'Passenger transport, category 3'),
    ('Resstrings_IDS_rodz_st_wyn_min_26', 'Przewóz osób, kategoria 4', 'Passenger transport, category 4'),
    ('Resstrings_IDS_rodz_st_wyn_min_27', 'Przewóz osób, kategoria 5', 'Passenger transport, category 5'),
    ('Resstrings_IDS_rodz_st_wyn_min_28', 'Przewóz osób, kategoria 6', 'Passenger transport, category 6'),
    ('Resstrings_IDS_rodz_st_wyn_min_29', 'Przewóz osób, kategoria 7', 'Passenger transport, category 7'),
    ('Resstrings_IDS_rodz_st_wyn_min_30', 'Przewóz osób, kategoria 8', 'Passenger transport, category 8');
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
