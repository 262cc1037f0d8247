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
