-- The drivers' working-time calendar the monthly card and its two parts read: days, absences
-- and the notes of a month. Every statement may run again on an existing database.

-- A driver's day; dzien is its kind (1: a working day).
create table if not exists dzien (
    id_dnia integer primary key autoincrement,
    id_k int not null,
    data datetime not null,
    dzien int not null default 1
);
create index if not exists ix_dzien_kierowca on dzien (id_k, data);

-- An absence of a driver on one of his days; wartosc is the kind of absence.
create table if not exists nieobecnosc (
    id_n integer primary key autoincrement,
    id_k int not null,
    id_dnia int,
    wartosc int not null
);
create index if not exists ix_nieobecnosc_kierowca on nieobecnosc (id_k);
create index if not exists ix_nieobecnosc_dzien on nieobecnosc (id_dnia);

-- A driver's month summed up, with the note printed on the month's card.
create table if not exists kalendarz_sum (
    id_ks integer primary key autoincrement,
    id_k int not null,
    rok int not null,
    miesiac int not null,
    adnotacja nvarchar(4000)
);
create index if not exists ix_kalendarz_sum on kalendarz_sum (id_k, rok, miesiac);
