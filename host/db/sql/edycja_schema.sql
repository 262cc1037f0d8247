-- The edit windows keep nothing of their own in the database beyond the framework's tables.
select 1;
