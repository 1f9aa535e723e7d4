-- The till's opening and closing, with the same contracts as the embedded engine's
-- (sqlite_rpc_caja.cpp):
--   abrir_caja(p_empresa_id, p_caja_session_id, p_abierta_en, p_efectivo_inicial,
--              p_operador_uid, p_operador_nombre)
--       opens the company's till for a new shift, only when it is closed, with zero
--       totals (the till row is made when the company has none); answers the till row.
--       The shift that is already open answers its row again (a retried call); any
--       other open shift is refused (P0001).
--   cerrar_caja(p_empresa_id, p_caja_session_id, p_cierre_id, p_cerrada_en,
--               p_cierre_nombre, p_tipo_cierre)
--       closes the open shift: its cierres row is taken from the till row as it stands
--       under the row's lock (every sale charged until then is in it) and the till is
--       reset in the same transaction; answers the cierres row. A shift that is not
--       the open one is refused (P0001): at most one closing per shift.
-- Both run as their owner and check the caller's company (42501 otherwise).

CREATE OR REPLACE FUNCTION public.abrir_caja(
  p_empresa_id uuid DEFAULT NULL, p_caja_session_id uuid DEFAULT NULL,
  p_abierta_en timestamptz DEFAULT NULL, p_efectivo_inicial double precision DEFAULT 0,
  p_operador_uid uuid DEFAULT NULL, p_operador_nombre text DEFAULT NULL)
RETURNS public.cajas
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_caja public.cajas;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  IF p_caja_session_id IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_caja_session_id' USING ERRCODE = '23502';
  END IF;
  -- Two first openings of a company race to make its row; the unique empresa_id
  -- lets one insert it and the other find it.
  INSERT INTO public.cajas (empresa_id, abierta) VALUES (p_empresa_id, false)
    ON CONFLICT (empresa_id) DO NOTHING;
  SELECT * INTO v_caja FROM public.cajas WHERE empresa_id = p_empresa_id FOR UPDATE;
  IF v_caja.abierta IS TRUE THEN
    IF v_caja.caja_session_id = p_caja_session_id THEN
      RETURN v_caja;
    END IF;
    RAISE EXCEPTION 'La caja ya está abierta'
      USING ERRCODE = 'P0001', DETAIL = format('turno %s', v_caja.caja_session_id);
  END IF;
  UPDATE public.cajas
     SET abierta = true,
         caja_session_id = p_caja_session_id,
         abierta_en = coalesce(p_abierta_en, now()),
         cerrada_en = NULL,
         efectivo_inicial = coalesce(p_efectivo_inicial, 0),
         total_ventas = 0,
         num_tickets = 0,
         totales_por_metodo = '{}'::jsonb,
         tickets_por_metodo = '{}'::jsonb,
         operador_uid = p_operador_uid,
         operador_nombre = p_operador_nombre
   WHERE id = v_caja.id
   RETURNING * INTO v_caja;
  RETURN v_caja;
END
$$;

CREATE OR REPLACE FUNCTION public.cerrar_caja(
  p_empresa_id uuid DEFAULT NULL, p_caja_session_id uuid DEFAULT NULL,
  p_cierre_id uuid DEFAULT NULL, p_cerrada_en timestamptz DEFAULT NULL,
  p_cierre_nombre text DEFAULT NULL, p_tipo_cierre text DEFAULT NULL)
RETURNS public.cierres
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_caja public.cajas;
  v_cierre public.cierres;
  v_cerrada timestamptz := coalesce(p_cerrada_en, now());
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  SELECT * INTO v_caja FROM public.cajas WHERE empresa_id = p_empresa_id FOR UPDATE;
  IF NOT FOUND OR v_caja.abierta IS NOT TRUE
     OR v_caja.caja_session_id IS DISTINCT FROM p_caja_session_id THEN
    IF p_caja_session_id IS NOT NULL AND EXISTS (
         SELECT 1 FROM public.cierres c
          WHERE c.empresa_id = p_empresa_id AND c.caja_id = p_caja_session_id) THEN
      RAISE EXCEPTION 'Este turno de caja ya está cerrado' USING ERRCODE = 'P0001';
    END IF;
    RAISE EXCEPTION 'El turno de caja no está abierto' USING ERRCODE = 'P0001';
  END IF;
  INSERT INTO public.cierres (id, empresa_id, caja_id, abierta_en, cerrada_en, efectivo_inicial,
                              total_ventas, num_tickets, operador_nombre, cierre_nombre, tipo_cierre,
                              totales_por_metodo, tickets_por_metodo)
  VALUES (coalesce(p_cierre_id, gen_random_uuid()), p_empresa_id, v_caja.caja_session_id,
          v_caja.abierta_en, v_cerrada, coalesce(v_caja.efectivo_inicial, 0),
          coalesce(v_caja.total_ventas, 0), coalesce(v_caja.num_tickets, 0), v_caja.operador_nombre,
          p_cierre_nombre, coalesce(p_tipo_cierre, 'turno'),
          CASE WHEN jsonb_typeof(v_caja.totales_por_metodo) = 'object' THEN v_caja.totales_por_metodo
               ELSE '{}'::jsonb END,
          CASE WHEN jsonb_typeof(v_caja.tickets_por_metodo) = 'object' THEN v_caja.tickets_por_metodo
               ELSE '{}'::jsonb END)
  RETURNING * INTO v_cierre;
  UPDATE public.cajas
     SET abierta = false,
         cerrada_en = v_cerrada,
         total_ventas = 0,
         num_tickets = 0,
         totales_por_metodo = '{}'::jsonb,
         tickets_por_metodo = '{}'::jsonb
   WHERE id = v_caja.id;
  RETURN v_cierre;
END
$$;

REVOKE ALL ON FUNCTION public.abrir_caja(uuid, uuid, timestamptz, double precision, uuid, text) FROM PUBLIC, anon;
REVOKE ALL ON FUNCTION public.cerrar_caja(uuid, uuid, uuid, timestamptz, text, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.abrir_caja(uuid, uuid, timestamptz, double precision, uuid, text)
  TO authenticated, service_role;
GRANT EXECUTE ON FUNCTION public.cerrar_caja(uuid, uuid, uuid, timestamptz, text, text)
  TO authenticated, service_role;
