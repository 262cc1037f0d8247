-- Demo content: March 2024 of two drivers, and the rows a working-time module stages for the
-- shipped reports under the key 'DEMO' (the reports' @kto): the summary of drivers' hours
-- (ROZ_RZEST) and the monthly card with its leave application and absence certificate
-- (ROZ_RMKPP, ROZ_RWU, ROZ_RON).

insert into dzien (id_dnia, id_k, data, dzien) values
    (1, 1, julianday('2024-03-11') - 2415020.5, 1),
    (2, 2, julianday('2024-03-20') - 2415020.5, 1),
    (3, 1, julianday('2024-03-30') - 2415020.5, 0);

-- Leave on a working day, sickness (26), and leave on a day off: only the first asks for an
-- application.
insert into nieobecnosc (id_n, id_k, id_dnia, wartosc) values
    (1, 1, 1, 1),
    (2, 2, 2, 26),
    (3, 1, 3, 1);

insert into kalendarz_sum (id_k, rok, miesiac, adnotacja) values
    (1, 2024, 2, ''),
    (1, 2024, 3, 'Urlop wypoczynkowy 11-15.03.2024'),
    (2, 2024, 3, null);

-- int3: 1 summary row and 2 day row (ROZ_RZEST; int1 the driver), 2 with int1 0 the card's
-- month (dt1 to dt2, int2 the driver), 3 card row, 4 leave application, 5 absence certificate;
-- rows named 'id_n' pick the absences.
insert into dummy (kto, int1, int2, int3, int12, int13, str1, str2, str3, dt1, dt2, num1, num2, mem1)
values
    ('DEMO', 1, null, 1, null, null, 'Nowak Piotr', 'Poznań', null,
     julianday('2024-03-01') - 2415020.5, null, 168.5, null, null),
    ('DEMO', 2, null, 1, null, null, 'Wiśniewski Tomasz', 'Poznań', null,
     julianday('2024-03-01') - 2415020.5, null, 152, null, null),
    ('DEMO', 4, null, 1, null, null, 'Kamińska Anna', 'Września', null,
     julianday('2024-03-01') - 2415020.5, null, 160.25, null, null),
    ('DEMO', 1, null, 2, null, null, null, null, 'Trasa Poznań - Berlin',
     julianday('2024-03-04') - 2415020.5, null, null, 9.5, null),
    ('DEMO', 1, null, 2, null, null, null, null, 'Trasa Berlin - Poznań',
     julianday('2024-03-05') - 2415020.5, null, null, 10, null),
    ('DEMO', 2, null, 2, null, null, null, null, 'Dystrybucja lokalna',
     julianday('2024-03-04') - 2415020.5, null, null, 8, null),
    ('DEMO', 0, 1, 2, 2, 2, 'Nowak Piotr', null, null,
     julianday('2024-03-01') - 2415020.5, julianday('2024-03-31') - 2415020.5, null, null, null),
    ('DEMO', null, 1, 3, null, null, 'Nowak Piotr', null, 'Trasa Poznań - Berlin',
     julianday('2024-03-04') - 2415020.5, null, 9.5, null, null),
    ('DEMO', null, 1, 3, null, null, 'Nowak Piotr', null, 'Trasa Berlin - Poznań',
     julianday('2024-03-05') - 2415020.5, null, 10, null, null),
    ('DEMO', null, 1, 3, null, null, 'Nowak Piotr', null, 'Urlop wypoczynkowy',
     julianday('2024-03-11') - 2415020.5, null, 8, null, null),
    ('DEMO', null, 1, 4, null, null, 'Nowak Piotr', null, 'Urlop wypoczynkowy',
     julianday('2024-03-11') - 2415020.5, julianday('2024-03-15') - 2415020.5, null, null, null),
    ('DEMO', null, null, 5, null, null, 'Wiśniewski Tomasz', null, 'Zwolnienie lekarskie',
     julianday('2024-03-20') - 2415020.5, julianday('2024-03-22') - 2415020.5, null, null,
     'Zaświadczenie lekarskie'),
    ('DEMO', null, null, 5, null, null, 'Wiśniewski Tomasz', null, 'Opieka nad dzieckiem',
     julianday('2024-04-08') - 2415020.5, julianday('2024-04-09') - 2415020.5, null, null,
     'Zaświadczenie poza miesiącem karty'),
    ('DEMO', 1, null, null, null, null, 'id_n', null, null, null, null, null, null, null),
    ('DEMO', 2, null, null, null, null, 'id_n', null, null, null, null, null, null, null),
    ('DEMO', 3, null, null, null, null, 'id_n', null, null, null, null, null, null, null);
