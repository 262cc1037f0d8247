-- Linked files keep their links in dokument_plik (the main part); this part has no objects of
-- its own.
select 1;
