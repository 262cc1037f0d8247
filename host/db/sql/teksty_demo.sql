-- Texts the list frame, the column chooser, the filters, the exports, the deletion questions, the
-- bulk actions, the message box and the report preview use, which no other part brings.
create temp table demo_tlumaczenie (klucz text, pl text, en text);
insert into demo_tlumaczenie values
    ('Resstrings_IDS_CzyKontynuujesz', 'Kontynuujesz?', 'Continue?'),
    ('Resstrings_IDS_Dni', 'dni', 'days'),
    ('Resstrings_IDS_Dzien', 'dzień', 'day'),
    ('Resstrings_IDS_Dodaj', 'Dodaj', 'Add'),
    ('Resstrings_IDS_dodaj_wszystkie', 'Dodaj wszystkie', 'Add all'),
    ('Resstrings_IDS_przenies_w_gore', 'Przenieś w górę', 'Move up'),
    ('Resstrings_IDS_przenies_w_dol', 'Przenieś w dół', 'Move down'),
    ('Resstrings_IDS_Usun_wszystkie', 'Usuń wszystkie', 'Remove all'),
    ('Resstrings_IDS_Dostosuj_kolumny_na_wydruku', 'Dostosuj kolumny na wydruku',
     'Choose the printed columns'),
    ('Resstrings_IDS_Nazwa_kolumny', 'Nazwa kolumny', 'Column name'),
    ('Resstrings_IDS_Szerokosc_kolumny', 'Szerokość kolumny', 'Column width'),
    ('Resstrings_IDS_Quintor__discedit_unit__Zaznaczwszystkie1', 'Zaznacz wszystkie',
     'Select all'),
    ('Resstrings_IDS_Quintor__disceditgraf_unit__Odznaczwszystkie1', 'Odznacz wszystkie',
     'Clear all'),
    ('Resstrings_IDS_DrukujTrAll', 'wszystkie', 'all'),
    ('Resstrings_IDS_Quintor__drukuj_czas_pracy_unit__Label4', 'od', 'from'),
    ('Resstrings_IDS_Quintor__drukuj_czas_pracy_unit__Label3', 'do', 'to'),
    ('Resstrings_IDS_ListaPOk', 'OK', 'OK'),
    ('Resstrings_IDS_Puste', 'Puste', 'Empty'),
    ('Resstrings_IDS_Zaznacz_wszystko', 'Zaznacz wszystko', 'Select all'),
    ('Resstrings_IDS_Odznacz_wszystko', 'Odznacz wszystko', 'Select none'),
    ('Resstrings_IDS_Multiakcje', 'Zmiana zaznaczonych pozycji', 'Change the selected items'),
    ('Resstrings_IDS_zapisywanie', 'Zapisywanie...', 'Saving...'),
    ('Resstrings_IDS_plik_istnieje_czy_nadpisac',
     'Plik o podanej nazwie istnieje.' || char(10) || 'Czy na pewno chcesz go nadpisać?',
     'A file of this name exists.' || char(10) || 'Do you want to overwrite it?'),
    ('Resstrings_IDS_nie_mozna_nadpisac',
     'Nie można nadpisać pliku.' || char(10) || 'Sprawdź czy plik nie jest otwarty.',
     'The file cannot be overwritten.' || char(10) || 'Check that it is not open.'),
    ('Resstrings_IDS_czyusunpliki', 'Zostaną usunięte także powiązane pliki:',
     'The linked files will be deleted too:'),
    ('Resstrings_IDS_usunxpliki', 'Zostaną usunięte także powiązane pliki (%1).',
     'The linked files will be deleted too (%1).'),
    ('Resstrings_IDS_adres', 'Adres e-mail', 'E-mail address'),
    ('Resstrings_IDS_blad', 'Błąd', 'Error'),
    ('Resstrings_IDS_ChildCyfra__podglad_unit__pion', 'Wydruk w pionie', 'Print in portrait'),
    ('Resstrings_IDS_ChildCyfra__podglad_unit__poziom', 'Wydruk w poziomie',
     'Print in landscape'),
    ('Resstrings_IDS_wykres_tygodniowy_7_tygodni', 'Wykres tygodniowy (7 tygodni)',
     'Weekly chart (7 weeks)'),
    ('Resstrings_IDS_Quintor__drukuj_wykroczenia_all_unit__wiz', 'Wykroczenia',
     'Infringements');

-- The report window's question, generated-files list, export filters and mail.
insert into demo_tlumaczenie values
    ('Resstrings_IDS_Przerwij', 'Przerwij', 'Abort'),
    ('Resstrings_IDS_TworzeniePlikow', 'Tworzenie plików', 'Creating files'),
    ('Resstrings_IDS_wygenerowano_pliki', 'Wygenerowano pliki:', 'Files created:'),
    ('Resstrings_IDS_Otworz_lokalizacje_pliku', 'Otwórz lokalizację pliku', 'Open file location'),
    ('Resstrings_IDS_plik_xls', 'Arkusz Excel (*.xls)|*.xls', 'Excel workbook (*.xls)|*.xls'),
    ('Resstrings_IDS_plik_csv', 'Plik CSV (*.csv)|*.csv', 'CSV file (*.csv)|*.csv'),
    ('Resstrings_IDS_plik_htm', 'Strona HTML (*.html)|*.html', 'HTML page (*.html)|*.html'),
    ('Resstrings_IDS_plik_xml', 'Plik XML (*.xml)|*.xml', 'XML file (*.xml)|*.xml'),
    ('Resstrings_IDS_NieMoznaZapisacRaportu', 'Nie można zapisać raportu w katalogu %1.',
     'The report cannot be saved in the folder %1.'),
    ('Resstrings_IDS_rap_error', 'Nie udało się przygotować raportu do wysłania.',
     'The report could not be prepared for sending.'),
    ('Resstrings_IDS_cr_lista_zalacznikow', 'Lista załączników', 'Attachments'),
    ('Resstrings_IDS_Dalej', 'Dalej', 'Next'),
    ('Resstrings_IDS_CMR', 'CMR', 'CMR'),
    ('Resstrings_IDS_SP_rdsz__drukuj_zlec_unit__GroupBox1', 'Podgląd wydruku', 'Print preview');

insert or ignore into ids (identyfikator) select klucz from demo_tlumaczenie;
insert or ignore into tlumaczenie (id_ids, id_jezyka, tresc)
    select i.id_ids, 1, d.pl from demo_tlumaczenie d join ids i on i.identyfikator = d.klucz;
insert or ignore into tlumaczenie (id_ids, id_jezyka, tresc)
    select i.id_ids, 2, d.en from demo_tlumaczenie d join ids i on i.identyfikator = d.klucz;
drop table demo_tlumaczenie;
