-- Minimum wage rates: countries and the tool-value dictionary with their texts per language,
-- the rates and their value rows. Every statement may run again on an existing database.

-- Countries: identyfikator is the key of the name among the translations (ids, tlumaczenie);
-- min_wyn marks those whose minimum wage rates are kept.
create table if not exists panstwo (
    id_p integer primary key autoincrement,
    identyfikator nvarchar(200),
    kod nvarchar(2) collate nocase unique,
    waluta nvarchar(5),
    min_wyn bit not null default 0
);

-- One row per country and language; a language without its own text shows the English one,
-- else the Polish one, else the key.
create view if not exists VListaPanstw as
select p.id_p as id, j.id_jezyka as id_jezyka,
       coalesce(t.tresc, en.tresc, pl.tresc, p.identyfikator, p.kod) as nazwa,
       p.kod as kod, p.waluta as waluta, p.min_wyn as min_wyn, p.identyfikator as identyfikator
from panstwo p
cross join jezyk j
left join ids i on i.identyfikator = p.identyfikator
left join tlumaczenie t on t.id_ids = i.id_ids and t.id_jezyka = j.id_jezyka
left join tlumaczenie en on en.id_ids = i.id_ids and en.id_jezyka = 2
left join tlumaczenie pl on pl.id_ids = i.id_ids and pl.id_jezyka = 1;

-- Coded values by type, their text keyed like the countries'; skala lists the steps a value
-- carries (years of service of a kind of rate), separated by commas.
create table if not exists tools (
    id_tools integer primary key autoincrement,
    typ nvarchar(50) collate nocase not null,
    kod int not null,
    identyfikator nvarchar(200),
    skala nvarchar(200),
    unique (typ, kod)
);

create view if not exists VTools as
select o.id_tools as id, o.typ as typ, o.kod as kod, j.id_jezyka as id_jezyka,
       coalesce(t.tresc, en.tresc, pl.tresc, o.identyfikator, '') as wartosc,
       o.skala as skala, o.identyfikator as identyfikator
from tools o
cross join jezyk j
left join ids i on i.identyfikator = o.identyfikator
left join tlumaczenie t on t.id_ids = i.id_ids and t.id_jezyka = j.id_jezyka
left join tlumaczenie en on en.id_ids = i.id_ids and en.id_jezyka = 2
left join tlumaczenie pl on pl.id_ids = i.id_ids and pl.id_jezyka = 1;

-- Rates: id_f null is a system rate, shared by every company; data_do null is open-ended;
-- tools_kod is a code of the tools of type 'rodz_st_wyn_min'.
create table if not exists RozStawkaMinimalna (
    id_sm integer primary key autoincrement,
    id_p int not null,
    id_f int,
    data_od datetime not null,
    data_do datetime,
    kwota money,
    waluta nvarchar(5),
    tools_kod int
);
create index if not exists ix_RozStawkaMinimalna on RozStawkaMinimalna (id_f, id_p);

-- Value rows of a rate: typ 1 the single hourly amount, typ 2 the amount from wartosc years of
-- service.
create table if not exists RozStawkaMinimalnaWartosc (
    id_smw integer primary key autoincrement,
    id_sm int not null references RozStawkaMinimalna (id_sm) on delete cascade,
    typ smallint not null default 1,
    wartosc int not null default 0,
    kwota money,
    waluta nvarchar(5)
);
create index if not exists ix_RozStawkaMinimalnaWartosc on RozStawkaMinimalnaWartosc (id_sm);

-- The rates a company sees are the system rates and its own: select from this view with
-- "where id_f is null or id_f = <company>".
create view if not exists FStawkiMinimalne as
select id_sm, id_p, data_od, data_do, kwota, waluta, tools_kod, id_f
from RozStawkaMinimalna;
