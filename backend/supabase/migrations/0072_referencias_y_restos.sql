-- References that were left unchecked against the company, and what earlier releases
-- left behind.
--
-- * cajas.caja_session_id (the till's shift) must not be another company's shift, or
--   every sale of that company would be refused by the tickets' own check;
--   logs_errores.registro_id must not name another company's row; every photo of a
--   repair or an order (reparaciones.fotos, pedidos_citas.fotos) must be a file of the
--   company's own folder of the reparaciones bucket (23503 otherwise).
-- * encadenar_huella, the first releases' way of writing the VeriFactu chain, is gone:
--   the chain grows only through its trigger.
-- * verifactu_certificados is rewritten, so that the private keys that the first
--   releases kept in the clear (a column dropped by 0010) are not left in the table's
--   files.

DO $$
DECLARE
  r record;
BEGIN
  FOR r IN
    SELECT * FROM (VALUES
      ('cajas', ARRAY['operador_uid', 'empleados.id', 'caja_session_id', 'cajas.caja_session_id',
                      'caja_session_id', 'cierres.caja_id']),
      ('logs_errores', ARRAY['registro_id', 'tickets.id', 'registro_id', 'documentos.id',
                             'registro_id', 'empleados.id', 'registro_id', 'clientes.id',
                             'registro_id', 'productos.id', 'registro_id', 'reparaciones.id',
                             'registro_id', 'pedidos_citas.id', 'registro_id', 'cocina_mesas.doc_id',
                             'registro_id', 'cocina_pedidos.id', 'registro_id', 'series.id',
                             'registro_id', 'presupuestos_capitulados.id',
                             'registro_id', 'cajas.caja_session_id', 'registro_id', 'fichajes.id',
                             'registro_id', 'dispositivos.id'])
    ) AS x (tabla, referencias)
  LOOP
    EXECUTE format('DROP TRIGGER IF EXISTS _qx_referencias_de_empresa ON public.%I', r.tabla);
    EXECUTE format('CREATE TRIGGER _qx_referencias_de_empresa BEFORE INSERT OR UPDATE ON public.%I'
                   ' FOR EACH ROW EXECUTE FUNCTION public._qx_referencias_de_empresa(%s)',
                   r.tabla, (SELECT string_agg(quote_literal(a), ', ') FROM unnest(r.referencias) a));
  END LOOP;
END
$$;

-- A photo is the address the program writes for a file it uploaded:
-- <project>/storage/v1/object/public/reparaciones/<empresa_id>/<name>, with no ".."
-- segment.
CREATE OR REPLACE FUNCTION public._qx_fotos_de_empresa()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = ''
AS $$
DECLARE
  v_foto text;
  v_ruta text;
BEGIN
  IF NEW.fotos IS NULL OR jsonb_typeof(NEW.fotos) = 'null' THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'UPDATE' AND NEW.fotos IS NOT DISTINCT FROM OLD.fotos
     AND NEW.empresa_id IS NOT DISTINCT FROM OLD.empresa_id THEN
    RETURN NEW;
  END IF;
  IF jsonb_typeof(NEW.fotos) <> 'array' THEN
    RAISE EXCEPTION 'Las fotos deben ser una lista' USING ERRCODE = '22023';
  END IF;
  FOR v_foto IN SELECT value FROM jsonb_array_elements_text(NEW.fotos) LOOP
    v_ruta := (regexp_match(v_foto,
      '^https?://[^/?#]+(?:/[^?#]*)?/storage/v1/object/public/reparaciones/([^?#]+)$'))[1];
    IF v_ruta IS NULL OR v_ruta ~ '(^|/)\.\.(/|$)'
       OR NOT starts_with(v_ruta, NEW.empresa_id::text || '/') THEN
      RAISE EXCEPTION 'La foto no es un archivo de la empresa'
        USING ERRCODE = '23503', DETAIL = format('%s.fotos -> %s', TG_TABLE_NAME, v_foto);
    END IF;
  END LOOP;
  RETURN NEW;
END
$$;

REVOKE ALL ON FUNCTION public._qx_fotos_de_empresa() FROM PUBLIC, anon, authenticated;

DROP TRIGGER IF EXISTS _qx_fotos_de_empresa ON public.reparaciones;
CREATE TRIGGER _qx_fotos_de_empresa BEFORE INSERT OR UPDATE ON public.reparaciones
  FOR EACH ROW EXECUTE FUNCTION public._qx_fotos_de_empresa();
DROP TRIGGER IF EXISTS _qx_fotos_de_empresa ON public.pedidos_citas;
CREATE TRIGGER _qx_fotos_de_empresa BEFORE INSERT OR UPDATE ON public.pedidos_citas
  FOR EACH ROW EXECUTE FUNCTION public._qx_fotos_de_empresa();

DO $$
DECLARE
  f regprocedure;
BEGIN
  FOR f IN SELECT p.oid::regprocedure FROM pg_catalog.pg_proc p
            WHERE p.pronamespace = 'public'::regnamespace AND p.proname = 'encadenar_huella'
  LOOP
    EXECUTE format('DROP FUNCTION %s', f);
  END LOOP;
END
$$;

-- A change of type that keeps every value makes PostgreSQL write the table anew.
ALTER TABLE public.verifactu_certificados
  ALTER COLUMN cert_pem TYPE text USING cert_pem || '';
