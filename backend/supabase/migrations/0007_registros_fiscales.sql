-- Invoices and tickets that carry a VeriFactu fingerprint are tax records: once
-- verifactu_huella is set, the row cannot be deleted and the values its fingerprint
-- and its record cover cannot change (the issuer's company, the number, the date, the
-- type, the total, the VAT and the lines it comes from, and the fingerprints with
-- their generation time). Collection, ticket state, conversion and submission columns
-- stay writable, and setting the fingerprint on a row that had none is how a record is
-- made. Both refusals answer 55000 (object_not_in_prerequisite_state), as the
-- embedded engine does (sqlite_rpc_verifactu.cpp, with the same column lists).
--
-- The trigger runs for every role; an administrator who must repair a row disables
-- it for the session (SET session_replication_role = replica).

CREATE OR REPLACE FUNCTION public._qx_registro_fiscal_inmutable()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = ''
AS $$
DECLARE
  v_antes jsonb;
  v_despues jsonb;
  v_columna text;
BEGIN
  IF coalesce(OLD.verifactu_huella, '') = '' THEN
    IF TG_OP = 'DELETE' THEN
      RETURN OLD;
    END IF;
    RETURN NEW;
  END IF;
  IF TG_OP = 'DELETE' THEN
    RAISE EXCEPTION 'No se puede borrar un registro con huella VeriFactu'
      USING ERRCODE = '55000', DETAIL = format('%s %s', TG_TABLE_NAME, OLD.numero);
  END IF;
  v_antes := to_jsonb(OLD);
  v_despues := to_jsonb(NEW);
  FOREACH v_columna IN ARRAY TG_ARGV LOOP
    IF v_antes -> v_columna IS DISTINCT FROM v_despues -> v_columna THEN
      RAISE EXCEPTION 'No se pueden cambiar los datos de un registro con huella VeriFactu'
        USING ERRCODE = '55000', DETAIL = format('%s %s: columna %s', TG_TABLE_NAME, OLD.numero, v_columna);
    END IF;
  END LOOP;
  RETURN NEW;
END
$$;

REVOKE ALL ON FUNCTION public._qx_registro_fiscal_inmutable() FROM PUBLIC, anon, authenticated;

DROP TRIGGER IF EXISTS _qx_registro_fiscal_documentos ON public.documentos;
CREATE TRIGGER _qx_registro_fiscal_documentos
  BEFORE UPDATE OR DELETE ON public.documentos
  FOR EACH ROW EXECUTE FUNCTION public._qx_registro_fiscal_inmutable(
    'id', 'empresa_id', 'tipo', 'numero', 'fecha', 'subtotal', 'total_iva', 'total', 'lineas',
    'verifactu_huella', 'verifactu_huella_anterior', 'verifactu_es_primera', 'verifactu_fecha_hora_gen',
    'verifactu_huso_horario', 'verifactu_tipo_factura', 'verifactu_es_rectificativa');

DROP TRIGGER IF EXISTS _qx_registro_fiscal_tickets ON public.tickets;
CREATE TRIGGER _qx_registro_fiscal_tickets
  BEFORE UPDATE OR DELETE ON public.tickets
  FOR EACH ROW EXECUTE FUNCTION public._qx_registro_fiscal_inmutable(
    'id', 'empresa_id', 'numero', 'fecha_hora', 'total', 'lineas',
    'verifactu_huella', 'verifactu_huella_anterior', 'verifactu_es_primera', 'verifactu_fecha_hora_gen',
    'verifactu_huso_horario', 'verifactu_tipo_factura', 'verifactu_es_rectificativa');
