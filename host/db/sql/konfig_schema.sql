-- Configuration database KolmarKONFIG, attached to every connection under that name.

-- The host's configuration variables (read by _GetZm): per module, optionally per user.
-- typ names the value's kind: 'int', 'bool', 'float' or 'text'.
create table if not exists zmienne (
    id_zm integer primary key autoincrement,
    modul nvarchar(50) collate nocase not null,
    nazwa nvarchar(100) collate nocase not null,
    id_u int,
    typ nvarchar(10) not null default 'text',
    wartosc nvarchar(4000)
);
create unique index if not exists ux_zmienne on zmienne (modul, nazwa, coalesce(id_u, 0));
