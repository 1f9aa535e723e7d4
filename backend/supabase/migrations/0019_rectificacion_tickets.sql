-- A ticket is rectified once: the change of its state from 'cobrado' to 'rectificado'
-- is conditional and records which rectifying ticket claimed it, so a second device (or
-- a second sheet) cannot rectify it again, and a retry of the same rectification
-- recognises its own claim and finishes it.
ALTER TABLE public.tickets ADD COLUMN IF NOT EXISTS rectificacion_id uuid;
