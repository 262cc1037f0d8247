-- Texts of the business-object lists: the menu of bulk actions on the selected rows.
create temp table demo_tlumaczenie (klucz text, pl text, en text);
insert into demo_tlumaczenie values
    ('Resstrings_IDS_Zmien_dane_dla_zaz_rek', 'Zmień dane dla zaznaczonych rekordów',
     'Change the data of the selected records');

insert or ignore into ids (identyfikator) select klucz from demo_tlumaczenie;
insert or ignore into tlumaczenie (id_ids, id_jezyka, tresc)
    select i.id_ids, 1, d.pl from demo_tlumaczenie d join ids i on i.identyfikator = d.klucz;
insert or ignore into tlumaczenie (id_ids, id_jezyka, tresc)
    select i.id_ids, 2, d.en from demo_tlumaczenie d join ids i on i.identyfikator = d.klucz;
drop table demo_tlumaczenie;
