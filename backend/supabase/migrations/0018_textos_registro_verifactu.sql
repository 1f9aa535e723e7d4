-- The texts a VeriFactu record's fingerprint was computed with are kept on its row, so
-- the registration XML carries them as they were, not re-derived later through another
-- clock's time zone or a lookup of the previous record:
--   verifactu_fecha_expedicion            the record's issue date (dd-MM-yyyy)
--   verifactu_num_serie_anterior          the previous record's number
--   verifactu_fecha_expedicion_anterior   the previous record's issue date (dd-MM-yyyy)
-- (the previous fingerprint is verifactu_huella_anterior). They are written in the same
-- insert or update that sets the fingerprint, and from then on the record covers them:
-- the tax-record triggers of 0007 refuse changing them, as the other record columns.
-- Rows fingerprinted before keep them null. Safe to run again.

ALTER TABLE public.documentos ADD COLUMN IF NOT EXISTS verifactu_fecha_expedicion text;
ALTER TABLE public.documentos ADD COLUMN IF NOT EXISTS verifactu_num_serie_anterior text;
ALTER TABLE public.documentos ADD COLUMN IF NOT EXISTS verifactu_fecha_expedicion_anterior text;
ALTER TABLE public.tickets ADD COLUMN IF NOT EXISTS verifactu_fecha_expedicion text;
ALTER TABLE public.tickets ADD COLUMN IF NOT EXISTS verifactu_num_serie_anterior text;
ALTER TABLE public.tickets ADD COLUMN IF NOT EXISTS verifactu_fecha_expedicion_anterior text;

DROP TRIGGER IF EXISTS _qx_registro_fiscal_documentos ON public.documentos;
CREATE TRIGGER _qx_registro_fiscal_documentos
  BEFORE UPDATE OR DELETE ON public.documentos
  FOR EACH ROW EXECUTE FUNCTION public._qx_registro_fiscal_inmutable(
    'id', 'empresa_id', 'tipo', 'numero', 'fecha', 'subtotal', 'total_iva', 'total', 'lineas',
    'verifactu_huella', 'verifactu_huella_anterior', 'verifactu_es_primera', 'verifactu_fecha_hora_gen',
    'verifactu_huso_horario', 'verifactu_tipo_factura', 'verifactu_es_rectificativa',
    'verifactu_fecha_expedicion', 'verifactu_num_serie_anterior',
    'verifactu_fecha_expedicion_anterior');

DROP TRIGGER IF EXISTS _qx_registro_fiscal_tickets ON public.tickets;
CREATE TRIGGER _qx_registro_fiscal_tickets
  BEFORE UPDATE OR DELETE ON public.tickets
  FOR EACH ROW EXECUTE FUNCTION public._qx_registro_fiscal_inmutable(
    'id', 'empresa_id', 'numero', 'fecha_hora', 'total', 'lineas',
    'verifactu_huella', 'verifactu_huella_anterior', 'verifactu_es_primera', 'verifactu_fecha_hora_gen',
    'verifactu_huso_horario', 'verifactu_tipo_factura', 'verifactu_es_rectificativa',
    'verifactu_fecha_expedicion', 'verifactu_num_serie_anterior',
    'verifactu_fecha_expedicion_anterior');
