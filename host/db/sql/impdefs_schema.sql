-- Drivers of the companies, and the companies' import definitions with one value per driver.
-- Every statement may run again on an existing database.

create table if not exists kierowca (
    id_k integer primary key autoincrement,
    id_f int not null,
    nazwisko nvarchar(50),
    imie nvarchar(50)
);
create index if not exists ix_kierowca_firma on kierowca (id_f);

-- Named import definitions of a company.
create table if not exists definicja_import (
    id_di integer primary key autoincrement,
    id_f int not null,
    nazwa nvarchar(50) not null
);
create index if not exists ix_definicja_import_firma on definicja_import (id_f);

-- The value a driver holds for a definition; a definition's values go with it.
create table if not exists definicja_import_wartosc (
    id_diw integer primary key autoincrement,
    id_di int not null references definicja_import (id_di) on delete cascade,
    id_k int,
    wartosc nvarchar(50)
);
create index if not exists ix_definicja_import_wartosc_di on definicja_import_wartosc (id_di);
create index if not exists ix_definicja_import_wartosc_k on definicja_import_wartosc (id_k);
