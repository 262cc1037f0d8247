-- The business-object lists keep their state in the list frames' tables; they add no objects of
-- their own.
select 1;
