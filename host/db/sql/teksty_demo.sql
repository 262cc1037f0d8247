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
    ('Resstrings_IDS_Brak_daty', 'Brak daty', 'No date'),
    ('Resstrings_IDS_Dostosuj_kolumny_na_wydruku', 'Dostosuj kolumny na wydruku',
     'Choose the printed columns'),
    ('Resstrings_IDS_Nazwa_kolumny', 'Nazwa kolumny', 'Column name'),
    ('Resstrings_IDS_Szerokosc_kolumny', 'Szerokość kolumny', 'Column width'),
    ('Resstrings_IDS_Quintor__discedit_unit__Zaznaczwszystkie1', 'Zaznacz wszystkie',
     'Select all'),
    ('Resstrings_IDS_Quintor__disceditgraf_unit__Odznaczwszystkie1', 'Odznacz wszystkie',
     'Clear all'),
    ('Resstrings_IDS_DrukujTrAll', 'wszystkie', 'all'),
    ('Resstrings_IDS_Brak_modulu_raportow',
     'Wydruk jest niedostępny: moduł raportów (repengine) nie jest zainstalowany.',
     'Printing is unavailable: the report module (repengine) is not installed.'),
    ('Resstrings_IDS_Brak_definicji_wydruku_listy',
     'Wydruk jest niedostępny: brak definicji wydruku listy (dane\Raporty\SYS_R.rpt).',
     'Printing is unavailable: the list report definition (dane\Raporty\SYS_R.rpt) is missing.'),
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
     'Infringements'),
    ('Resstrings_IDS_trwa_gen', 'Trwa generowanie raportu...', 'Generating the report...'),
    ('Resstrings_IDS_Logi', 'Logi', 'Logs'),
    ('Resstrings_IDS_pierw_st', 'Pierwsza strona', 'First page'),
    ('Resstrings_IDS_pop_st', 'Poprzednia strona', 'Previous page'),
    ('Resstrings_IDS_next_st', 'Następna strona', 'Next page'),
    ('Resstrings_IDS_last_st', 'Ostatnia strona', 'Last page'),
    ('Resstrings_IDS_go_to', 'Przejdź do strony', 'Go to page'),
    ('Resstrings_IDS_Quintor__wizual_unit__drukuj', 'Drukuj', 'Print'),
    ('Resstrings_IDS_exp_rap', 'Eksportuj raport', 'Export the report'),
    ('Resstrings_IDS_send_mail', 'Wyślij e-mailem', 'Send by e-mail'),
    ('Resstrings_IDS_resize', 'Rzeczywisty rozmiar', 'Actual size'),
    ('Resstrings_IDS_rozciag', 'Dopasuj do szerokości strony', 'Fit the page width'),
    ('Resstrings_IDS_cala_str', 'Cała strona', 'Whole page'),
    ('Resstrings_IDS_szer', 'Szerokość strony', 'Page width'),
    ('Resstrings_IDS_close_rap', 'Zamknij raport', 'Close the report'),
    ('Resstrings_IDS_epc__eksport_do_kontroli_unit__Label3', 'Szukaj', 'Search'),
    ('Resstrings_IDS_PodgladZ', ' z ', ' of '),
    ('Resstrings_IDS_Brak_domyslnej_drukarki', 'Brak zdefiniowanej drukarki domyślnej.',
     'No default printer is set up.'),
    ('Resstrings_IDS_NiewystarczajacaIloscPamieci',
     'Niewystarczająca ilość pamięci do wykonania operacji.',
     'Not enough memory for the operation.'),
    ('Resstrings_IDS_import_discora__blad_importu_unit__blad_importu_form', 'Błąd', 'Error'),
    ('Resstrings_IDS_SP_rdsz__drukuj_zlec_unit__GroupBox1', 'Podgląd wydruku', 'Print preview'),
    ('Resstrings_IDS_Brak_Upr', 'Brak uprawnień do wykonania tej operacji',
     'You have no right to do this');

-- The column chooser (translated as a window of its own library).
insert into demo_tlumaczenie values
    ('Resstrings_IDS_ramka_dostosuj_form', 'Dostosuj', 'Customise'),
    ('Resstrings_IDS_Dostepne', 'Dostępne', 'Available'),
    ('Resstrings_IDS_Widoczne', 'Widoczne', 'Visible'),
    ('Resstrings_IDS_Zamknij', 'Zamknij', 'Close');

-- The report window's question, generated-files list, export filters and mail.
insert into demo_tlumaczenie values
    ('Resstrings_IDS_Przerwij', 'Przerwij', 'Abort'),
    ('Resstrings_IDS_Tak_na_wszystkie', 'Tak na wszystkie', 'Yes to all'),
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
    ('Resstrings_IDS_BladLaczeniaPDF',
     'Nie udało się połączyć plików PDF.' || char(10) || 'Części raportu zapisano w osobnych plikach.',
     'The PDF files could not be joined.' || char(10) || 'The report''s parts were saved as separate files.'),
    ('Resstrings_IDS_brak_programu_pocztowego',
     'Nie znaleziono programu pocztowego, który otworzyłby wiadomość.' || char(10)
         || 'Wiadomość zapisano w folderze %1 - można ją otworzyć w programie pocztowym i wysłać.',
     'No mail program opened the message.' || char(10)
         || 'The message was saved in the folder %1: open it in a mail program to send it.'),
    ('Resstrings_IDS_brak_programu_pocztowego_bez_zapisu',
     'Nie znaleziono programu pocztowego, który otworzyłby wiadomość, a wiadomości nie udało się zapisać.',
     'No mail program opened the message, and the message could not be saved.'),
    ('Resstrings_IDS_nie_mozna_otworzyc_pliku',
     'Nie można otworzyć pliku %1:' || char(10) || 'brak programu, który go otwiera.',
     'The file %1 cannot be opened:' || char(10) || 'no program opens it.'),
    ('Resstrings_IDS_nie_znaleziono_pliku', 'Nie znaleziono pliku %1.',
     'The file %1 was not found.'),
    ('Resstrings_IDS_nie_znaleziono_folderu', 'Nie znaleziono folderu %1.',
     'The folder %1 was not found.'),
    ('Resstrings_IDS_nie_mozna_otworzyc_folderu',
     'Nie można otworzyć folderu %1:' || char(10) || 'brak programu, który go otwiera.',
     'The folder %1 cannot be opened:' || char(10) || 'no program opens it.'),
    ('Resstrings_IDS_nie_mozna_otworzyc_adresu',
     'Nie można otworzyć adresu %1:' || char(10) || 'brak przeglądarki, która go otwiera.',
     'The address %1 cannot be opened:' || char(10) || 'no web browser opens it.');

-- Printing: why the print system did not take a print.
insert into demo_tlumaczenie values
    ('Resstrings_IDS_drukowanie_brak_uslugi',
     'Nie można drukować na drukarce „%1”: usługa drukowania nie działa.',
     'Cannot print on the printer "%1": the print service is not running.'),
    ('Resstrings_IDS_drukowanie_brak_drukarki',
     'Nie można drukować: nie ma drukarki „%1”.',
     'Cannot print: there is no printer "%1".'),
    ('Resstrings_IDS_drukowanie_drukarka_odrzuca',
     'Nie można drukować: drukarka „%1” nie przyjmuje wydruków.',
     'Cannot print: the printer "%1" does not accept print jobs.'),
    ('Resstrings_IDS_drukowanie_nie_przyjeto',
     'Drukarka „%1” nie przyjęła wydruku.',
     'The printer "%1" did not take the print.'),
    ('Resstrings_IDS_drukowanie_blad',
     'Nie udało się wydrukować raportu na drukarce „%1”.',
     'The report could not be printed on the printer "%1".'),
    ('Resstrings_IDS_drukowanie_usluga_nie_dziala',
     'Nie można drukować: usługa drukowania nie działa.',
     'Cannot print: the print service is not running.'),
    ('Resstrings_IDS_drukowanie_brak_stron',
     'Nie wybrano żadnej strony do wydruku.',
     'No page chosen to print.'),
    ('Resstrings_IDS_drukowanie_wstrzymana',
     'Drukarka „%1” jest wstrzymana: wydruk czeka w jej kolejce i wyjdzie, gdy zostanie wznowiona.',
     'The printer "%1" is paused: the print waits in its queue and comes out once it is resumed.');

-- The generation summary (translated as a window) and the queue's refusals.
insert into demo_tlumaczenie values
    ('Resstrings_IDS_podsumowanie_gen_raport_form', 'Podsumowanie wygenerowanych plików',
     'Summary of the generated files'),
    ('Resstrings_IDS_podsumowanie_uwaga',
     'Uwaga! Brak zatwierdzenia spowoduje usunięcie pliku raportu',
     'Note: a report file that is not approved will be deleted'),
    ('Resstrings_IDS_wygenerowano_z_raportow', 'Wygenerowano %1 z %2 raportów',
     'Generated %1 of %2 reports'),
    ('Resstrings_IDS_raport_plik_poza_katalogiem', 'Plik %1 leży poza katalogiem wyników %2',
     'The file %1 lies outside the results folder %2'),
    ('Resstrings_IDS_raport_niedozwolony_znak',
     'Nazwa pliku zawiera niedozwolony znak " (katalog wyników): %1',
     'The file name holds the character " that is not allowed (results folder): %1');

-- The report queue's panel, its preview window and the generation summary.
insert into demo_tlumaczenie values
    ('Resstrings_IDS_Raporty', 'Raporty', 'Reports'),
    ('Resstrings_IDS_Wydruk_listy', 'Wydruk listy', 'List printout'),
    ('Resstrings_IDS_Data_wydruku', 'Data wydruku:', 'Printed on:'),
    ('Resstrings_IDS_Wydrukowal', 'Wydrukował(a):', 'Printed by:'),
    ('Resstrings_IDS_Strona_z', 'Strona %1 z %2', 'Page %1 of %2'),
    ('Resstrings_IDS_clear_printed', 'Wyczyść wygenerowane', 'Clear the finished'),
    ('Resstrings_IDS_clear_all', 'Wyczyść wszystko', 'Clear all'),
    ('Resstrings_IDS_clear_all_pyt', 'Usunąć z kolejki wszystkie raporty?',
     'Remove every report from the queue?'),
    ('Resstrings_IDS_clear_printed_pyt', 'Usunąć z kolejki wygenerowane raporty?',
     'Remove the finished reports from the queue?'),
    ('Resstrings_IDS_Pokaz_', 'Pokaż', 'Show'),
    ('Resstrings_IDS_blad_lub_zamkniecie_procesu',
     'Wystąpił błąd lub proces generowania raportu został zamknięty.',
     'An error occurred or the report process was closed.'),
    ('Resstrings_IDS_brak_acrobat_reader', 'Brak programu do otwierania plików PDF.',
     'No program to open PDF files.'),
    ('Resstrings_IDS_podsumowanie_usun_pyt',
     'Wszystkie pliki z listy zostaną usunięte, także zaznaczone. Zamknąć bez zatwierdzenia?',
     'Every listed file will be deleted, the ticked ones too. Close without approving?'),
    ('Resstrings_IDS_raport_brak_pliku_raportu', 'Nie znaleziono pliku raportu %1.',
     'The report file %1 was not found.'),
    ('Resstrings_IDS_raport_bez_danych', 'Raport nie zawiera danych.', 'The report has no data.'),
    ('Resstrings_IDS_raport_nie_zapisano_pliku',
     'Nie można zapisać pliku %1.' || char(10)
         || 'Sprawdź, czy na dysku jest miejsce i czy do folderu można zapisywać.',
     'The file %1 could not be written.' || char(10)
         || 'Check that the disk has room and that the folder can be written to.'),
    ('Resstrings_IDS_raport_generator_zakonczony',
     'Program generujący raport zakończył działanie, zanim zapisał plik.',
     'The report renderer ended before it wrote the file.'),
    ('Resstrings_IDS_raport_czas_generowania',
     'Generowanie raportu trwało zbyt długo i zostało przerwane.',
     'Generating the report took too long and was stopped.'),
    ('Resstrings_IDS_raport_blad_generowania', 'Nie udało się wygenerować raportu.',
     'The report could not be generated.'),
    ('Resstrings_IDS_raport_czas_zapytania',
     'Przekroczono limit czasu zapytania do bazy danych. Raportu nie wygenerowano.',
     'The database query ran past its time limit. The report was not generated.'),
    ('Resstrings_IDS_raport_blad_formuly',
     'Nie można obliczyć formuły „%1” raportu (na przykład dzielenie przez zero albo zbyt długi '
         || 'tekst). Raportu nie wygenerowano.',
     'The report''s formula “%1” could not be calculated (a division by zero or a text too long, '
         || 'say). The report was not generated.'),
    ('Resstrings_IDS_raport_blad_formuly_raportu',
     'Nie można obliczyć jednej z formuł raportu (na przykład dzielenie przez zero albo zbyt '
         || 'długi tekst). Raportu nie wygenerowano.',
     'One of the report''s formulas could not be calculated (a division by zero or a text too '
         || 'long, say). The report was not generated.'),
    ('Resstrings_IDS_raport_brak_pola',
     'Dane raportu nie mają pola „%1”. Raportu nie wygenerowano.',
     'The report''s data have no field “%1”. The report was not generated.'),
    ('Resstrings_IDS_raport_brak_tabeli',
     'Dane raportu nie mają tabeli „%1” (pole „%2”). Raportu nie wygenerowano.',
     'The report''s data have no table “%1” (field “%2”). The report was not generated.'),
    ('Resstrings_IDS_raport_brak_pola_raportu',
     'Jedno z pól raportu odwołuje się do pola lub tabeli, których nie ma w jego danych. Raportu '
         || 'nie wygenerowano.',
     'A field of the report names a field or table its data do not have. The report was not '
         || 'generated.'),
    ('Resstrings_IDS_raport_blad_zapytania',
     'Nie udało się pobrać danych raportu z bazy danych. Raportu nie wygenerowano.',
     'The report''s data could not be read from the database. The report was not generated.'),
    ('Resstrings_IDS_raport_baza_zablokowana',
     'Baza danych była zbyt długo zablokowana przez inny program. Raportu nie wygenerowano.',
     'The database was locked by another program for too long. The report was not generated.'),
    ('Resstrings_IDS_raport_przerwany',
     'przerwane: program zakończył pracę w trakcie generowania',
     'interrupted: the program ended while the report was being generated'),
    ('Resstrings_IDS_raport_zapisany_przerwany',
     'plik zapisany w całości; program zakończył pracę przed końcem zadania',
     'the file was written whole; the program ended before the job was finished'),
    ('Resstrings_IDS_kolejka_usuniecie_niezapisane',
     'Nie można zapisać usunięcia zadań z kolejki raportów, a baza danych jest zablokowana '
         || 'przez inny program. Jeśli program zostanie zamknięty, zanim baza zostanie zwolniona, '
         || 'usunięte zadania mogą zostać wykonane przy jego następnym uruchomieniu.',
     'The removal of report queue jobs could not be recorded, and another program holds the '
         || 'database locked. If the program is closed before the database is free, the removed '
         || 'jobs may run at its next start.'),
    ('Resstrings_IDS_kolejka_usuniecie_utracone',
     'Nie można zapisać usunięcia zadań z kolejki raportów, a baza danych jest nadal zablokowana '
         || 'przez inny program. Usunięte zadania zostaną wykonane przy następnym uruchomieniu '
         || 'programu.',
     'The removal of report queue jobs could not be recorded, and another program still holds '
         || 'the database locked. The removed jobs will run at the next start of the program.');

insert or ignore into ids (identyfikator) select klucz from demo_tlumaczenie;
insert or ignore into tlumaczenie (id_ids, id_jezyka, tresc)
    select i.id_ids, 1, d.pl from demo_tlumaczenie d join ids i on i.identyfikator = d.klucz;
insert or ignore into tlumaczenie (id_ids, id_jezyka, tresc)
    select i.id_ids, 2, d.en from demo_tlumaczenie d join ids i on i.identyfikator = d.klucz;
drop table demo_tlumaczenie;

-- The generation summary's texts, translated as its window's elements.
insert into element (nazwa_dll, formularz, komponent, wlasciwosc, id_ids)
    select 'repqueue.dll', 'podsumowanie_gen_raport_form', e.komponent, 'Caption', i.id_ids
    from (select 'podsumowanie_gen_raport_form' as komponent,
                 'Resstrings_IDS_podsumowanie_gen_raport_form' as klucz
          union all select 'Label2', 'Resstrings_IDS_podsumowanie_uwaga'
          union all select 'Zaznaczwszystko1', 'Resstrings_IDS_Zaznacz_wszystko'
          union all select 'Odznaczwszystko1', 'Resstrings_IDS_Odznacz_wszystko') e
    join ids i on i.identyfikator = e.klucz;

-- The column chooser's texts, translated as its window's elements.
insert into element (nazwa_dll, formularz, komponent, wlasciwosc, id_ids)
    select 'cityreg.dll', 'ramka_dostosuj_form', e.komponent, 'Caption', i.id_ids
    from (select 'ramka_dostosuj_form' as komponent, 'Resstrings_IDS_ramka_dostosuj_form' as klucz
          union all select 'pDostepne', 'Resstrings_IDS_Dostepne'
          union all select 'pWidoczne', 'Resstrings_IDS_Widoczne'
          union all select 'zamknij', 'Resstrings_IDS_Zamknij') e
    join ids i on i.identyfikator = e.klucz;
