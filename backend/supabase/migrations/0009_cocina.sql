-- The charge of an open table or order, and the till's running totals, with the same
-- contracts as the embedded engine's (sqlite_rpc_cocina.cpp):
--   cobrar_mesa(p_empresa_id, p_doc_id, p_version)
--   cobrar_pedido(p_empresa_id, p_pedido_id, p_version)
--       claim an open table (by doc_id) or order for one device's charge and remove its
--       kitchen row in the same step, under the row's lock, so that of several devices
--       claiming one row exactly one gets true. p_version is the version of the row the
--       device's sale was loaded from, null when the sale had no row:
--         row at p_version                -> removed, true
--         no row, p_version given         -> false (charged or removed elsewhere)
--         no row, no p_version            -> true
--         row, at another version or none -> P0001, nothing changed
--   incrementar_caja(p_empresa_id, p_total, p_metodo)
--       adds one sale to the till's totals under the row's lock (the row is made,
--       closed, when the company has none); answers the till row.
-- All run as their owner and check the caller's company (42501 otherwise); the kitchen
-- tables themselves keep the row security of 0001_acceso.sql.

CREATE OR REPLACE FUNCTION public.cobrar_mesa(
  p_empresa_id uuid DEFAULT NULL, p_doc_id text DEFAULT NULL, p_version uuid DEFAULT NULL)
RETURNS boolean
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_fila public.cocina_mesas;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  IF p_doc_id IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_doc_id' USING ERRCODE = '23502';
  END IF;
  -- A second claim waits here for the first; once that one has removed the row it
  -- finds none.
  SELECT * INTO v_fila FROM public.cocina_mesas
   WHERE empresa_id = p_empresa_id AND doc_id = p_doc_id FOR UPDATE;
  IF NOT FOUND THEN
    RETURN p_version IS NULL;
  END IF;
  IF p_version IS NULL THEN
    RAISE EXCEPTION 'La mesa está abierta en otro equipo' USING ERRCODE = 'P0001';
  END IF;
  IF v_fila.version IS DISTINCT FROM p_version THEN
    RAISE EXCEPTION 'La mesa ha cambiado en otro equipo' USING ERRCODE = 'P0001';
  END IF;
  DELETE FROM public.cocina_mesas WHERE id = v_fila.id;
  RETURN true;
END
$$;

CREATE OR REPLACE FUNCTION public.cobrar_pedido(
  p_empresa_id uuid DEFAULT NULL, p_pedido_id uuid DEFAULT NULL, p_version uuid DEFAULT NULL)
RETURNS boolean
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_fila public.cocina_pedidos;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  IF p_pedido_id IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_pedido_id' USING ERRCODE = '23502';
  END IF;
  SELECT * INTO v_fila FROM public.cocina_pedidos
   WHERE empresa_id = p_empresa_id AND id = p_pedido_id FOR UPDATE;
  IF NOT FOUND THEN
    RETURN p_version IS NULL;
  END IF;
  IF p_version IS NULL THEN
    RAISE EXCEPTION 'El pedido está abierto en otro equipo' USING ERRCODE = 'P0001';
  END IF;
  IF v_fila.version IS DISTINCT FROM p_version THEN
    RAISE EXCEPTION 'El pedido ha cambiado en otro equipo' USING ERRCODE = 'P0001';
  END IF;
  DELETE FROM public.cocina_pedidos WHERE empresa_id = p_empresa_id AND id = v_fila.id;
  RETURN true;
END
$$;

CREATE OR REPLACE FUNCTION public.incrementar_caja(
  p_empresa_id uuid DEFAULT NULL, p_total double precision DEFAULT NULL, p_metodo text DEFAULT NULL)
RETURNS public.cajas
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_caja public.cajas;
  v_totales jsonb;
  v_tickets jsonb;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  IF p_total IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_total' USING ERRCODE = '23502';
  END IF;
  IF p_metodo IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_metodo' USING ERRCODE = '23502';
  END IF;
  INSERT INTO public.cajas (empresa_id, abierta) VALUES (p_empresa_id, false)
    ON CONFLICT (empresa_id) DO NOTHING;
  SELECT * INTO v_caja FROM public.cajas WHERE empresa_id = p_empresa_id FOR UPDATE;
  v_totales := CASE WHEN jsonb_typeof(v_caja.totales_por_metodo) = 'object' THEN v_caja.totales_por_metodo
                    ELSE '{}'::jsonb END;
  v_tickets := CASE WHEN jsonb_typeof(v_caja.tickets_por_metodo) = 'object' THEN v_caja.tickets_por_metodo
                    ELSE '{}'::jsonb END;
  v_totales := jsonb_set(v_totales, ARRAY[p_metodo], to_jsonb(
                 CASE WHEN jsonb_typeof(v_totales -> p_metodo) = 'number' THEN (v_totales ->> p_metodo)::float8
                      ELSE 0 END + p_total));
  v_tickets := jsonb_set(v_tickets, ARRAY[p_metodo], to_jsonb(
                 CASE WHEN jsonb_typeof(v_tickets -> p_metodo) = 'number' THEN (v_tickets ->> p_metodo)::float8::bigint
                      ELSE 0 END + 1));
  UPDATE public.cajas
     SET total_ventas = coalesce(total_ventas, 0) + p_total,
         num_tickets = coalesce(num_tickets, 0) + 1,
         totales_por_metodo = v_totales,
         tickets_por_metodo = v_tickets
   WHERE id = v_caja.id
   RETURNING * INTO v_caja;
  RETURN v_caja;
END
$$;

REVOKE ALL ON FUNCTION public.cobrar_mesa(uuid, text, uuid) FROM PUBLIC, anon;
REVOKE ALL ON FUNCTION public.cobrar_pedido(uuid, uuid, uuid) FROM PUBLIC, anon;
REVOKE ALL ON FUNCTION public.incrementar_caja(uuid, double precision, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.cobrar_mesa(uuid, text, uuid) TO authenticated, service_role;
GRANT EXECUTE ON FUNCTION public.cobrar_pedido(uuid, uuid, uuid) TO authenticated, service_role;
GRANT EXECUTE ON FUNCTION public.incrementar_caja(uuid, double precision, text) TO authenticated, service_role;
