-- Faults of the agency's side (no answer, a 5xx, a SOAP fault) kept on the record, so the
-- hourly pass spaces its tries and stops after a few:
--   verifactu_fallos_servidor   consecutive submissions that ended in such a fault; back to
--                               0 after any other outcome. At the cap the pass leaves the
--                               record alone until the user sends it again.
--   verifactu_proximo_intento   the record is not taken by a pass before this moment.
ALTER TABLE public.documentos ADD COLUMN IF NOT EXISTS verifactu_fallos_servidor integer NOT NULL DEFAULT 0;
ALTER TABLE public.documentos ADD COLUMN IF NOT EXISTS verifactu_proximo_intento timestamptz;
ALTER TABLE public.tickets ADD COLUMN IF NOT EXISTS verifactu_fallos_servidor integer NOT NULL DEFAULT 0;
ALTER TABLE public.tickets ADD COLUMN IF NOT EXISTS verifactu_proximo_intento timestamptz;
