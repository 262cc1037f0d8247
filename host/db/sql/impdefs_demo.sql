-- Demo drivers of the company and the import definitions of their fuel cards, tachograph cards
-- and payroll numbers.
insert into kierowca (id_k, id_f, nazwisko, imie) values
    (1, 1, 'Nowak', 'Piotr'),
    (2, 1, 'Wiśniewski', 'Tomasz'),
    (3, 1, 'Wójcik', 'Krzysztof'),
    (4, 1, 'Kamińska', 'Anna');

insert into definicja_import (id_di, id_f, nazwa) values
    (1, 1, 'Karta paliwowa DKV'),
    (2, 1, 'Karta paliwowa Shell'),
    (3, 1, 'Numer karty kierowcy'),
    (4, 1, 'Kod w systemie kadrowym'),
    (5, 1, 'Identyfikator w Łódzkim Centrum Rozliczeń');

insert into definicja_import_wartosc (id_di, id_k, wartosc) values
    (1, 1, '7034 5612 0098 1234'),
    (3, 1, 'PL0000012345678'),
    (4, 1, 'KAD-0117'),
    (1, 2, '7034 5612 0098 5678'),
    (2, 2, '7002 8811 4410 0021'),
    (3, 2, 'PL0000098765432'),
    (4, 3, 'KAD-0342'),
    (3, 4, 'PL0000055501234');
