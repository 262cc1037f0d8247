-- The minimum wage rates module keeps its data in the tables of the rates part; it has no
-- objects of its own.
select 1;
