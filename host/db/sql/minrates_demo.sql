-- Texts of the minimum wage rates module's windows, in Polish and English.
create temp table demo_minrates (klucz text, pl text, en text);
insert into demo_minrates values
    ('Resstrings_IDS_pokazTylkoAktualnePozycje', 'Pokaż tylko aktualne pozycje',
     'Show current items only'),
    ('Resstrings_IDS_Stawka_godz', 'Stawka godzinowa:', 'Hourly rate:');
insert or ignore into ids (identyfikator) select klucz from demo_minrates;
insert or ignore into tlumaczenie (id_ids, id_jezyka, tresc)
    select i.id_ids, 1, d.pl from demo_minrates d join ids i on i.identyfikator = d.klucz;
insert or ignore into tlumaczenie (id_ids, id_jezyka, tresc)
    select i.id_ids, 2, d.en from demo_minrates d join ids i on i.identyfikator = d.klucz;
drop table demo_minrates;
