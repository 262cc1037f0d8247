-- Texts added since the previous step, in Polish and English; a text stored already is replaced
-- by today's.
create temp table program_tlumaczenie (klucz text primary key, pl text, en text);

-- Why a report job failed before its report was opened: the folder of its temporary copy, and
-- the system's reason.
insert into program_tlumaczenie values
    ('Resstrings_IDS_raport_katalog_tymczasowy',
     'Nie można utworzyć folderu tymczasowego %1 albo zapisać w nim kopii raportu (%2). '
         || 'Raportu nie wygenerowano.',
     'The temporary folder %1 could not be made, or the report''s copy written in it (%2). '
         || 'The report was not generated.');

-- A result a row of the queue names that is not one this user's report wrote into their results
-- folder: the job, the file, the folder.
insert into program_tlumaczenie values
    ('Resstrings_IDS_kolejka_plik_obcy',
     'Zadanie „%1”: plik %2 nie jest plikiem zapisanym przez raport w folderze wyników tego '
         || 'użytkownika (%3). Nie zostanie otwarty, wysłany ani usunięty.',
     'Job “%1”: the file %2 is not one a report wrote into this user''s results folder (%3). It '
         || 'is not opened, mailed or deleted.');

-- A report definition that names a picture or data file outside the definitions' folder.
insert into program_tlumaczenie values
    ('Resstrings_IDS_raport_plik_poza_folderem',
     'Raport %1 wskazuje plik %2 spoza folderu raportów (ścieżka bezwzględna, „..” albo '
         || 'dowiązanie). Raportu nie wygenerowano.',
     'The report %1 names the file %2 outside the reports'' folder (an absolute path, “..” or a '
         || 'link). The report was not generated.');

insert or ignore into ids (identyfikator) select klucz from program_tlumaczenie;
insert into tlumaczenie (id_ids, id_jezyka, tresc)
    select i.id_ids, 1, p.pl from program_tlumaczenie p join ids i on i.identyfikator = p.klucz
    where true
    on conflict (id_ids, id_jezyka) do update set tresc = excluded.tresc;
insert into tlumaczenie (id_ids, id_jezyka, tresc)
    select i.id_ids, 2, p.en from program_tlumaczenie p join ids i on i.identyfikator = p.klucz
    where true
    on conflict (id_ids, id_jezyka) do update set tresc = excluded.tresc;
drop table program_tlumaczenie;
