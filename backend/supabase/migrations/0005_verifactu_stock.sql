-- The VeriFactu chain, the client certificate lookup and the atomic stock movement,
-- with the same contracts as the embedded engine's (sqlite_rpc_verifactu.cpp):
--   obtener_huella_anterior(p_empresa_id)        the latest record of the company's chain
--   trigger _qx_vf_cadena on documentos and tickets
--                                                writing a fingerprint into a row writes
--                                                the row's link of the chain in the same
--                                                transaction; 23505 on
--                                                verifactu_cadena_empresa_anterior_key
--                                                when another record already follows the
--                                                row's previous fingerprint
--   get_verifactu_certs(p_empresa_id)            [{cert_pem, key_pem}]
--   mover_stock(p_empresa_id, p_producto_id, p_cantidad, p_restaurar, p_stock_nuevo)
--                                                one product's stock change (a sale, a
--                                                return, or a new stock) and its
--                                                movement row, under the row's lock
-- All run as their owner and check the caller's company (42501 otherwise), like the
-- numbering procedures.

CREATE OR REPLACE FUNCTION public._qx_empresa_permitida(p_empresa_id uuid)
RETURNS void
LANGUAGE plpgsql
STABLE
SECURITY DEFINER
SET search_path = ''
AS $$
BEGIN
  IF p_empresa_id IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_empresa_id' USING ERRCODE = '23502';
  END IF;
  IF p_empresa_id IS DISTINCT FROM public.mi_empresa_id()
     AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles r
                      WHERE r.rolname = coalesce(nullif(current_setting('role'), 'none'), session_user)
                        AND (r.rolbypassrls OR r.rolsuper)) THEN
    RAISE EXCEPTION 'Operación sobre otra empresa'
      USING ERRCODE = '42501', DETAIL = format('empresa %s', p_empresa_id);
  END IF;
END
$$;

-- The latest fingerprinted record: the chain's last link, or, for records older than
-- the chain table, the latest fingerprinted invoice or ticket.
CREATE OR REPLACE FUNCTION public._qx_ultimo_registro(p_empresa_id uuid)
RETURNS TABLE (huella text, num_serie text, fecha_expedicion timestamptz, nif_emisor text)
LANGUAGE sql
STABLE
SECURITY DEFINER
SET search_path = ''
AS $$
  SELECT x.huella, x.num_serie, x.fecha_expedicion, x.nif_emisor FROM (
    SELECT 0 AS fuente, c.huella, c.num_serie, c.fecha_expedicion, c.nif_emisor,
           NULL::timestamptz AS gen, c.orden
      FROM public.verifactu_cadena c
     WHERE c.empresa_id = p_empresa_id
    UNION ALL
    SELECT 1, d.verifactu_huella, d.numero, d.fecha, NULL, d.verifactu_fecha_hora_gen, NULL
      FROM public.documentos d
     WHERE d.empresa_id = p_empresa_id AND coalesce(d.verifactu_huella, '') <> ''
    UNION ALL
    SELECT 1, t.verifactu_huella, t.numero, t.fecha_hora, NULL, t.verifactu_fecha_hora_gen, NULL
      FROM public.tickets t
     WHERE t.empresa_id = p_empresa_id AND coalesce(t.verifactu_huella, '') <> ''
  ) x
  ORDER BY x.fuente, x.orden DESC NULLS LAST, x.gen DESC NULLS LAST
  LIMIT 1
$$;

CREATE OR REPLACE FUNCTION public.obtener_huella_anterior(p_empresa_id uuid DEFAULT NULL)
RETURNS TABLE (huella text, num_serie text, fecha_expedicion timestamptz, nif_emisor text)
LANGUAGE plpgsql
STABLE
SECURITY DEFINER
SET search_path = ''
AS $$
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  RETURN QUERY SELECT * FROM public._qx_ultimo_registro(p_empresa_id);
END
$$;

-- The link of a row that has just received its fingerprint. The same link again (the
-- row written twice with the same fingerprint) is not a fork and adds nothing.
CREATE OR REPLACE FUNCTION public._qx_vf_cadena()
RETURNS trigger
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_anterior text := coalesce(NEW.verifactu_huella_anterior, '');
  v_fecha timestamptz;
  v_orden integer;
BEGIN
  IF coalesce(NEW.verifactu_huella, '') = '' THEN
    RETURN NULL;
  END IF;
  IF TG_OP = 'UPDATE' AND OLD.verifactu_huella IS NOT DISTINCT FROM NEW.verifactu_huella THEN
    RETURN NULL;
  END IF;
  -- One chain step at a time per company, whatever device writes.
  PERFORM pg_catalog.pg_advisory_xact_lock(pg_catalog.hashtext('verifactu_cadena:' || NEW.empresa_id::text));
  IF EXISTS (SELECT 1 FROM public.verifactu_cadena c
              WHERE c.empresa_id = NEW.empresa_id AND c.huella_anterior = v_anterior
                AND c.huella = NEW.verifactu_huella) THEN
    RETURN NULL;
  END IF;
  IF TG_TABLE_NAME = 'tickets' THEN
    v_fecha := NEW.fecha_hora;
  ELSE
    v_fecha := NEW.fecha;
  END IF;
  SELECT coalesce(max(c.orden), 0) + 1 INTO v_orden
    FROM public.verifactu_cadena c WHERE c.empresa_id = NEW.empresa_id;
  -- A second record after the same fingerprint violates
  -- verifactu_cadena_empresa_anterior_key and undoes the row's write with it.
  INSERT INTO public.verifactu_cadena
    (empresa_id, orden, huella, huella_anterior, num_serie, fecha_expedicion, nif_emisor, tipo_factura)
  VALUES
    (NEW.empresa_id, v_orden, NEW.verifactu_huella, v_anterior, NEW.numero, v_fecha,
     (SELECT btrim(k.cif) FROM public.config k WHERE k.empresa_id = NEW.empresa_id LIMIT 1),
     NEW.verifactu_tipo_factura);
  RETURN NULL;
END
$$;

DROP TRIGGER IF EXISTS _qx_vf_cadena_documentos ON public.documentos;
CREATE TRIGGER _qx_vf_cadena_documentos
  AFTER INSERT OR UPDATE OF verifactu_huella ON public.documentos
  FOR EACH ROW EXECUTE FUNCTION public._qx_vf_cadena();
DROP TRIGGER IF EXISTS _qx_vf_cadena_tickets ON public.tickets;
CREATE TRIGGER _qx_vf_cadena_tickets
  AFTER INSERT OR UPDATE OF verifactu_huella ON public.tickets
  FOR EACH ROW EXECUTE FUNCTION public._qx_vf_cadena();

CREATE OR REPLACE FUNCTION public.get_verifactu_certs(p_empresa_id uuid DEFAULT NULL)
RETURNS TABLE (cert_pem text, key_pem text)
LANGUAGE plpgsql
STABLE
SECURITY DEFINER
SET search_path = ''
AS $$
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  RETURN QUERY SELECT c.cert_pem, c.key_pem FROM public.verifactu_certificados c
                WHERE c.empresa_id = p_empresa_id LIMIT 1;
END
$$;

-- A sale lowers the stock (never below zero), a return (p_restaurar) raises it, and
-- p_stock_nuevo sets it (restocking, of any product of the company): the movement is
-- recorded from the stock found under the row's lock.
DROP FUNCTION IF EXISTS public.mover_stock(uuid, uuid, double precision, boolean);
CREATE OR REPLACE FUNCTION public.mover_stock(
  p_empresa_id uuid DEFAULT NULL, p_producto_id uuid DEFAULT NULL,
  p_cantidad double precision DEFAULT NULL, p_restaurar boolean DEFAULT false,
  p_stock_nuevo double precision DEFAULT NULL)
RETURNS TABLE (stock_antes double precision, stock_despues double precision)
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_antes double precision;
  v_control boolean;
  v_despues double precision;
  v_cantidad double precision := p_cantidad;
  v_tipo text;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  IF p_cantidad IS NULL AND p_stock_nuevo IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_cantidad' USING ERRCODE = '23502';
  END IF;
  SELECT coalesce(p.stock_actual, 0), p.control_stock INTO v_antes, v_control
    FROM public.productos p
   WHERE p.id = p_producto_id AND p.empresa_id = p_empresa_id
     FOR UPDATE;
  IF NOT FOUND OR (p_stock_nuevo IS NULL AND v_control IS DISTINCT FROM true) THEN
    RETURN;
  END IF;
  IF p_stock_nuevo IS NOT NULL THEN
    v_despues := p_stock_nuevo;
    v_cantidad := p_stock_nuevo - v_antes;
    v_tipo := 'reposicion';
  ELSIF coalesce(p_restaurar, false) THEN
    v_despues := v_antes + p_cantidad;
  ELSE
    v_despues := greatest(v_antes - p_cantidad, 0);
  END IF;
  UPDATE public.productos SET stock_actual = v_despues
   WHERE id = p_producto_id AND empresa_id = p_empresa_id;
  INSERT INTO public.stock_movimientos (empresa_id, producto_id, tipo, cantidad, stock_antes, stock_despues)
  VALUES (p_empresa_id, p_producto_id,
          coalesce(v_tipo, CASE WHEN coalesce(p_restaurar, false) THEN 'rectificativa' ELSE 'venta' END),
          v_cantidad, v_antes, v_despues);
  stock_antes := v_antes;
  stock_despues := v_despues;
  RETURN NEXT;
END
$$;

REVOKE ALL ON FUNCTION public._qx_empresa_permitida(uuid) FROM PUBLIC, anon, authenticated;
REVOKE ALL ON FUNCTION public._qx_ultimo_registro(uuid) FROM PUBLIC, anon, authenticated;
REVOKE ALL ON FUNCTION public.obtener_huella_anterior(uuid) FROM PUBLIC, anon;
REVOKE ALL ON FUNCTION public._qx_vf_cadena() FROM PUBLIC, anon, authenticated;
REVOKE ALL ON FUNCTION public.get_verifactu_certs(uuid) FROM PUBLIC, anon;
REVOKE ALL ON FUNCTION public.mover_stock(uuid, uuid, double precision, boolean, double precision) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.obtener_huella_anterior(uuid) TO authenticated, service_role;
GRANT EXECUTE ON FUNCTION public.get_verifactu_certs(uuid) TO authenticated, service_role;
GRANT EXECUTE ON FUNCTION public.mover_stock(uuid, uuid, double precision, boolean, double precision) TO authenticated, service_role;

-- Who may read verifactu_cadena and verifactu_certificados is set with every other
-- table in 0001_acceso.sql: the chain is read by its company and grows only through
-- the trigger above; the certificate is reached only through get_verifactu_certs.
