-- Refunds in the till. A refund handed back (a rectifying ticket, negative amount) is a
-- movement of the open shift like a sale: incrementar_caja takes it from its method's
-- amount in totales_por_metodo and counts it in total_devoluciones (its negative sum)
-- and num_devoluciones, leaving total_ventas, num_tickets and tickets_por_metodo to the
-- sales. cerrar_caja carries both into the closing and resets them. Rows stored before
-- read 0; abrir_caja starts a shift with both at 0. Safe to run again.

ALTER TABLE public.cajas ADD COLUMN IF NOT EXISTS total_devoluciones double precision DEFAULT 0;
ALTER TABLE public.cajas ADD COLUMN IF NOT EXISTS num_devoluciones integer DEFAULT 0;
ALTER TABLE public.cierres ADD COLUMN IF NOT EXISTS total_devoluciones double precision DEFAULT 0;
ALTER TABLE public.cierres ADD COLUMN IF NOT EXISTS num_devoluciones integer DEFAULT 0;

CREATE OR REPLACE FUNCTION public.incrementar_caja(
  p_empresa_id uuid DEFAULT NULL, p_total double precision DEFAULT NULL,
  p_metodo text DEFAULT NULL, p_ticket_id uuid DEFAULT NULL)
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
  -- Under the till's lock: a ticket already added leaves the till as it stands.
  IF p_ticket_id IS NOT NULL THEN
    INSERT INTO public.caja_tickets (empresa_id, ticket_id, total, metodo)
    VALUES (p_empresa_id, p_ticket_id, p_total, p_metodo)
    ON CONFLICT (empresa_id, ticket_id) DO NOTHING;
    IF NOT FOUND THEN
      RETURN v_caja;
    END IF;
  END IF;
  v_totales := CASE WHEN jsonb_typeof(v_caja.totales_por_metodo) = 'object' THEN v_caja.totales_por_metodo
                    ELSE '{}'::jsonb END;
  v_tickets := CASE WHEN jsonb_typeof(v_caja.tickets_por_metodo) = 'object' THEN v_caja.tickets_por_metodo
                    ELSE '{}'::jsonb END;
  v_totales := jsonb_set(v_totales, ARRAY[p_metodo], to_jsonb(
                 CASE WHEN jsonb_typeof(v_totales -> p_metodo) = 'number' THEN (v_totales ->> p_metodo)::float8
                      ELSE 0 END + p_total));
  IF p_total < 0 THEN
    -- A refund handed back: taken from its method's amount, counted on its own.
    UPDATE public.cajas
       SET total_devoluciones = coalesce(total_devoluciones, 0) + p_total,
           num_devoluciones = coalesce(num_devoluciones, 0) + 1,
           totales_por_metodo = v_totales
     WHERE id = v_caja.id
     RETURNING * INTO v_caja;
    RETURN v_caja;
  END IF;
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
                              totales_por_metodo, tickets_por_metodo, total_devoluciones,
                              num_devoluciones)
  VALUES (coalesce(p_cierre_id, gen_random_uuid()), p_empresa_id, v_caja.caja_session_id,
          v_caja.abierta_en, v_cerrada, coalesce(v_caja.efectivo_inicial, 0),
          coalesce(v_caja.total_ventas, 0), coalesce(v_caja.num_tickets, 0), v_caja.operador_nombre,
          p_cierre_nombre, coalesce(p_tipo_cierre, 'turno'),
          CASE WHEN jsonb_typeof(v_caja.totales_por_metodo) = 'object' THEN v_caja.totales_por_metodo
               ELSE '{}'::jsonb END,
          CASE WHEN jsonb_typeof(v_caja.tickets_por_metodo) = 'object' THEN v_caja.tickets_por_metodo
               ELSE '{}'::jsonb END,
          coalesce(v_caja.total_devoluciones, 0), coalesce(v_caja.num_devoluciones, 0))
  RETURNING * INTO v_cierre;
  UPDATE public.cajas
     SET abierta = false,
         cerrada_en = v_cerrada,
         total_ventas = 0,
         num_tickets = 0,
         total_devoluciones = 0,
         num_devoluciones = 0,
         totales_por_metodo = '{}'::jsonb,
         tickets_por_metodo = '{}'::jsonb
   WHERE id = v_caja.id;
  RETURN v_cierre;
END
$$;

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
         total_devoluciones = 0,
         num_devoluciones = 0,
         totales_por_metodo = '{}'::jsonb,
         tickets_por_metodo = '{}'::jsonb,
         operador_uid = p_operador_uid,
         operador_nombre = p_operador_nombre
   WHERE id = v_caja.id
   RETURNING * INTO v_caja;
  RETURN v_caja;
END
$$;
