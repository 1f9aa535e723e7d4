-- The charge looks the previous ticket record up by its fingerprint within the company:
-- the same index that documentos has, so that lookup does not read every ticket.
-- Safe to run again.

CREATE INDEX IF NOT EXISTS tickets_empresa_huella_idx ON public.tickets (empresa_id, verifactu_huella);
