-- The list frames keep their layouts, sessions and flags in tables of the main part; they add
-- no objects of their own.
select 1;
