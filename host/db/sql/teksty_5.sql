-- Texts added since the previous step, in Polish and English; a text stored already is replaced
-- by today's.
create temp table program_tlumaczenie (klucz text primary key, pl text, en text);

-- What stops a list print: the folder's print lock or the print's data file cannot be used,
-- and why; and the window of a print that waits for another print of the folder.
insert into program_tlumaczenie values
    ('Resstrings_IDS_wydruk_listy_blokada',
     'Nie można drukować listy: nie można użyć pliku blokady wydruków %1 (%2). '
         || 'Nic nie wydrukowano.',
     'The list cannot be printed: the print lock file %1 cannot be used (%2). '
         || 'Nothing was printed.'),
    ('Resstrings_IDS_wydruk_listy_plik_danych',
     'Nie można drukować listy: nie można zapisać pliku danych wydruku %1 (%2). '
         || 'Nic nie wydrukowano.',
     'The list cannot be printed: the print data file %1 cannot be written (%2). '
         || 'Nothing was printed.'),
    ('Resstrings_IDS_plik_jest_dowiazaniem', 'w jego miejscu jest dowiązanie',
     'a link stands in its place'),
    ('Resstrings_IDS_plik_nie_jest_zwykly', 'w jego miejscu jest folder albo plik specjalny',
     'a folder or a special file stands in its place'),
    ('Resstrings_IDS_plik_brak_prawa', 'brak uprawnień', 'permission denied'),
    ('Resstrings_IDS_wydruk_listy_czeka', 'Oczekiwanie na inny wydruk listy',
     'Waiting for another list print'),
    ('Resstrings_IDS_wydruk_listy_czeka_opis',
     'Inny wydruk listy z tego folderu programu jeszcze trwa.',
     'Another list print of this program folder is still running.');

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
