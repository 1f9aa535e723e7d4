-- The amounts a VeriFactu record's fingerprint was computed with, and the environment it
-- is sent to, are kept on its row next to the texts of 0018:
--   verifactu_cuota_total     CuotaTotal as fingerprinted (two decimals, "." point)
--   verifactu_importe_total   ImporteTotal as fingerprinted
--   verifactu_entorno         "preproduccion" or "produccion": the agency environment
--                             the record goes to, which its QR link names
-- The registration XML and the QR link carry these texts as they are. They are written
-- in the same insert or update that sets the fingerprint, and the record covers them
-- from then on. Rows fingerprinted before keep them null (their amounts are the stored
-- totals as they were). Safe to run again.

ALTER TABLE public.documentos ADD COLUMN IF NOT EXISTS verifactu_cuota_total text;
ALTER TABLE public.documentos ADD COLUMN IF NOT EXISTS verifactu_importe_total text;
ALTER TABLE public.documentos ADD COLUMN IF NOT EXISTS verifactu_entorno text;
ALTER TABLE public.tickets ADD COLUMN IF NOT EXISTS verifactu_cuota_total text;
ALTER TABLE public.tickets ADD COLUMN IF NOT EXISTS verifactu_importe_total text;
ALTER TABLE public.tickets ADD COLUMN IF NOT EXISTS verifactu_entorno text;

DROP TRIGGER IF EXISTS _qx_registro_fiscal_documentos ON public.documentos;
CREATE TRIGGER _qx_registro_fiscal_documentos
  BEFORE UPDATE OR DELETE ON public.documentos
  FOR EACH ROW EXECUTE FUNCTION public._qx_registro_fiscal_inmutable(
    'id', 'empresa_id', 'tipo', 'numero', 'fecha', 'subtotal', 'total_iva', 'total', 'lineas',
    'verifactu_huella', 'verifactu_huella_anterior', 'verifactu_es_primera', 'verifactu_fecha_hora_gen',
    'verifactu_huso_horario', 'verifactu_tipo_factura', 'verifactu_es_rectificativa',
    'verifactu_fecha_expedicion', 'verifactu_num_serie_anterior',
    'verifactu_fecha_expedicion_anterior', 'verifactu_cuota_total', 'verifactu_importe_total',
    'verifactu_entorno');

DROP TRIGGER IF EXISTS _qx_registro_fiscal_tickets ON public.tickets;
CREATE TRIGGER _qx_registro_fiscal_tickets
  BEFORE UPDATE OR DELETE ON public.tickets
  FOR EACH ROW EXECUTE FUNCTION public._qx_registro_fiscal_inmutable(
    'id', 'empresa_id', 'numero', 'fecha_hora', 'total', 'lineas',
    'verifactu_huella', 'verifactu_huella_anterior', 'verifactu_es_primera', 'verifactu_fecha_hora_gen',
    'verifactu_huso_horario', 'verifactu_tipo_factura', 'verifactu_es_rectificativa',
    'verifactu_fecha_expedicion', 'verifactu_num_serie_anterior',
    'verifactu_fecha_expedicion_anterior', 'verifactu_cuota_total', 'verifactu_importe_total',
    'verifactu_entorno');
