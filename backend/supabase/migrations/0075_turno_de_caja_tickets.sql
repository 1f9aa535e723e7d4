-- The till's amount is a number, and the shift a ticket was counted in is kept.
-- incrementar_caja refuses an amount that is NaN, infinite or of 1e9 or more in
-- magnitude with 22023 before writing anything (a refund keeps its negative amount), as
-- 0074_cifras_finitas.sql does for the opening cash and the stock. caja_tickets keeps,
-- beside each ticket added to the till, the shift that was open then (caja_id; null when
-- the till was closed), so the Z can give the VAT of exactly the sales and refunds it
-- counts; rows stored before keep it null. incrementar_caja is otherwise that of
-- 0066_devoluciones_en_caja.sql. Safe to run again.

ALTER TABLE public.caja_tickets ADD COLUMN IF NOT EXISTS caja_id uuid;
CREATE INDEX IF NOT EXISTS caja_tickets_turno_idx ON public.caja_tickets (empresa_id, caja_id);

-- The shift named is one of the company's own, as tickets.caja_id is checked.
DROP TRIGGER IF EXISTS _qx_referencias_de_empresa ON public.caja_tickets;
CREATE TRIGGER _qx_referencias_de_empresa BEFORE INSERT OR UPDATE ON public.caja_tickets
  FOR EACH ROW EXECUTE FUNCTION public._qx_referencias_de_empresa(
    'ticket_id', 'tickets.id', 'caja_id', 'cajas.caja_session_id', 'caja_id', 'cierres.caja_id');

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
  -- NaN and infinity compare above every number.
  IF abs(p_total) >= 1e9 THEN
    RAISE EXCEPTION 'Importe no válido para la caja' USING ERRCODE = '22023';
  END IF;
  INSERT INTO public.cajas (empresa_id, abierta) VALUES (p_empresa_id, false)
    ON CONFLICT (empresa_id) DO NOTHING;
  SELECT * INTO v_caja FROM public.cajas WHERE empresa_id = p_empresa_id FOR UPDATE;
  -- Under the till's lock: a ticket already added leaves the till as it stands.
  IF p_ticket_id IS NOT NULL THEN
    INSERT INTO public.caja_tickets (empresa_id, ticket_id, total, metodo, caja_id)
    VALUES (p_empresa_id, p_ticket_id, p_total, p_metodo,
            CASE WHEN v_caja.abierta IS TRUE THEN v_caja.caja_session_id END)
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
