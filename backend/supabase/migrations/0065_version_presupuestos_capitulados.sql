-- Every save of a chaptered budget writes a new random text in `version` and is made
-- only over the version its copy was read from (the update filters on it), so a device
-- holding an older copy cannot store it over newer chapters, such as items invoiced on
-- another device. Rows stored before keep it null; the first save over them filters on
-- null. Safe to run again.

ALTER TABLE public.presupuestos_capitulados ADD COLUMN IF NOT EXISTS version text;
