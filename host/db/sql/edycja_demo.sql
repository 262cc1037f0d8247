-- Texts of the edit windows, in Polish and English (those the list frame shares come with the
-- list frame's).
create temp table demo_edycja (klucz text, pl text, en text);
insert into demo_edycja values
    ('Resstrings_IDS_firma__szablon_edycja_unit__zapisz_zamknij', 'Zapisz i zamknij',
     'Save and close'),
    ('Resstrings_IDS_zarz_uz__szablon_edycja_unit__zapisz_zamknij_Hint',
     'Zapisuje zmiany i zamyka formularz (CTRL+W)', 'Saves the changes and closes (CTRL+W)'),
    ('Resstrings_IDS_Quintor__ChildWin__zap1', 'Zapisz', 'Save'),
    ('Resstrings_IDS_zarz_uz__szablon_edycja_unit__zapisz_Hint',
     'Zapisuje zmiany bez zamykania formularza (CTRL+S)',
     'Saves the changes and keeps the window open (CTRL+S)'),
    ('Resstrings_IDS_Quintor__dodaj_unit__nastepny', 'Zapisz i następny', 'Save and next'),
    ('Resstrings_IDS_zarz_uz__szablon_edycja_unit__zapisz_nast_Hint',
     'Zapisuje zmiany i dodaje następny rekord (CTRL+N)',
     'Saves the changes and starts the next record (CTRL+N)'),
    ('Resstrings_IDS_cofnij_wszystkie_zmiany', 'Cofnij wszystkie zmiany (F5)',
     'Undo all changes (F5)'),
    ('Resstrings_IDS_Faktura_zatwierdz', 'Zatwierdź', 'Confirm'),
    ('Resstrings_IDS_Faktura_zatwierdz_zamknij', 'Zatwierdź i zamknij', 'Confirm and close'),
    ('Resstrings_IDS_Faktura_zatwierdz_nastepny', 'Zatwierdź i następny', 'Confirm and next'),
    ('Resstrings_IDS_powiaz_pliki', 'Powiązane pliki', 'Linked files'),
    ('Resstrings_IDS_Wszystkie_niezapisane_zmiany_zostana_utracone',
     'Wszystkie niezapisane zmiany zostaną utracone.', 'All unsaved changes will be lost.'),
    ('Resstrings_IDS_Dane_nie_zapisane', 'Dane nie zostały zapisane, zapisać?',
     'The data have not been saved. Save them?'),
    ('Resstrings_IDS_ChildZapisacTarcze', 'Czy chcesz zapisać mimo to?', 'Save anyway?'),
    ('Resstrings_IDS_ZapisZmianBlad2', 'Nie udało się zapisać zmian.',
     'The changes could not be saved.'),
    ('Resstrings_IDS_NrBledu', 'Numer błędu:', 'Error number:');

insert or ignore into ids (identyfikator) select klucz from demo_edycja;
insert or ignore into tlumaczenie (id_ids, id_jezyka, tresc)
    select i.id_ids, 1, d.pl from demo_edycja d join ids i on i.identyfikator = d.klucz;
insert or ignore into tlumaczenie (id_ids, id_jezyka, tresc)
    select i.id_ids, 2, d.en from demo_edycja d join ids i on i.identyfikator = d.klucz;
drop table demo_edycja;
