-- Step 2 of KolmarMDF: the staged rows carry three more numbers (the monthly card of a driver
-- reads int12 and int13).
alter table dummy add column int11 int;
alter table dummy add column int12 int;
alter table dummy add column int13 int;
