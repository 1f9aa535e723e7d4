-- Amounts and quantities handed to the till and stock procedures are numbers: an opening
-- cash (abrir_caja) or a stock quantity (mover_stock, reponer_stock) that is NaN,
-- infinite or of 1e9 or more in magnitude is refused with 22023 before anything is
-- written, as the charge already refuses such a ticket (0060_importes_ticket_validos.sql);
-- the till's own amount (incrementar_caja) is checked alike in
-- 0075_turno_de_caja_tickets.sql. The bodies are otherwise those of
-- 0066_devoluciones_en_caja.sql, 0043_movimientos_stock_por_registro.sql and
-- 0045_reponer_stock.sql; the signatures and grants stay. Safe to run again.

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
  IF abs(coalesce(p_efectivo_inicial, 0)) >= 1e9 THEN
    RAISE EXCEPTION 'Efectivo inicial no válido' USING ERRCODE = '22023';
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

CREATE OR REPLACE FUNCTION public.mover_stock(
  p_empresa_id uuid DEFAULT NULL, p_producto_id uuid DEFAULT NULL,
  p_cantidad double precision DEFAULT NULL, p_restaurar boolean DEFAULT false,
  p_stock_nuevo double precision DEFAULT NULL, p_referencia text DEFAULT NULL)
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
  IF abs(coalesce(p_cantidad, 0)) >= 1e9 OR abs(coalesce(p_stock_nuevo, 0)) >= 1e9 THEN
    RAISE EXCEPTION 'Cantidad no válida para el stock' USING ERRCODE = '22023';
  END IF;
  SELECT coalesce(p.stock_actual, 0), p.control_stock INTO v_antes, v_control
    FROM public.productos p
   WHERE p.id = p_producto_id AND p.empresa_id = p_empresa_id
     FOR UPDATE;
  IF NOT FOUND OR (p_stock_nuevo IS NULL AND v_control IS DISTINCT FROM true) THEN
    RETURN;
  END IF;
  -- Under the product's lock: of two calls for one record, the second sees the first's row.
  IF p_referencia IS NOT NULL THEN
    RETURN QUERY SELECT m.stock_antes, m.stock_despues FROM public.stock_movimientos m
                  WHERE m.empresa_id = p_empresa_id AND m.producto_id = p_producto_id
                    AND m.referencia = p_referencia
                  LIMIT 1;
    IF FOUND THEN
      RETURN;
    END IF;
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
  INSERT INTO public.stock_movimientos (empresa_id, producto_id, tipo, cantidad, stock_antes,
                                        stock_despues, referencia)
  VALUES (p_empresa_id, p_producto_id,
          coalesce(v_tipo, CASE WHEN coalesce(p_restaurar, false) THEN 'rectificativa' ELSE 'venta' END),
          v_cantidad, v_antes, v_despues, p_referencia);
  stock_antes := v_antes;
  stock_despues := v_despues;
  RETURN NEXT;
END
$$;

CREATE OR REPLACE FUNCTION public.reponer_stock(
  p_empresa_id uuid DEFAULT NULL, p_producto_id uuid DEFAULT NULL,
  p_cantidad double precision DEFAULT NULL)
RETURNS TABLE (stock_antes double precision, stock_despues double precision)
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_antes double precision;
  v_despues double precision;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  IF p_cantidad IS NULL OR NOT (p_cantidad > 0) THEN
    RAISE EXCEPTION 'La cantidad a reponer debe ser mayor que cero' USING ERRCODE = '22023';
  END IF;
  IF p_cantidad >= 1e9 THEN
    RAISE EXCEPTION 'Cantidad no válida para el stock' USING ERRCODE = '22023';
  END IF;
  SELECT coalesce(p.stock_actual, 0) INTO v_antes
    FROM public.productos p
   WHERE p.id = p_producto_id AND p.empresa_id = p_empresa_id
     FOR UPDATE;
  IF NOT FOUND THEN
    RETURN;
  END IF;
  v_despues := v_antes + p_cantidad;
  UPDATE public.productos SET stock_actual = v_despues
   WHERE id = p_producto_id AND empresa_id = p_empresa_id;
  INSERT INTO public.stock_movimientos (empresa_id, producto_id, tipo, cantidad, stock_antes, stock_despues)
  VALUES (p_empresa_id, p_producto_id, 'reposicion', p_cantidad, v_antes, v_despues);
  stock_antes := v_antes;
  stock_despues := v_despues;
  RETURN NEXT;
END
$$;
